/*
 * Gathers what the station's checks judge, from the registry, the account, and the power, screen
 * and disk calls of Windows, and gives no marks itself. ReadStation asks a StationCalls for each
 * thing and puts a failure's text into the readings, so one refused read leaves the others
 * standing. SystemStationCalls is the side that calls Windows, mostly answering with error codes;
 * it loads the power library at the first power question and keeps the outcome. Apart from the
 * readings, TurnOffCrashBox writes one value through a Registry, and SystemAwakeCalls sends the
 * hold and the release.
 */
#include "station/win32/station_system.h"

#include <versionhelpers.h>

#include <cstring>
#include <vector>

#include "platform/win32/sign_in_start.h"
#include "platform/win32/system_library.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {
namespace {

// The power settings' GUIDs (winnt.h's GUID_SLEEP_SUBGROUP and the rest), here
// so that nothing links the SDK's GUID library for them.
constexpr GUID kSleepSubgroup{0x238C9FA8, 0x0AAD, 0x41ED, {0x83, 0xF4, 0x97, 0xBE, 0x24, 0x2C, 0x8F, 0x20}};
constexpr GUID kStandbyTimeout{0x29F6C1DB, 0x86DA, 0x48C5, {0x9F, 0xDB, 0xF2, 0xB6, 0x7B, 0x1F, 0x44, 0xDA}};
constexpr GUID kHibernateTimeout{0x9D7815A6, 0x7EE4, 0x497E, {0x88, 0x88, 0x51, 0x5A, 0x05, 0xF0, 0x23, 0x64}};
constexpr GUID kVideoSubgroup{0x7516B95F, 0xF776, 0x4464, {0x8C, 0x53, 0x06, 0x16, 0x7F, 0x40, 0xCC, 0x99}};
constexpr GUID kVideoPowerdownTimeout{0x3C0BC021, 0xC8A8, 0x4E07, {0xA9, 0x73, 0x6B, 0x14, 0xCB, 0xCB, 0x2B, 0x7E}};

using GetActiveScheme = DWORD(WINAPI*)(HKEY, GUID**);
using ReadAcValueIndex = DWORD(WINAPI*)(HKEY, const GUID*, const GUID*, const GUID*, LPDWORD);

// The registry's places, as the system is asked for them.
constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kPoliciesSystem[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kRebootRequired[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr wchar_t kRebootPending[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
constexpr wchar_t kUpdateUx[] = L"SOFTWARE\\Microsoft\\WindowsUpdate\\UX\\Settings";
constexpr wchar_t kWerMachine[] = L"SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting";
constexpr wchar_t kWerPolicy[] = L"SOFTWARE\\Policies\\Microsoft\\Windows\\Windows Error Reporting";
constexpr wchar_t kDontShowUi[] = L"DontShowUI";
constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
constexpr wchar_t kDesktopPolicy[] = L"Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";
constexpr wchar_t kScreenSaverFile[] = L"SCRNSAVE.EXE";

// A value that changes between the call that asks its size and the one that
// reads it is read again, a few times at most.
constexpr int kReadAttempts = 4;

// The values a round reads under one key, the key opened once.
class KeyValues {
 public:
  // A failed open is not reported here: the status is kept, and each later answer is drawn from it
  // first, so a caller needs no check of its own after building one.
  KeyValues(StationCalls& calls, HKEY root, const wchar_t* path) : calls_(calls) {
    status_ = calls.OpenKey(root, path, key_);
  }
  // A key counts by being there.
  KeyRead Presence() const {
    if (status_ == ERROR_SUCCESS) return {KeyRead::State::kPresent, {}};
    if (status_ == ERROR_FILE_NOT_FOUND) return {};
    return {KeyRead::State::kFailed, ErrorText(status_)};
  }
  ValueRead Value(const wchar_t* name) {
    // A key that is not there holds no value.
    if (status_ == ERROR_FILE_NOT_FOUND) return {};
    if (status_ != ERROR_SUCCESS) return Failed(status_);
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    LSTATUS status = ERROR_MORE_DATA;
    // Each pass asks the size with no buffer, then reads into one of that size. A value that grows
    // between the two answers ERROR_MORE_DATA, and the next pass asks the size anew; after four
    // such passes the error is returned as a failed read. The continue goes to the loop's test,
    // where any other status ends it.
    for (int attempt = 0; attempt < kReadAttempts && status == ERROR_MORE_DATA; ++attempt) {
      DWORD bytes = 0;
      status = calls_.QueryValue(key_.get(), name, &type, nullptr, &bytes);
      if (status != ERROR_SUCCESS) continue;
      data.assign(bytes, 0);
      status = calls_.QueryValue(key_.get(), name, &type, data.empty() ? nullptr : data.data(), &bytes);
      if (status == ERROR_SUCCESS) data.resize(bytes);
    }
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) return Failed(status);
    ValueRead read;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // A stored string need not end in a null, and may hold more after one. The text is copied by
      // whole characters, an odd last byte dropped (7 bytes give 3), and cut at the first null;
      // with none, find gives npos and the whole is kept.
      std::wstring text(data.size() / sizeof(wchar_t), L'\0');
      if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
      read.state = ValueRead::State::kText;
      read.text = Narrow(text.substr(0, text.find(L'\0')));
    } else if ((type == REG_DWORD && data.size() == 4) || (type == REG_QWORD && data.size() == 8)) {
      read.state = ValueRead::State::kNumber;
      std::memcpy(&read.number, data.data(), data.size());  // little-endian: the low bytes first
    } else {
      read.state = ValueRead::State::kOtherType;
    }
    return read;
  }

 private:
  static ValueRead Failed(LSTATUS status) {
    return {ValueRead::State::kFailed, {}, 0, ErrorText(static_cast<DWORD>(status))};
  }
  StationCalls& calls_;
  UniqueKey key_;
  LSTATUS status_ = ERROR_SUCCESS;
};

// A value of 0 is an answer, so a failure is told by an empty optional and its text instead.
FigureRead ScreenFigure(StationCalls& calls, UINT action) {
  UINT value = 0;
  const DWORD error = calls.ScreenSaver(action, value);
  if (error != ERROR_SUCCESS) return {std::nullopt, ErrorText(error)};
  return {value, {}};
}

PowerReadings ReadPower(StationCalls& calls, bool keep_awake) {
  PowerReadings power;
  // Set before the scheme is asked: the sleep check is fine while the PC is kept awake, even when
  // the early return below leaves the figures empty.
  power.kept_awake = keep_awake;
  GUID scheme{};
  const DWORD error = calls.ActiveScheme(scheme);
  if (error != ERROR_SUCCESS) {
    power.scheme_failure = "PowerGetActiveScheme: " + ErrorText(error);
    return power;
  }
  // Each setting fails for itself, so one refusal leaves the other two figures usable. The values
  // are those for mains power.
  auto read = [&](const GUID& subgroup, const GUID& setting) -> FigureRead {
    DWORD value = 0;
    const DWORD status = calls.AcValue(scheme, subgroup, setting, value);
    if (status != ERROR_SUCCESS) return {std::nullopt, "PowerReadACValueIndex: " + ErrorText(status)};
    return {value, {}};
  };
  power.standby = read(kSleepSubgroup, kStandbyTimeout);
  power.hibernate = read(kSleepSubgroup, kHibernateTimeout);
  power.video = read(kVideoSubgroup, kVideoPowerdownTimeout);
  return power;
}

// The free space of the volume that holds `path` (UTF-8): a file's, or a folder's.
DiskReading ReadDisk(StationCalls& calls, const std::string& what, const std::string& path) {
  // The path stands in for the root until the volume is found, so a failed reading still names a
  // place.
  DiskReading disk{what, path, {}};
  std::wstring root;
  DWORD error = calls.VolumeOf(Widen(path), root);
  if (error != ERROR_SUCCESS) {
    disk.free.failure = ErrorText(error);
    return disk;
  }
  disk.root = Narrow(root);
  ULONGLONG free = 0;
  error = calls.FreeBytes(root, free);
  if (error != ERROR_SUCCESS) {
    disk.free.failure = ErrorText(error);
    return disk;
  }
  disk.free.value = free;
  return disk;
}

}  // namespace

SystemStationCalls::SystemStationCalls(std::wstring run_name, std::wstring run_command)
    : run_name_(std::move(run_name)), run_command_(std::move(run_command)) {}

SystemStationCalls::~SystemStationCalls() {
  if (powrprof_) ::FreeLibrary(powrprof_);
}

LSTATUS SystemStationCalls::OpenKey(HKEY root, const wchar_t* path, UniqueKey& key) {
  HKEY opened = nullptr;
  // A 64-bit exe reads the 64-bit view anyway; a 32-bit build would otherwise
  // read HKLM\SOFTWARE\WOW6432Node, where none of these settings live.
  const LSTATUS status = ::RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened);
  if (status == ERROR_SUCCESS) key.reset(opened);
  return status;
}

