#pragma once

#include "platform/ini_file.h"

namespace orvanth::win32 {

// The settings object on the system's profile functions. Creating it touches no
// file; each read and write is one call; ending it asks the system to flush any
// cached copy of the file.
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
