#include "platform/win32/file_system.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// The entry's attributes; INVALID_FILE_ATTRIBUTES when there is none, or when the
// system cannot tell (no access to the folder), which counts as none.
DWORD Attributes(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
}

// The reason for the call that just failed; never 0, which would read as success.
FileError LastError() {
  const DWORD error = ::GetLastError();
  return error ? error : ERROR_GEN_FAILURE;
}

FileError Result(BOOL ok) { return ok ? 0 : LastError(); }

class SystemNewFile final : public FileSteps::NewFile {
 public:
  explicit SystemNewFile(UniqueHandle file) : file_(std::move(file)) {}
  FileError Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
      if (!::WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr)) return LastError();
      if (written == 0) return ERROR_WRITE_FAULT;
      bytes.remove_prefix(written);
    }
    return 0;
  }
  FileError Flush() override { return Result(::FlushFileBuffers(file_.get())); }

 private:
  UniqueHandle file_;
};

}  // namespace

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsExistingFolder(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileContent SystemFileSteps::Read(const std::string& path) {
  FileContent content;
  // Every sharing is offered, so that a reader or writer that holds the file
  // open keeps doing so; a holder that shares nothing refuses the read.
  const UniqueHandle file = FileHandle(::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const FileError error = LastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      content.state = FileContent::State::kFailed;
      content.error = error;
    }
    return content;
  }
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      content.state = FileContent::State::kFailed;
      content.error = LastError();
      content.bytes.clear();
      return content;
    }
    if (n == 0) break;
    content.bytes.append(buffer, n);
  }
  content.state = FileContent::State::kRead;
  return content;
}

std::unique_ptr<FileSteps::NewFile> SystemFileSteps::Create(const std::string& path, FileError& error) {
  UniqueHandle file = FileHandle(
      ::CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  error = file ? 0 : LastError();
  return file ? std::make_unique<SystemNewFile>(std::move(file)) : nullptr;
}

FileError SystemFileSteps::Replace(const std::string& replaced, const std::string& replacement,
                                   const std::string& backup) {
  const std::wstring wide_backup = Widen(backup);
  return Result(::ReplaceFileW(Widen(replaced).c_str(), Widen(replacement).c_str(),
                               backup.empty() ? nullptr : wide_backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                               nullptr, nullptr));
}

FileError SystemFileSteps::Move(const std::string& from, const std::string& to) {
  return Result(::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH));
}

FileError SystemFileSteps::Delete(const std::string& path) {
  // The files deleted here are the rewrite's own, which ReplaceFile may have
  // given the settings file's read-only attribute; DeleteFile refuses those.
  // A failure to clear it shows as the delete's own refusal.
  const std::wstring wide = Widen(path);
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  return Result(::DeleteFileW(wide.c_str()));
}

bool SystemFileSteps::Exists(const std::string& path) { return IsExistingFile(Widen(path)); }

FileSteps& SystemFiles() {
  static SystemFileSteps steps;
  return steps;
}

}  // namespace orvanth::win32
