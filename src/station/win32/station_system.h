// What the system answers for each of the station's checks, read as the user
// the watchdog runs as, without administrator rights, through StationCalls (one
// call per step), so that a test can make each step fail as Windows documents;
// turning off Windows' crash box for this user; and the PC held awake.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/registry.h"
#include "station/station_checks.h"
#include "station/station_round.h"

namespace orvanth::win32 {

class StationCalls {
 public:
  virtual ~StationCalls() = default;
  // RegOpenKeyExW(root, path) for reading, in the registry's 64-bit view.
  virtual LSTATUS OpenKey(HKEY root, const wchar_t* path, UniqueKey& key) = 0;
  // RegQueryValueExW: with no `data`, only the type and size.
  virtual LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) = 0;
  // The process token's user (OpenProcessToken, GetTokenInformation,
  // LookupAccountSidW): ERROR_SUCCESS, or the failed step's error.
  virtual DWORD Account(std::wstring& name, std::wstring& domain) = 0;
  // SystemParametersInfoW(action) of a UINT or BOOL: ERROR_SUCCESS or its error.
  virtual DWORD ScreenSaver(UINT action, UINT& value) = 0;
  // PowerGetActiveScheme, looked up in powrprof.dll: ERROR_SUCCESS, its error,
  // or the loader's (ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND).
  virtual DWORD ActiveScheme(GUID& scheme) = 0;
  // PowerReadACValueIndex, looked up alike.
  virtual DWORD AcValue(const GUID& scheme, const GUID& subgroup, const GUID& setting, DWORD& value) = 0;
  // The start at sign-in as the system menu's check mark reads it.
  virtual bool RunsAtSignIn() = 0;
  // Whether Windows is 8 or later (IsWindows8OrGreater), where the inactivity
  // lock applies.
  virtual bool Windows8OrLater() = 0;
  // GetVolumePathNameW: the root of the volume that holds `path`.
  virtual DWORD VolumeOf(const std::wstring& path, std::wstring& root) = 0;
  // GetDiskFreeSpaceExW: the bytes free to this user on `root`.
  virtual DWORD FreeBytes(const std::wstring& root, ULONGLONG& free) = 0;
};

// The system's calls; the Run value named `run_name` holding `run_command` is
// this copy's start at sign-in.
class SystemStationCalls final : public StationCalls {
 public:
  SystemStationCalls(std::wstring run_name, std::wstring run_command);
  ~SystemStationCalls() override;
  LSTATUS OpenKey(HKEY root, const wchar_t* path, UniqueKey& key) override;
  LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) override;
  DWORD Account(std::wstring& name, std::wstring& domain) override;
  DWORD ScreenSaver(UINT action, UINT& value) override;
  DWORD ActiveScheme(GUID& scheme) override;
  DWORD AcValue(const GUID& scheme, const GUID& subgroup, const GUID& setting, DWORD& value) override;
  bool RunsAtSignIn() override;
  bool Windows8OrLater() override;
  DWORD VolumeOf(const std::wstring& path, std::wstring& root) override;
  DWORD FreeBytes(const std::wstring& root, ULONGLONG& free) override;

 private:
  // powrprof.dll's two functions, looked up at the first round: ERROR_SUCCESS or the loader's error.
  DWORD LoadPower();
  std::wstring run_name_;
  std::wstring run_command_;
  HMODULE powrprof_ = nullptr;
  DWORD power_error_ = ERROR_SUCCESS;
  bool power_looked_up_ = false;
  void* get_active_scheme_ = nullptr;
  void* read_ac_value_ = nullptr;
};

// Where the checks look besides the registry.
struct StationPlaces {
  std::string studio_path;    // UTF-8, as the window's field holds it; may be empty
  std::string settings_path;  // UTF-8
  std::string run_value_name;
  bool keep_awake = false;
};

// Everything the checks read, one round's worth.
StationReadings ReadStation(StationCalls& calls, const StationPlaces& places);

// Under HKEY_CURRENT_USER.
inline constexpr wchar_t kWerUserPath[] = L"Software\\Microsoft\\Windows\\Windows Error Reporting";

// Writes DontShowUI=1 (REG_DWORD) under HKCU's Windows Error Reporting key,
// making the key where missing: ERROR_SUCCESS or the refused step's error.
LSTATUS TurnOffCrashBox(Registry& registry = CurrentUserRegistry());

// SetThreadExecutionState on the window's thread, which holds the state.
class SystemAwakeCalls final : public AwakeCalls {
 public:
  using SetState = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  explicit SystemAwakeCalls(SetState set = ::SetThreadExecutionState) : set_(set) {}
  void Hold() override;
  void LetGo() override;

 private:
  SetState set_;
};

}  // namespace orvanth::win32