LSTATUS SystemStationCalls::QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) {
  return ::RegQueryValueExW(key, name, nullptr, type, data, bytes);
}

DWORD SystemStationCalls::Account(std::wstring& name, std::wstring& domain) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return ::GetLastError();
  // Closes the token on each way out; GetLastError in a return is read before that, so closing
  // cannot change the error reported.
  const UniqueHandle owned(token);
  DWORD bytes = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
  // The first call is there for the size and is expected to fail for want of a buffer, so its
  // answer is not tested; a size of 0 is the sign of a real failure.
  if (bytes == 0) return ::GetLastError();
  std::vector<BYTE> user(bytes);
  if (!::GetTokenInformation(token, TokenUser, user.data(), bytes, &bytes)) return ::GetLastError();
  // The SID lies inside the user buffer, which must therefore live until the lookup is done.
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  wchar_t account[256];
  wchar_t domain_name[256];
  DWORD account_size = 256;
  DWORD domain_size = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (!::LookupAccountSidW(nullptr, sid, account, &account_size, domain_name, &domain_size, &use)) {
    return ::GetLastError();
  }
  name = account;
  domain = domain_name;
  return ERROR_SUCCESS;
}

DWORD SystemStationCalls::ScreenSaver(UINT action, UINT& value) {
  // The BOOL and UINT answers alike fill a 32-bit value.
  value = 0;
  if (!::SystemParametersInfoW(action, 0, &value, 0)) return ::GetLastError();
  return ERROR_SUCCESS;
}

