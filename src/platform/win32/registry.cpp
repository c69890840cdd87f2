#include "platform/win32/registry.h"

namespace orvanth::win32 {
namespace {

class SystemRegistry final : public Registry {
 public:
  LSTATUS OpenKey(const wchar_t* path, REGSAM access, UniqueKey& key) override {
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &opened);
    if (status == ERROR_SUCCESS) key.reset(opened);
    return status;
  }
  LSTATUS CreateKey(const wchar_t* path, REGSAM access, UniqueKey& key) override {
    HKEY created = nullptr;
    const LSTATUS status =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, access, nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) key.reset(created);
    return status;
  }
  LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) override {
    return ::RegQueryValueExW(key, name, nullptr, type, data, bytes);
  }
  LSTATUS SetValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) override {
    return ::RegSetValueExW(key, name, 0, type, data, bytes);
  }
  LSTATUS DeleteValue(HKEY key, const wchar_t* name) override { return ::RegDeleteValueW(key, name); }
};

}  // namespace

Registry& CurrentUserRegistry() {
  static SystemRegistry registry;
  return registry;
}

}  // namespace orvanth::win32
