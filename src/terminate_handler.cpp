// What std::terminate does in the MinGW-w64 build: an exception nothing caught.
//
// GNU's C++ library, linked into the exe, comes with a handler that names the
// uncaught exception's type in readable C++ and, for that alone, brings its
// whole demangler along: some 45 KB of an exe kept under 400 KB. The linker
// takes this definition before the library's. It writes the library's lines
// to stderr, with the type's name as the compiler stores it
// ("N7orvanth8EOSErrorE"), and ends the program as the library's does.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  static bool terminating = false;
  if (terminating) {
    std::fputs("terminate called recursively\n", stderr);
    std::abort();
  }
  terminating = true;
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) {
    std::fputs("terminate called without an active exception\n", stderr);
    std::abort();
  }
  std::fputs("terminate called after throwing an instance of '", stderr);
  std::fputs(type->name(), stderr);
  std::fputs("'\n", stderr);
  try {
    throw;
  } catch (const std::exception& e) {
    std::fputs("  what():  ", stderr);
    std::fputs(e.what(), stderr);
    std::fputs("\n", stderr);
  } catch (...) {
  }
  std::abort();
}

}  // namespace __gnu_cxx
#endif
