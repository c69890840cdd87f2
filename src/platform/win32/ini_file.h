#pragma once

#include "platform/file_steps.h"
#include "platform/ini_file.h"

namespace orvanth::win32 {

// The settings object on the system's profile functions. Creating it touches no
// file; each read and write is one call; ending it asks the system to flush any
// cached copy of the file.
//
// The file's encoding: the profile functions keep a file in the ANSI code page
// unless it begins with a UTF-16LE byte-order mark, and know no other mark. So
// that no text is lost, a file in UTF-8 with a mark or in UTF-16 big-endian, and
// an ANSI file before a value that the ANSI code page cannot hold, first turn
// into UTF-16LE, every line kept (platform/profile_encoding); while every value
// fits, an ANSI file stays as it is, byte for byte.
class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::string file_name);
  // With the file steps of the switch to UTF-16LE given, for tests.
  TIniFile(std::string file_name, FileSteps& steps);
  ~TIniFile() override;

  // Reads through a 2048-character buffer, so a longer value is cut to 2047.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) override;
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  // Once per object, before its first read or write: a switch to UTF-16LE that
  // stopped halfway may have left the old file beside its place; it goes back.
  void RestoreOnce();

  std::wstring path_;
  FileSteps& steps_;
  bool restored_ = false;
};

}  // namespace orvanth::win32
