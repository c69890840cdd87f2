#pragma once

#include "platform/ini_file.h"

namespace orvanth::win32 {

// The settings object on the system's profile functions. Creating it touches no
// file; each read and write is one call; ending it asks the system to flush any
// cached copy of the file.
//
// The file's encoding: the profile functions keep a file in the ANSI code page
// unless it begins with a UTF-16LE byte-order mark. So that no text is lost, a
// value that the ANSI code page cannot hold first turns the file into UTF-16LE,
// every line kept; while every value fits, an ANSI file stays as it is.
class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::string file_name);
  ~TIniFile() override;

  // Reads through a 2048-character buffer, so a longer value is cut to 2047.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) override;
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  std::wstring path_;
};

}  // namespace orvanth::win32