DWORD SystemStationCalls::LoadPower() {
  // The first outcome stands for the object's life, a failure too, so later rounds do not search
  // for the library again.
  if (power_looked_up_) return power_error_;
  power_looked_up_ = true;
  // Windows Vista's: looked up, never imported, so that the exe starts wherever
  // the library or its functions are missing, and the check says why.
  // From the system folder by its whole path: a powrprof.dll beside the
  // program is never loaded in its place.
  powrprof_ = LoadSystemLibrary(L"powrprof.dll", power_error_);
  if (!powrprof_) return power_error_;
  get_active_scheme_ = reinterpret_cast<void*>(::GetProcAddress(powrprof_, "PowerGetActiveScheme"));
  read_ac_value_ = reinterpret_cast<void*>(::GetProcAddress(powrprof_, "PowerReadACValueIndex"));
  if (!get_active_scheme_ || !read_ac_value_) power_error_ = ERROR_PROC_NOT_FOUND;
  return power_error_;
}

DWORD SystemStationCalls::ActiveScheme(GUID& scheme) {
  if (const DWORD error = LoadPower(); error != ERROR_SUCCESS) return error;
  GUID* active = nullptr;
  const DWORD error = reinterpret_cast<GetActiveScheme>(get_active_scheme_)(nullptr, &active);
  if (error != ERROR_SUCCESS) return error;
  if (!active) return ERROR_INVALID_DATA;
  // The call allocated the GUID for its caller; it is copied out before LocalFree releases it.
  scheme = *active;
  ::LocalFree(active);
  return ERROR_SUCCESS;
}

DWORD SystemStationCalls::AcValue(const GUID& scheme, const GUID& subgroup, const GUID& setting, DWORD& value) {
  if (const DWORD error = LoadPower(); error != ERROR_SUCCESS) return error;
  return reinterpret_cast<ReadAcValueIndex>(read_ac_value_)(nullptr, &scheme, &subgroup, &setting, &value);
}

// The namespace is spelled out because the member's own name would otherwise hide the free
// function.
bool SystemStationCalls::RunsAtSignIn() { return win32::RunsAtSignIn(run_name_, run_command_); }

namespace {

// A drive without its medium (a card reader, say) would have Windows ask in a
// box for one, on the window's thread; the mode is this thread's alone and
// only for the call, so that the studio, launched from it, inherits Windows'
// default.
struct NoCriticalErrorBox {
  DWORD old = 0;
  // old must be declared before set: members are initialised in order, and in the other order
  // old's = 0 would wipe the mode this call has just saved. set remembers whether there is
  // anything to put back.
  bool set = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &old) != FALSE;
  ~NoCriticalErrorBox() {
    if (set) ::SetThreadErrorMode(old, nullptr);
  }
};

}  // namespace

bool SystemStationCalls::Windows8OrLater() {
  // Windows 8 is 6.2, which VerifyVersionInfoW tells a program without a
  // manifest's word for later versions too.
  return ::IsWindows8OrGreater();
}

DWORD SystemStationCalls::VolumeOf(const std::wstring& path, std::wstring& root) {
  const NoCriticalErrorBox no_box;
  wchar_t volume[MAX_PATH + 1];
  if (!::GetVolumePathNameW(path.c_str(), volume, MAX_PATH + 1)) return ::GetLastError();
  root = volume;
  return ERROR_SUCCESS;
}

