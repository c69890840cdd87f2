// A disk in memory behind the file steps, for the tests of everything that
// rewrites a file. Any step can be refused with any error code; a refused
// write leaves half its bytes, and a refused replace leaves the files where the
// system's documentation says it leaves them for that code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_steps.h"

namespace orvanth::testing {

// Win32 error codes, as the system gives them; the portable code under test
// only ever tells 0 from the rest.
inline constexpr FileError kErrorFileNotFound = 2;
inline constexpr FileError kErrorAccessDenied = 5;
inline constexpr FileError kErrorSharingViolation = 32;
inline constexpr FileError kErrorLockViolation = 33;
inline constexpr FileError kErrorHandleDiskFull = 39;
inline constexpr FileError kErrorDiskFull = 112;
inline constexpr FileError kErrorAlreadyExists = 183;
inline constexpr FileError kErrorUnableToRemoveReplaced = 1175;
inline constexpr FileError kErrorUnableToMoveReplacement = 1176;
inline constexpr FileError kErrorUnableToMoveReplacement2 = 1177;

class FakeFileSteps : public FileSteps {
 public:
  // Each call is named by its step and the file it acts on: "read a.ini",
  // "create a.ini.new", "write a.ini.new", "flush a.ini.new",
  // "replace a.ini", "move a.ini.old", "delete a.ini.new", "exists a.ini".
  std::map<std::string, FileError> refuse;
  std::map<std::string, std::string> files;
  std::vector<std::string> calls;

  FileContent Read(const std::string& path) override {
    FileContent content;
    if (const FileError e = Call("read " + path)) {
      content.state = FileContent::State::kFailed;
      content.error = e;
    } else if (const auto it = files.find(path); it != files.end()) {
      content.state = FileContent::State::kRead;
      content.bytes = it->second;
    }
    return content;
  }

  std::unique_ptr<NewFile> Create(const std::string& path, FileError& error) override {
    error = Call("create " + path);
    if (error) return nullptr;
    files[path].clear();
    return std::make_unique<File>(*this, path);
  }

  FileError Replace(const std::string& replaced, const std::string& replacement,
                    const std::string& backup) override {
    const FileError e = Call("replace " + replaced);
    if (!files.contains(replaced) || !files.contains(replacement)) return e ? e : kErrorFileNotFound;
    switch (e) {
      case 0:
        if (!backup.empty()) files[backup] = files[replaced];
        files[replaced] = files[replacement];
        files.erase(replacement);
        break;
      case kErrorUnableToMoveReplacement:
        // With a backup name both files keep theirs; without, the replaced file is gone.
        if (backup.empty()) files.erase(replaced);
        break;
      case kErrorUnableToMoveReplacement2:
        // The replaced file stands under the backup name, or another one.
        files[backup.empty() ? replaced + "~RF1a2b.TMP" : backup] = files[replaced];
        files.erase(replaced);
        break;
      default:
        // ERROR_UNABLE_TO_REMOVE_REPLACED and every other code: both keep their names.
        break;
    }
    return e;
  }

  FileError Move(const std::string& from, const std::string& to) override {
    if (const FileError e = Call("move " + from)) return e;
    if (!files.contains(from)) return kErrorFileNotFound;
    if (files.contains(to)) return kErrorAlreadyExists;
    files[to] = files[from];
    files.erase(from);
    return 0;
  }

  FileError Delete(const std::string& path) override {
    if (const FileError e = Call("delete " + path)) return e;
    return files.erase(path) ? 0 : kErrorFileNotFound;
  }

  bool Exists(const std::string& path) override { return Call("exists " + path) == 0 && files.contains(path); }

 private:
  class File : public NewFile {
   public:
    File(FakeFileSteps& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
    FileError Write(std::string_view bytes) override {
      const FileError e = owner_.Call("write " + path_);
      owner_.files[path_].append(e ? bytes.substr(0, bytes.size() / 2) : bytes);
      return e;
    }
    FileError Flush() override { return owner_.Call("flush " + path_); }

   private:
    FakeFileSteps& owner_;
    std::string path_;
  };

  FileError Call(const std::string& call) {
    calls.push_back(call);
    const auto it = refuse.find(call);
    return it == refuse.end() ? 0 : it->second;
  }
};

}  // namespace orvanth::testing
