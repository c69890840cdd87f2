// What the file system holds at a path, asked of the system each time, and the
// file steps of a whole-file rewrite on the system's calls.
#pragma once

#include <string>

#include "platform/file_steps.h"

namespace orvanth::win32 {

// True when `path` names an existing file-system entry that is not a folder.
bool IsExistingFile(const std::wstring& path);
// True when `path` names an existing folder.
bool IsExistingFolder(const std::wstring& path);

// The file steps (platform/file_steps.h) on the system's file calls; paths are
// UTF-8, error codes the system's own.
class SystemFileSteps final : public FileSteps {
 public:
  FileContent Read(const std::string& path) override;
  std::unique_ptr<NewFile> Create(const std::string& path, FileError& error) override;
  FileError Replace(const std::string& replaced, const std::string& replacement,
                    const std::string& backup) override;
  FileError Move(const std::string& from, const std::string& to) override;
  FileError Delete(const std::string& path) override;
  bool Exists(const std::string& path) override;
};

// The one set of system file steps the program uses.
FileSteps& SystemFiles();

}  // namespace orvanth::win32
