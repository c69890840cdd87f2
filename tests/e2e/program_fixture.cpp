/*
 * Reads a running program's windows and log from outside its process, and sets the registry for a
 * test. A window is found by its process and class, and its class and text are then fetched by
 * calls that work across processes. Making a file immutable goes from its Unix path through Wine's
 * start.exe to chattr, then waits until opening the file shows the change. The lookups of windows,
 * paths and names answer a failure with null or an empty result and leave the verdict to the test.
 */
#include "program_fixture.h"

#include <cctype>
#include <cstdio>

namespace orvanth::testing {

namespace fs = std::filesystem;
using win32::Narrow;
using win32::Widen;

std::string TextOf(HWND window) {
  // Sent as messages because GetWindowTextW does not fetch the text of a control in another
  // process. The buffer has room for the terminator: for "abc" n is 3, 4 units are offered, and
  // the resize cuts back to 3.
  const int n = static_cast<int>(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  ::SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return Narrow(text);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[128];
  const int n = ::GetClassNameW(window, name, 128);
  return std::wstring(name, static_cast<size_t>(n));
}

HWND TopWindowOf(DWORD pid, const wchar_t* window_class) {
  struct Search {
    DWORD pid;
    const wchar_t* window_class;
    HWND found;
  } search{pid, window_class, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        if (WindowOwner(w) == s->pid && ::IsWindowVisible(w) && ClassOf(w) == s->window_class) {
          s->found = w;
          // Ends the enumeration, so the first match is the one returned.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<Child> ChildrenOf(HWND parent) {
  std::vector<Child> children;
  ::EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        // EnumChildWindows also goes into grandchildren. Its order is kept, as FileField and
        // TimeField pick their edits by index.
        reinterpret_cast<std::vector<Child>*>(lp)->push_back({w, ClassOf(w), TextOf(w)});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

std::wstring UnixPath(const fs::path& path) {
  using Fn = char*(CDECL*)(LPCWSTR);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (!fn) return {};
  char* unix_path = fn(path.c_str());
  if (!unix_path) return {};
  // Copied first, since the string is on the process heap and is freed here.
  std::wstring result = Widen(unix_path);
  ::HeapFree(::GetProcessHeap(), 0, unix_path);
  return result;
}

bool SetImmutable(const fs::path& file, bool immutable) {
  const std::wstring unix_path = UnixPath(file);
  if (unix_path.empty()) return false;
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  const fs::path start = fs::path(system) / L"start.exe";
  Process chattr(start, L"/wait /unix /usr/bin/chattr " + std::wstring(immutable ? L"+i" : L"-i") + L" \"" +
                            unix_path + L"\"",
                 {});
  ::WaitForSingleObject(chattr.handle(), 10000);
  // start.exe may return before chattr is done: wait until the file shows it.
  return WaitUntil(
      [&] {
        const win32::UniqueHandle opened = win32::FileHandle(::CreateFileW(
            file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        // An immutable file refuses to be opened for writing: setting waits for the open to fail,
        // clearing for it to succeed.
        return static_cast<bool>(opened) != immutable;
      },
      std::chrono::seconds(10));
}

std::string LogOf(const fs::path& folder) { return ReadFileUtf8(folder / L"RestartOrvanth.log"); }

bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return ::GetComputerNameW(name, &size) ? Narrow(std::wstring(name, size)) : std::string();
}

std::string PercentEncoded(const std::string& text) {
  std::string encoded;
  for (const char c : text) {
    // Unsigned, because isalnum is undefined for negative values and %02X would print a negative
    // char as eight digits. A space becomes %20, the byte 0xC3 %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      encoded += hex;
    }
  }
  return encoded;
}

SetUpPc::SetUpPc(const std::filesystem::path& exe)
    : auto_logon_(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"AutoAdminLogon"),
      user_(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"DefaultUserName"),
      domain_(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"DefaultDomainName"),
      dont_show_(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\Windows Error Reporting", L"DontShowUI"),
      run_(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"RestartOrvanth"),
      approved_(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run",
                L"RestartOrvanth") {
  std::wstring user(256, L'\0');
  DWORD size = 256;
  // Unlike GetComputerNameW, GetUserNameW counts the terminator in size, hence the 1 taken off.
  if (::GetUserNameW(user.data(), &size)) user.resize(size - 1);
  auto_logon_.Text(L"1");
  user_.Text(user.c_str());
  domain_.Remove();
  dont_show_.Number(1);
  run_.Text(L"\"" + exe.wstring() + L"\"");
  approved_.Remove();
}

}  // namespace orvanth::testing
