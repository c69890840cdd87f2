// Ends in std::terminate, as the program would with an exception nothing
// caught, under the program's own handler (src/terminate_handler.cpp):
//   uncaught_exception throw    an exception of the library's
//   uncaught_exception own      an exception of a type of the program's
//   uncaught_exception int      an exception that is no std::exception
//   uncaught_exception none     std::terminate with no exception
#include <cstring>
#include <exception>
#include <stdexcept>

namespace orvanth {

struct EStudioGone : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace orvanth

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  if (std::strcmp(what, "throw") == 0) throw std::runtime_error("the studio is gone");
  if (std::strcmp(what, "own") == 0) throw orvanth::EStudioGone("the studio is gone again");
  if (std::strcmp(what, "int") == 0) throw 42;
  if (std::strcmp(what, "none") == 0) std::terminate();
  return 0;
}
