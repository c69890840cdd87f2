#include "platform/win32/file_system.h"

#include <windows.h>

namespace orvanth::win32 {
namespace {

// The entry's attributes; INVALID_FILE_ATTRIBUTES when there is none, or when the
// system cannot tell (no access to the folder), which counts as none.
DWORD Attributes(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
}

}  // namespace

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace orvanth::win32
