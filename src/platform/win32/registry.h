// The current user's registry, one call per step, behind an interface: the
// program uses the system's calls, and a test can make any step answer with any
// error the system documents for it (access denied, a key or value that is not
// there, a value that grew between two reads), which the registry of a test
// machine never does on its own.
#pragma once

#include <windows.h>

#include "platform/win32/handles.h"

namespace orvanth::win32 {

class Registry {
 public:
  virtual ~Registry() = default;
  // RegOpenKeyExW under HKEY_CURRENT_USER: a key that is not there stays so
  // (ERROR_FILE_NOT_FOUND). On success `key` owns the opened key.
  virtual LSTATUS OpenKey(const wchar_t* path, REGSAM access, UniqueKey& key) = 0;
  // RegCreateKeyExW under HKEY_CURRENT_USER: opens the key, creating it and the
  // keys above it where missing.
  virtual LSTATUS CreateKey(const wchar_t* path, REGSAM access, UniqueKey& key) = 0;
  // RegQueryValueExW: with no `data`, only the type and size.
  virtual LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) = 0;
  // RegSetValueExW.
  virtual LSTATUS SetValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) = 0;
  // RegDeleteValueW.
  virtual LSTATUS DeleteValue(HKEY key, const wchar_t* name) = 0;
};

// The system's registry of the user the program runs as.
Registry& CurrentUserRegistry();

}  // namespace orvanth::win32
