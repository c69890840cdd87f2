#include "platform/win32/sign_in_start.h"

#include <cstring>
#include <vector>

#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// A value that changes between the call that asks its size and the one that
// reads it is read again, a few times at most.
constexpr int kReadAttempts = 4;

// The value's type and whole data: its size first, then its bytes. A value that
// grew in between answers ERROR_MORE_DATA, and the read starts over.
LSTATUS ReadValue(Registry& registry, HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data) {
  LSTATUS status = ERROR_MORE_DATA;
  for (int attempt = 0; attempt < kReadAttempts && status == ERROR_MORE_DATA; ++attempt) {
    DWORD bytes = 0;
    status = registry.QueryValue(key, name, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) continue;
    data.assign(bytes, 0);
    status = registry.QueryValue(key, name, &type, data.empty() ? nullptr : data.data(), &bytes);
    if (status == ERROR_SUCCESS) data.resize(bytes);
  }
  return status;
}

// The value's text up to its first null; the stored text need not end in one.
std::wstring StoredText(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  return text.substr(0, text.find(L'\0'));
}

bool RunValueNames(Registry& registry, const std::wstring& name, const std::wstring& command) {
  UniqueKey key;
  if (registry.OpenKey(kRunKey, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  if (ReadValue(registry, key.get(), name.c_str(), type, data) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  const std::wstring value = StoredText(data);
  return ::CompareStringOrdinal(value.c_str(), static_cast<int>(value.size()), command.c_str(),
                                static_cast<int>(command.size()), TRUE) == CSTR_EQUAL;
}

bool StartupTabAllows(Registry& registry, const std::wstring& name) {
  UniqueKey key;
  LSTATUS status = registry.OpenKey(kStartupApprovedKey, KEY_QUERY_VALUE, key);
  if (status == ERROR_FILE_NOT_FOUND) return true;  // the tab never recorded anything
  if (status != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  status = ReadValue(registry, key.get(), name.c_str(), type, data);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  return status == ERROR_SUCCESS && !data.empty() && (data[0] & 1) == 0;
}

// Removes `name` from the key at `path`, opening it only: a key that is not
// there holds no value to remove.
LSTATUS RemoveValue(Registry& registry, const wchar_t* path, const std::wstring& name) {
  UniqueKey key;
  LSTATUS status = registry.OpenKey(path, KEY_SET_VALUE, key);
  if (status == ERROR_SUCCESS) status = registry.DeleteValue(key.get(), name.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

std::string SignInChange::Reason() const {
  if (status == ERROR_SUCCESS) return {};
  return "HKCU\\" + Narrow(key ? key : L"") + ": " + ErrorText(static_cast<DWORD>(status));
}

bool RunsAtSignIn(const std::wstring& name, const std::wstring& command, Registry& registry) {
  return RunValueNames(registry, name, command) && StartupTabAllows(registry, name);
}

SignInChange SetRunAtSignIn(const std::wstring& name, const std::wstring& command, bool run, Registry& registry) {
  if (!run) return {RemoveValue(registry, kRunKey, name), kRunKey};
  UniqueKey key;
  LSTATUS status = registry.CreateKey(kRunKey, KEY_SET_VALUE, key);
  if (status == ERROR_SUCCESS) {
    status = registry.SetValue(key.get(), name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                               static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
  if (status != ERROR_SUCCESS) return {status, kRunKey};
  // After the Run value, not before: should this step be refused, a value that
  // the tab turned off for another copy has not been turned back on.
  return {RemoveValue(registry, kStartupApprovedKey, name), kStartupApprovedKey};
}

}  // namespace orvanth::win32
