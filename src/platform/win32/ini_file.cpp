#include "platform/win32/ini_file.h"

#include <windows.h>

#include <cstring>

#include "platform/file_replace.h"
#include "platform/profile_encoding.h"
#include "platform/win32/file_system.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// True when the ANSI code page holds `text` exactly, with no character replaced
// or brought to a look-alike.
bool FitsAnsiCodePage(std::wstring_view text) {
  if (text.empty() || ::GetACP() == CP_UTF8) return true;
  BOOL replaced = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &replaced);
  return n > 0 && !replaced;
}

// The bytes of a UTF-16LE file with its mark holding `text`, which is the rest
// of a file after its mark, in `encoding`. Only the characters' encoding
// changes: line ends, comments and every other character stay as they were.
std::optional<std::string> Utf16FileBytes(TextEncoding encoding, std::string_view text) {
  std::wstring wide;
  switch (encoding) {
    case TextEncoding::kAnsi:
    case TextEncoding::kUtf8: {
      // Invalid sequences become U+FFFD: a file that holds them has lost those
      // characters already, and refusing would keep every later save from it.
      auto decoded = Decode(encoding == TextEncoding::kUtf8 ? CP_UTF8 : CP_ACP, text);
      if (!decoded) return std::nullopt;
      wide = std::move(*decoded);
      break;
    }
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be: {
      const bool big_endian = encoding == TextEncoding::kUtf16Be;
      for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
        wide.push_back(static_cast<wchar_t>(big_endian ? (first << 8 | second) : (second << 8 | first)));
      }
      // A last byte without its pair is no character.
      if (text.size() % 2) wide.push_back(L'\xFFFD');
      break;
    }
  }
  std::string bytes = "\xFF\xFE";
  bytes.resize(2 + wide.size() * sizeof(wchar_t));
  std::memcpy(bytes.data() + 2, wide.data(), wide.size() * sizeof(wchar_t));
  return bytes;
}

}  // namespace

TIniFile::TIniFile(std::string file_name) : TIniFile(std::move(file_name), SystemFiles()) {}

TIniFile::TIniFile(std::string file_name, FileSteps& steps)
    : TCustomIniFile(std::move(file_name)), path_(Widen(FileName())), steps_(steps) {}

// A flush that fails leaves the system's cached copy to be written later; there is
// no caller left to tell.
TIniFile::~TIniFile() { ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str()); }

void TIniFile::RestoreOnce() {
  if (restored_) return;
  restored_ = true;
  // Refused, the restore leaves the files as they are; the read then gives the
  // defaults, and the write goes on as it would.
  RestoreOldFile(steps_, FileName());
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& default_value) {
  RestoreOnce();
  // The call cannot fail: a missing file, section or key gives the default.
  wchar_t buffer[2048];
  const DWORD n = ::GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                             Widen(default_value).c_str(), buffer, 2048, path_.c_str());
  return Narrow(std::wstring_view(buffer, n));
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  RestoreOnce();
  const std::wstring wide_section = Widen(section), wide_key = Widen(key), wide_value = Widen(value);
  const bool fits =
      FitsAnsiCodePage(wide_section) && FitsAnsiCodePage(wide_key) && FitsAnsiCodePage(wide_value);
  // The system's cached copy goes to disk first, so that the read that decides
  // on the encoding sees every earlier write.
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
  if (!PrepareProfileWrite(steps_, FileName(), fits, Utf16FileBytes)) throw WriteRefused();
  if (!::WritePrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), wide_value.c_str(), path_.c_str())) {
    throw WriteRefused();
  }
}

}  // namespace orvanth::win32
