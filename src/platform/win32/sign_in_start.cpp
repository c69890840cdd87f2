#include "platform/win32/sign_in_start.h"

#include <windows.h>

#include <vector>

namespace orvanth::win32 {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKey {
 public:
  explicit RunKey(REGSAM access) {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, access, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~RunKey() {
    if (key_) ::RegCloseKey(key_);
  }
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool RunsAtSignIn(const std::wstring& name, const std::wstring& command) {
  RunKey key(KEY_QUERY_VALUE);
  if (!key.get()) return false;
  DWORD type = 0, bytes = 0;
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
      ERROR_SUCCESS) {
    return false;
  }
  value.back() = L'\0';  // the stored text need not end in a null
  return ::CompareStringOrdinal(value.data(), -1, command.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool SetRunAtSignIn(const std::wstring& name, const std::wstring& command, bool run) {
  RunKey key(KEY_SET_VALUE);
  if (!key.get()) return false;
  if (!run) {
    const LSTATUS status = ::RegDeleteValueW(key.get(), name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace orvanth::win32
