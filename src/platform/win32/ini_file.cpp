#include "platform/win32/ini_file.h"

#include <windows.h>

#include "platform/exceptions.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

constexpr char kUtf16Mark[] = "\xFF\xFE";

// True when the ANSI code page holds `text` exactly, with no character replaced
// or brought to a look-alike.
bool FitsAnsiCodePage(std::wstring_view text) {
  if (text.empty() || ::GetACP() == CP_UTF8) return true;
  BOOL replaced = FALSE;
  const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, &replaced);
  return n > 0 && !replaced;
}

// The file's bytes; empty for a file that is not there. False when it is there
// but cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  const UniqueHandle file = FileHandle(::CreateFileW(path.c_str(), GENERIC_READ,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return true;
}

bool IsUtf16File(const std::wstring& path) {
  std::string bytes;
  return ReadWholeFile(path, bytes) && bytes.rfind(kUtf16Mark, 0) == 0;
}

// Rewrites the file in UTF-16LE with a byte-order mark, each line as it was read
// in the ANSI code page; a file that is not there starts as the mark alone. The
// new text goes to a file beside it that then takes its place, so that a failure
// leaves the old file whole. False when the system refused any step.
bool ConvertToUtf16(const std::wstring& path) {
  std::string ansi;
  if (!ReadWholeFile(path, ansi)) return false;
  std::wstring text;
  if (!ansi.empty()) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return false;
    text.resize(static_cast<size_t>(n));
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), n);
  }
  const std::wstring temporary = path + L".new";
  {
    UniqueHandle file = FileHandle(
        ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const std::string bytes = kUtf16Mark + std::string(reinterpret_cast<const char*>(text.data()),
                                                       text.size() * sizeof(wchar_t));
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file.get())) {
      file.reset();
      ::DeleteFileW(temporary.c_str());
      return false;
    }
  }
  // ReplaceFile keeps the old file's attributes and security; a file that is not
  // there yet is simply renamed into place.
  const bool existed = ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool replaced =
      existed ? ::ReplaceFileW(path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr) != 0
              : ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!replaced) ::DeleteFileW(temporary.c_str());
  return replaced;
}

}  // namespace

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
  const std::wstring wide_section = Widen(section), wide_key = Widen(key), wide_value = Widen(value);
  if (!(FitsAnsiCodePage(wide_section) && FitsAnsiCodePage(wide_key) && FitsAnsiCodePage(wide_value)) &&
      !IsUtf16File(path_)) {
    // The system's cached copy goes to disk first, so that the conversion reads
    // every earlier write.
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path_.c_str());
    if (!ConvertToUtf16(path_)) throw EIniFileException("Unable to write to " + FileName());
  }
  if (!::WritePrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), wide_value.c_str(), path_.c_str())) {
    throw EIniFileException("Unable to write to " + FileName());
  }
}

}  // namespace orvanth::win32
