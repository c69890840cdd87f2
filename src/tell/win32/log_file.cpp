#include "tell/win32/log_file.h"

#include <cstring>
#include <vector>

#include "platform/win32/text.h"

namespace orvanth {
namespace {

// Everyone may read, append, and rename or delete the log while it is open here:
// another copy of the program, a viewer, the rename to .1.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::uint32_t LogFileCalls::OpenForAppending() {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end of the
  // file as one piece, whoever else appends at the same time. FILE_READ_ATTRIBUTES
  // for GetFileSizeEx.
  file_ = win32::FileHandle(::CreateFileW(path_.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file_ ? 0 : ::GetLastError();
}

std::uint32_t LogFileCalls::OpenForRenaming() {
  // DELETE is what a rename through the handle asks for; a viewer that holds the
  // log without sharing its deletion refuses it here (ERROR_SHARING_VIOLATION).
  file_ = win32::FileHandle(::CreateFileW(path_.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file_ ? 0 : ::GetLastError();
}

std::uint32_t LogFileCalls::Size(std::uint64_t& size) {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(file_.get(), &value)) return ::GetLastError();
  size = static_cast<std::uint64_t>(value.QuadPart);
  return 0;
}

std::uint32_t LogFileCalls::RenameToOld() {
  // The rename goes through the handle, not the name: what is renamed is the
  // file whose size was just read through it, even when another copy of the
  // program renamed it meanwhile and a new log already has the name (MoveFileEx
  // would then rename the new log over the old one). The full path, since a
  // bare name is taken relative to the current folder.
  const std::wstring target = path_ + win32::Widen(kOlderLogSuffix);
  const DWORD name_bytes = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = name_bytes;
  std::memcpy(info->FileName, target.c_str(), name_bytes + sizeof(wchar_t));
  if (!::SetFileInformationByHandle(file_.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) {
    return ::GetLastError();
  }
  return 0;
}

std::uint32_t LogFileCalls::Write(std::string_view bytes) {
  DWORD written = 0;
  if (!::WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    return ::GetLastError();
  }
  return 0;
}

std::uint32_t LogFileCalls::Flush() { return ::FlushFileBuffers(file_.get()) ? 0 : ::GetLastError(); }

}  // namespace orvanth
