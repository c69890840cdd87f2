#include "platform/win32/ini_file.h"

#include <windows.h>

#include <cstring>
#include <set>
#include <utility>

#include "platform/failure.h"
#include "platform/win32/file_system.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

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

class SystemProfileCalls : public ProfileSystem {
 public:
  std::string Read(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& default_value) override {
    wchar_t buffer[2048];
    const DWORD n = ::GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(),
                                               Widen(default_value).c_str(), buffer, 2048, Widen(file).c_str());
    return Narrow(std::wstring_view(buffer, n));
  }
  bool Write(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value) override {
    return ::WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                        Widen(file).c_str());
  }
  void Flush(const std::string& file) override {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, Widen(file).c_str());
  }
  bool FitsAnsi(std::string_view utf8) override {
    const std::wstring text = Widen(utf8);
    if (text.empty() || ::GetACP() == CP_UTF8) return true;
    BOOL replaced = FALSE;
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, &replaced);
    return n > 0 && !replaced;
  }
  std::optional<std::string> Utf16File(TextEncoding encoding, std::string_view text) override {
    return Utf16FileBytes(encoding, text);
  }
  std::string TemporaryFile(FileError& error) override {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) {
      error = n ? ERROR_BUFFER_OVERFLOW : ::GetLastError();
      return {};
    }
    // Makes the file, with a name no other file has, so that nothing else is
    // overwritten by the copy.
    wchar_t name[MAX_PATH];
    if (!::GetTempFileNameW(folder, L"ROS", 0, name)) {
      error = ::GetLastError();
      return {};
    }
    return Narrow(name);
  }
  void ReadAsUtf8(const std::string& path) override {
    static std::set<std::string> told;
    if (!told.insert(path).second) return;
    // Told where failures go (the log): no failure, but a change to the file
    // that whoever edits it should know of.
    ReportFailure("The settings file " + path +
                  " is in UTF-8 without a mark (as Notepad saves it), which Windows reads as ANSI: switched to "
                  "UTF-16, the form Windows reads, every line kept");
  }
  void SwitchRefused(const std::string& path, FileError error) override {
    static std::set<std::pair<std::string, FileError>> told;
    if (!told.emplace(path, error).second) return;
    ReportFailure("Unable to switch the settings file " + path + " to UTF-16, the form Windows reads: " +
                  ErrorText(error) + " Its values are read from a copy, and the file stays as it is.");
  }
};

}  // namespace

ProfileSystem& SystemProfile() {
  static SystemProfileCalls system;
  return system;
}

TIniFile::TIniFile(std::string file_name) : TIniFile(std::move(file_name), SystemFiles()) {}

TIniFile::TIniFile(std::string file_name, FileSteps& steps)
    : ProfileIniFile(std::move(file_name), SystemProfile(), steps) {}

}  // namespace orvanth::win32
