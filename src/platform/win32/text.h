// UTF-8 in the portable code, UTF-16 at the Win32 calls.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvanth::win32 {

// `bytes` in `code_page`; nullopt when the system cannot decode them. Invalid
// sequences become U+FFFD.
std::optional<std::wstring> Decode(UINT code_page, std::string_view bytes);
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The system's text for an error code, e.g. "Access is denied." for 5.
std::string ErrorText(DWORD code);
// The same, looked for first among the messages of `messages`, a module that
// carries its own (winhttp.dll for its 12001 and up); null: the system's only.
std::string ErrorText(DWORD code, HMODULE messages);
// A window's whole text.
std::wstring WindowText(HWND window);
// The full path of the running executable.
std::wstring ModulePath();

}  // namespace orvanth::win32
