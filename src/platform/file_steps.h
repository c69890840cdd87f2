// The file calls that a rewrite of a whole file is made of, one call per step,
// behind an interface: the program runs them on the system's calls
// (win32/file_system), and a test answers any of them with any of the system's
// error codes, so that it can show what is left on disk after each refusal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvanth {

// The system's error code for a refused call; 0 when the call did its work.
using FileError = std::uint32_t;

// What reading a whole file gave.
struct FileContent {
  enum class State { kRead, kMissing, kFailed };
  State state = State::kMissing;
  std::string bytes;   // the whole file, for kRead
  FileError error = 0;  // the system's reason, for kFailed
};

class FileSteps {
 public:
  // A file open for writing; closed when the object goes.
  class NewFile {
   public:
    virtual ~NewFile() = default;
    // Appends every byte, or fails; a refused write may have written part.
    virtual FileError Write(std::string_view bytes) = 0;
    // Asks the system to put what was written on the disk before it returns.
    virtual FileError Flush() = 0;
  };

  virtual ~FileSteps() = default;

  // The file's bytes, read from the beginning to the end; kMissing when there is
  // no file at `path`, kFailed when there is one that could not be read whole.
  virtual FileContent Read(const std::string& path) = 0;
  // Creates the file, or empties the one that is there, for writing; null, with
  // the reason in `error`, when refused.
  virtual std::unique_ptr<NewFile> Create(const std::string& path, FileError& error) = 0;
  // Puts `replacement` in the place of `replaced`, which goes to `backup` on the
  // way (the system's ReplaceFile, with its partial failures).
  virtual FileError Replace(const std::string& replaced, const std::string& replacement,
                            const std::string& backup) = 0;
  // Renames `from` to `to`, where nothing may stand yet.
  virtual FileError Move(const std::string& from, const std::string& to) = 0;
  virtual FileError Delete(const std::string& path) = 0;
  // True when a file (no folder) stands at `path`; false too when the system
  // cannot tell.
  virtual bool Exists(const std::string& path) = 0;
};

}  // namespace orvanth
