// The station: what outside the studio's process takes a studio PC off the air,
// read as an ordinary user can read it. Eight checks, each a decision over what
// the system answered (read by win32/station_system), each giving one line: a
// mark, the exact name of every setting or figure it read, so that an operator
// can search for it, and what to do about a risk, or why it cannot be read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tell/cause.h"

namespace orvanth {

// Numbered as the events are: a risk is 2100 + the number, fine again 1100 + it.
enum class Check {
  kSignIn = 1,       // sign-in after a restart
  kNotice,           // a sign-in notice waiting for a click
  kStartAtSignIn,    // the watchdog starts at sign-in
  kRestartPending,   // Windows waiting to restart
  kCrashBox,         // Windows' "has stopped working" box
  kSleep,            // sleep, hibernation and the display on mains power
  kScreenLock,       // a password screen saver or an inactivity lock
  kDiskSpace,        // free space on the studio's and the settings' drives
};
inline constexpr std::size_t kCheckCount = 8;

enum class Mark {
  kFine,     // ✓
  kRisk,     // ✗
  kUnknown,  // ?: the system would not tell
};

// One check's line.
struct CheckResult {
  Check check = Check::kSignIn;
  Mark mark = Mark::kUnknown;
  // What was read, by its exact names: "AutoAdminLogon=0 (HKLM\...\Winlogon)".
  std::string read;
  // For a risk, what to do; for a check that cannot be read, the system's
  // reason; for a fine check, what makes it fine when it is not the settings
  // alone (Russian, for the state box). May be empty.
  std::string note;
};

// The names a check is known by, and its events.
struct CheckRow {
  Check check;
  std::string_view title;      // the state box's (Russian)
  std::string_view log_title;  // the log's
  LogEvent risk;               // 2100 + the number
  LogEvent fine;               // 1100 + the number
};

inline constexpr std::array<CheckRow, kCheckCount> kCheckRows{{
    {Check::kSignIn, "Вход после перезапуска", "sign-in after a restart", LogEvent::kPcSignInRisk,
     LogEvent::kPcSignInFine},
    {Check::kNotice, "Уведомление при входе", "a sign-in notice", LogEvent::kPcNoticeRisk, LogEvent::kPcNoticeFine},
    {Check::kStartAtSignIn, "Запуск сторожа при входе", "start at sign-in", LogEvent::kPcStartRisk,
     LogEvent::kPcStartFine},
    {Check::kRestartPending, "Windows ждёт перезагрузки", "Windows waiting to restart",
     LogEvent::kPcRestartPendingRisk, LogEvent::kPcRestartPendingFine},
    {Check::kCrashBox, "Окно сбоя Windows", "Windows' crash box", LogEvent::kPcCrashBoxRisk,
     LogEvent::kPcCrashBoxFine},
    {Check::kSleep, "Сон и отключение дисплея от сети", "sleep and display on mains power", LogEvent::kPcSleepRisk,
     LogEvent::kPcSleepFine},
    {Check::kScreenLock, "Заставка с паролем", "a password screen saver", LogEvent::kPcScreenLockRisk,
     LogEvent::kPcScreenLockFine},
    {Check::kDiskSpace, "Свободное место на диске", "free disk space", LogEvent::kPcDiskSpaceRisk,
     LogEvent::kPcDiskSpaceFine},
}};

constexpr std::size_t CheckIndex(Check check) { return static_cast<std::size_t>(check) - 1; }
constexpr const CheckRow& RowOf(Check check) { return kCheckRows[CheckIndex(check)]; }

// The registry's places the checks read, as the state box and the log name them.
inline constexpr char kWinlogonKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
inline constexpr char kPoliciesSystemKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
inline constexpr char kRebootRequiredKey[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
inline constexpr char kRebootPendingKey[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
inline constexpr char kUpdateUxKey[] = "HKLM\\SOFTWARE\\Microsoft\\WindowsUpdate\\UX\\Settings";
inline constexpr char kWerUserKey[] = "HKCU\\Software\\Microsoft\\Windows\\Windows Error Reporting";
inline constexpr char kWerMachineKey[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting";
inline constexpr char kWerUserPolicyKey[] = "HKCU\\Software\\Policies\\Microsoft\\Windows\\Windows Error Reporting";
inline constexpr char kWerMachinePolicyKey[] =
    "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\Windows Error Reporting";
inline constexpr char kRunKeyName[] = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char kDesktopKey[] = "HKCU\\Control Panel\\Desktop";
inline constexpr char kDesktopPolicyKey[] = "HKCU\\Software\\Policies\\Microsoft\\Windows\\Control Panel\\Desktop";

// A registry value as the system gave it.
struct ValueRead {
  enum class State { kAbsent, kText, kNumber, kOtherType, kFailed };
  State state = State::kAbsent;
  std::string text;          // kText (REG_SZ, REG_EXPAND_SZ): UTF-8, up to its first null
  std::uint64_t number = 0;  // kNumber (REG_DWORD, REG_QWORD)
  std::string failure;       // kFailed: the system's reason
};

// A key that counts by being there.
struct KeyRead {
  enum class State { kAbsent, kPresent, kFailed };
  State state = State::kAbsent;
  std::string failure;
};

// A figure the system gives, or its reason for not giving it.
struct FigureRead {
  std::optional<std::uint64_t> value;
  std::string failure;
};

struct SignInReadings {
  ValueRead auto_logon;   // AutoAdminLogon
  ValueRead user;         // DefaultUserName
  ValueRead domain;       // DefaultDomainName
  // The user the watchdog runs as, and their domain (the computer's name for a
  // local account); none with the system's reason in `account_failure`.
  std::optional<std::string> account;
  std::string account_domain;
  std::string account_failure;
};

struct NoticeReadings {
  ValueRead winlogon_caption;  // LegalNoticeCaption under Winlogon
  ValueRead winlogon_text;     // LegalNoticeText under Winlogon
  ValueRead policy_caption;    // the same under Policies\System
  ValueRead policy_text;
};

struct StartReadings {
  bool runs = false;         // the Run value holds this copy and StartupApproved allows it
  std::string value_name;    // "RestartOrvanth"
};

struct RestartReadings {
  KeyRead reboot_required;
  KeyRead reboot_pending;
  ValueRead active_start;  // ActiveHoursStart
  ValueRead active_end;    // ActiveHoursEnd
};

struct CrashBoxReadings {
  ValueRead user;            // DontShowUI under HKCU
  ValueRead machine;         // under HKLM
  ValueRead user_policy;     // under HKCU's policy key
  ValueRead machine_policy;  // under HKLM's policy key
};

struct PowerReadings {
  // The active scheme: empty when read, else the system's reason.
  std::string scheme_failure;
  // The AC values in seconds, 0 for never.
  FigureRead standby;    // STANDBYIDLE
  FigureRead hibernate;  // HIBERNATEIDLE
  FigureRead video;      // VIDEOIDLE
  bool kept_awake = false;  // [Watchdog] KeepAwake is on
};

struct ScreenReadings {
  FigureRead active;   // SPI_GETSCREENSAVEACTIVE
  FigureRead secure;   // SPI_GETSCREENSAVESECURE
  FigureRead timeout;  // SPI_GETSCREENSAVETIMEOUT, seconds
  ValueRead inactivity;  // InactivityTimeoutSecs under Policies\System
  // The screen saver chosen, SCRNSAVE.EXE: the user's and the policy's. With
  // "(None)" chosen there is none, and nothing starts, secure or not.
  ValueRead saver_file;
  ValueRead policy_saver_file;
  // Windows 8 and later lock after InactivityTimeoutSecs; Windows 7 ignores it.
  bool inactivity_applies = true;
};

struct DiskReading {
  std::string what;  // "studio", "settings"
  std::string root;  // the drive's root as asked: "C:\"
  FigureRead free;   // bytes free to this user
};

struct StationReadings {
  SignInReadings sign_in;
  NoticeReadings notice;
  StartReadings start;
  RestartReadings restart;
  CrashBoxReadings crash_box;
  PowerReadings power;
  ScreenReadings screen;
  std::vector<DiskReading> disks;
};

// Under this a drive is short of space.
inline constexpr std::uint64_t kLowDiskBytes = 1024ull * 1024 * 1024;

// True when the two account names are the same, as Windows compares them:
// without regard to case (Latin and Cyrillic letters).
bool SameAccountName(std::string_view a, std::string_view b);
// "1.5 GB": bytes in GB (of 1024 MB) to a tenth, rounded down.
std::string GigabytesText(std::uint64_t bytes);

CheckResult CheckSignIn(const SignInReadings& r);
CheckResult CheckNotice(const NoticeReadings& r);
CheckResult CheckStart(const StartReadings& r);
CheckResult CheckRestartPending(const RestartReadings& r);
CheckResult CheckCrashBox(const CrashBoxReadings& r);
CheckResult CheckSleep(const PowerReadings& r);
CheckResult CheckScreenLock(const ScreenReadings& r);
CheckResult CheckDiskSpace(const std::vector<DiskReading>& disks);

using StationResults = std::array<CheckResult, kCheckCount>;
// Every check, in its number's order.
StationResults CheckStation(const StationReadings& readings);

// "✗ Окно сбоя Windows: ... — что сделать": one line of the state box.
std::string StateLine(const CheckResult& result);
// The state box's section: one line per check, the risks first, then those
// that cannot be read, then the fine ones, each group in the checks' order.
std::vector<std::string> StateLines(const StationResults& results);

}  // namespace orvanth
