#include "restart/win32/log_file.h"

#include <windows.h>

#include "platform/win32/handles.h"

namespace orvanth {
namespace {

win32::UniqueHandle OpenForAppending(const std::wstring& path) {
  // FILE_APPEND_DATA alone: every write lands at the end of the file as one piece,
  // whoever else appends at the same time.
  return win32::FileHandle(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

void LogFile::Write(const std::string& event) {
  const std::string line = LogLine(clock_.Now(), event);
  win32::UniqueHandle file = OpenForAppending(path_);
  if (!file) return;  // skipped; the next event tries again
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) &&
      LogNeedsRotation(static_cast<std::uint64_t>(size.QuadPart), line.size())) {
    file.reset();
    // Should the rename fail (another copy just did it, or the old file is held
    // open), the line goes to the file as it is; the next event tries again.
    ::MoveFileExW(path_.c_str(), (path_ + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
    file = OpenForAppending(path_);
    if (!file) return;
  }
  DWORD written = 0;
  if (::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
    // On disk before the event returns; a failed flush leaves it to the system.
    ::FlushFileBuffers(file.get());
  }
}

}  // namespace orvanth