DWORD SystemStationCalls::FreeBytes(const std::wstring& root, ULONGLONG& free) {
  const NoCriticalErrorBox no_box;
  ULARGE_INTEGER available{};
  // The first figure is what this user may still use, which a quota can make smaller than the
  // volume's whole free space.
  if (!::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return ::GetLastError();
  free = available.QuadPart;
  return ERROR_SUCCESS;
}

StationReadings ReadStation(StationCalls& calls, const StationPlaces& places) {
  StationReadings r;
  {
    // The block closes the key as soon as its five values are read; two checks share them, sign-in
    // and the notice.
    KeyValues winlogon(calls, HKEY_LOCAL_MACHINE, kWinlogon);
    r.sign_in.auto_logon = winlogon.Value(L"AutoAdminLogon");
    r.sign_in.user = winlogon.Value(L"DefaultUserName");
    r.sign_in.domain = winlogon.Value(L"DefaultDomainName");
    r.notice.winlogon_caption = winlogon.Value(L"LegalNoticeCaption");
    r.notice.winlogon_text = winlogon.Value(L"LegalNoticeText");
  }
  std::wstring account;
  std::wstring domain;
  if (const DWORD error = calls.Account(account, domain); error == ERROR_SUCCESS) {
    r.sign_in.account = Narrow(account);
    r.sign_in.account_domain = Narrow(domain);
  } else {
    r.sign_in.account_failure = ErrorText(error);
  }
  {
    KeyValues policies(calls, HKEY_LOCAL_MACHINE, kPoliciesSystem);
    r.notice.policy_caption = policies.Value(L"LegalNoticeCaption");
    r.notice.policy_text = policies.Value(L"LegalNoticeText");
    r.screen.inactivity = policies.Value(L"InactivityTimeoutSecs");
  }
  r.start = {calls.RunsAtSignIn(), places.run_value_name};
  r.restart.reboot_required = KeyValues(calls, HKEY_LOCAL_MACHINE, kRebootRequired).Presence();
  r.restart.reboot_pending = KeyValues(calls, HKEY_LOCAL_MACHINE, kRebootPending).Presence();
  {
    KeyValues ux(calls, HKEY_LOCAL_MACHINE, kUpdateUx);
    r.restart.active_start = ux.Value(L"ActiveHoursStart");
    r.restart.active_end = ux.Value(L"ActiveHoursEnd");
  }
  r.crash_box.user = KeyValues(calls, HKEY_CURRENT_USER, kWerUserPath).Value(kDontShowUi);
  r.crash_box.machine = KeyValues(calls, HKEY_LOCAL_MACHINE, kWerMachine).Value(kDontShowUi);
  r.crash_box.user_policy = KeyValues(calls, HKEY_CURRENT_USER, kWerPolicy).Value(kDontShowUi);
  r.crash_box.machine_policy = KeyValues(calls, HKEY_LOCAL_MACHINE, kWerPolicy).Value(kDontShowUi);
  r.power = ReadPower(calls, places.keep_awake);
  r.screen.active = ScreenFigure(calls, SPI_GETSCREENSAVEACTIVE);
  r.screen.secure = ScreenFigure(calls, SPI_GETSCREENSAVESECURE);
  r.screen.timeout = ScreenFigure(calls, SPI_GETSCREENSAVETIMEOUT);
  r.screen.saver_file = KeyValues(calls, HKEY_CURRENT_USER, kDesktop).Value(kScreenSaverFile);
  r.screen.policy_saver_file = KeyValues(calls, HKEY_CURRENT_USER, kDesktopPolicy).Value(kScreenSaverFile);
  r.screen.inactivity_applies = calls.Windows8OrLater();
  if (!places.studio_path.empty()) r.disks.push_back(ReadDisk(calls, "studio", places.studio_path));
  const DiskReading settings = ReadDisk(calls, "settings", places.settings_path);
  // One drive is asked once.
  if (r.disks.empty() || !settings.free.value || r.disks[0].root != settings.root) r.disks.push_back(settings);
  return r;
}

// Writes the user's own value, the one ReadStation reads as crash_box.user, as a DWORD of 1, since
// a string does not count. A policy of 0 still outranks it, so success here does not prove that
// the next round finds the box off.
LSTATUS TurnOffCrashBox(Registry& registry) {
  UniqueKey key;
  LSTATUS status = registry.CreateKey(kWerUserPath, KEY_SET_VALUE, key);
  if (status != ERROR_SUCCESS) return status;
  const DWORD one = 1;
  return registry.SetValue(key.get(), kDontShowUi, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
}

// ES_CONTINUOUS makes the request last until the next call that carries it; without it the two
// flags would just restart the idle timers once.
void SystemAwakeCalls::Hold() { set_(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED); }

// ES_CONTINUOUS alone replaces the standing request with none, so the sleep and display timeouts
// count again.
void SystemAwakeCalls::LetGo() { set_(ES_CONTINUOUS); }

}  // namespace orvanth::win32
