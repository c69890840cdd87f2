#include "platform/path.h"

namespace orvanth {
namespace {

// Where the file name starts: one past the last '\' or ':', or 0.
size_t NameStart(std::string_view path) {
  const auto last = path.find_last_of("\\:");
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string FileNamePart(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string WithoutExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < NameStart(path)) return std::string(path);
  return std::string(path.substr(0, dot));
}

}  // namespace orvanth
