#include "platform/win32/ini_file.h"

#include <windows.h>

#include "platform/exceptions.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {

TIniFile::TIniFile(std::string file_name) : TCustomIniFile(std::move(file_name)), path_(Widen(FileName())) {}

// A flush that fails leaves the system's cached copy to be written later; there is
// no caller left to tell.
TIniFile::~TIniFile() { ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str()); }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) {
  // The call cannot fail: a missing file, section or key gives the default.
  wchar_t buffer[2048];
  const DWORD n = ::GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                             Widen(default_value).c_str(), buffer, 2048, path_.c_str());
  return Narrow(std::wstring_view(buffer, n));
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  if (!::WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                    path_.c_str())) {
    throw EIniFileException("Unable to write to " + FileName());
  }
}

}  // namespace orvanth::win32
