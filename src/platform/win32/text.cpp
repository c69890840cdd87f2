#include "platform/win32/text.h"

#include <vector>

namespace orvanth::win32 {

std::optional<std::wstring> Decode(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring text(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  return text;
}

// The conversions fail only for lengths beyond int, which no text of the
// program reaches; invalid sequences become U+FFFD rather than failing.
std::wstring Widen(std::string_view utf8) { return Decode(CP_UTF8, utf8).value_or(std::wstring()); }

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr,
                        nullptr);
  return utf8;
}

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int n = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

std::string ErrorText(DWORD code) { return ErrorText(code, nullptr); }

std::string ErrorText(DWORD code, HMODULE messages) {
  wchar_t* buffer = nullptr;
  // With both sources, the module's messages are searched first, then the
  // system's. Without a module the flag stays off: a null module would be the
  // program's own exe.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       (messages ? FORMAT_MESSAGE_FROM_HMODULE : 0) | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   messages, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The number goes through narrow text: std::to_wstring would bring MinGW-w64's
  // whole wide printf into the exe (some 10 KB).
  std::wstring text = n ? std::wstring(buffer, n) : Widen("Error " + std::to_string(code));
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return Narrow(text);
}

std::wstring ModulePath() {
  // Long paths are allowed: grow the buffer until the whole path fits. The call
  // cannot fail for the program's own module.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace orvanth::win32
