// The station's system side: each step refused as Windows documents it, through
// a fake that answers for the system; the registry as Wine's prefix holds it,
// values set there turning the checks; the crash box turned off for this user;
// and the PC held awake through its seam while the studio's window is there.
#include "station/win32/station_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/application.h"
#include "platform/win32/form.h"
#include "platform/win32/text.h"
#include "test_support.h"
#include "watchdog.h"

namespace orvanth {
namespace {

using win32::Narrow;

constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kPoliciesSystem[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kRebootRequired[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr wchar_t kWerUser[] = L"Software\\Microsoft\\Windows\\Windows Error Reporting";

// The system as a fine studio PC answers, each step open to an error.
class FakeStation : public win32::StationCalls {
 public:
  struct Value {
    DWORD type;
    std::vector<BYTE> data;
  };
  FakeStation() {
    SetText(HKEY_LOCAL_MACHINE, kWinlogon, L"AutoAdminLogon", L"1");
    SetText(HKEY_LOCAL_MACHINE, kWinlogon, L"DefaultUserName", L"kiosk");
    SetNumber(HKEY_CURRENT_USER, kWerUser, L"DontShowUI", 1);
  }
  void SetText(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    keys[{root, path}][name] = {REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
  }
  void SetNumber(HKEY root, const std::wstring& path, const std::wstring& name, DWORD n) {
    const auto* bytes = reinterpret_cast<const BYTE*>(&n);
    keys[{root, path}][name] = {REG_DWORD, std::vector<BYTE>(bytes, bytes + 4)};
  }

  LSTATUS OpenKey(HKEY root, const wchar_t* path, win32::UniqueKey& key) override {
    if (open_error.first == path) return open_error.second;
    const auto found = keys.find({root, path});
    if (found == keys.end()) return ERROR_FILE_NOT_FOUND;
    opened.push_back(&found->second);
    // A handle the fake knows by its index; closed by the key's owner, which
    // Wine's RegCloseKey takes without harm for a made-up one.
    key.reset(reinterpret_cast<HKEY>(opened.size()));
    return ERROR_SUCCESS;
  }
  LSTATUS QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes) override {
    if (query_error.first == name && query_error_times > 0) {
      --query_error_times;
      return query_error.second;
    }
    const auto& values = *opened.at(reinterpret_cast<std::size_t>(key) - 1);
    const auto found = values.find(name);
    if (found == values.end()) return ERROR_FILE_NOT_FOUND;
    *type = found->second.type;
    const DWORD size = static_cast<DWORD>(found->second.data.size());
    if (data) {
      if (*bytes < size) return ERROR_MORE_DATA;
      std::copy(found->second.data.begin(), found->second.data.end(), data);
    }
    *bytes = size;
    return ERROR_SUCCESS;
  }
  DWORD Account(std::wstring& name, std::wstring& domain) override {
    name = L"Kiosk";
    domain = L"STUDIO-PC";
    return account_error;
  }
  bool Windows8OrLater() override { return true; }
  DWORD ScreenSaver(UINT action, UINT& value) override {
    value = secure_saver_on && action != SPI_GETSCREENSAVETIMEOUT ? 1 : 0;
    return action == SPI_GETSCREENSAVESECURE ? screen_error : ERROR_SUCCESS;
  }
  DWORD ActiveScheme(GUID& scheme) override {
    scheme = GUID{};
    return scheme_error;
  }
  DWORD AcValue(const GUID&, const GUID&, const GUID&, DWORD& value) override {
    value = 0;
    return ac_error;
  }
  bool RunsAtSignIn() override { return true; }
  DWORD VolumeOf(const std::wstring& path, std::wstring& root) override {
    root = path.substr(0, 3);
    return volume_error;
  }
  DWORD FreeBytes(const std::wstring&, ULONGLONG& free) override {
    free = 50ull << 30;
    return free_error;
  }

  std::map<std::pair<HKEY, std::wstring>, std::map<std::wstring, Value>> keys;
  std::vector<std::map<std::wstring, Value>*> opened;
  std::pair<std::wstring, LSTATUS> open_error{L"", ERROR_SUCCESS};
  std::pair<std::wstring, LSTATUS> query_error{L"", ERROR_SUCCESS};
  int query_error_times = 1000;
  DWORD account_error = ERROR_SUCCESS;
  DWORD screen_error = ERROR_SUCCESS;
  bool secure_saver_on = false;  // a screen saver on, asking for the password
  DWORD scheme_error = ERROR_SUCCESS;
  DWORD ac_error = ERROR_SUCCESS;
  DWORD volume_error = ERROR_SUCCESS;
  DWORD free_error = ERROR_SUCCESS;
};

const win32::StationPlaces kPlaces{"D:\\Orvanth\\Studio.exe", "C:\\RestartOrvanth\\RestartOrvanth.ini",
                                   "RestartOrvanth", false};

// Each step refused with an error Windows documents for it: the check it
// feeds cannot be read and names the system's reason; the others stand.
TEST(StationSystem, EachStepRefusedAsWindowsDocuments) {
  {
    FakeStation fine;
    const StationResults results = CheckStation(ReadStation(fine, kPlaces));
    for (const CheckResult& r : results) EXPECT_EQ(r.mark, Mark::kFine) << StateLine(r);
    // Both drives asked, each once.
    EXPECT_NE(results[CheckIndex(Check::kDiskSpace)].read.find("D:\\ (studio): 50.0 GB free, GetDiskFreeSpaceExW C:\\"),
              std::string::npos);
  }
  struct Case {
    const char* step;
    void (*fail)(FakeStation&);
    DWORD error;
    Check check;
    Mark mark;
    // Another check that reads the same key, and cannot be read either.
    std::optional<Check> also = std::nullopt;
  };
  const Case cases[] = {
      {"RegOpenKeyExW Winlogon", [](FakeStation& f) { f.open_error = {kWinlogon, ERROR_ACCESS_DENIED}; },
       ERROR_ACCESS_DENIED, Check::kSignIn, Mark::kUnknown, Check::kNotice},
      {"RegQueryValueExW AutoAdminLogon", [](FakeStation& f) { f.query_error = {L"AutoAdminLogon", ERROR_ACCESS_DENIED}; },
       ERROR_ACCESS_DENIED, Check::kSignIn, Mark::kUnknown},
      {"LookupAccountSidW", [](FakeStation& f) { f.account_error = ERROR_NONE_MAPPED; }, ERROR_NONE_MAPPED,
       Check::kSignIn, Mark::kUnknown},
      {"RegOpenKeyExW Policies\\System", [](FakeStation& f) { f.open_error = {kPoliciesSystem, ERROR_ACCESS_DENIED}; },
       ERROR_ACCESS_DENIED, Check::kNotice, Mark::kUnknown, Check::kScreenLock},
      {"RegOpenKeyExW RebootRequired", [](FakeStation& f) { f.open_error = {kRebootRequired, ERROR_ACCESS_DENIED}; },
       ERROR_ACCESS_DENIED, Check::kRestartPending, Mark::kUnknown},
      {"RegQueryValueExW DontShowUI", [](FakeStation& f) { f.query_error = {L"DontShowUI", ERROR_ACCESS_DENIED}; },
       ERROR_ACCESS_DENIED, Check::kCrashBox, Mark::kUnknown},
      {"powrprof.dll missing", [](FakeStation& f) { f.scheme_error = ERROR_MOD_NOT_FOUND; }, ERROR_MOD_NOT_FOUND,
       Check::kSleep, Mark::kUnknown},
      {"PowerGetActiveScheme missing", [](FakeStation& f) { f.scheme_error = ERROR_PROC_NOT_FOUND; },
       ERROR_PROC_NOT_FOUND, Check::kSleep, Mark::kUnknown},
      {"PowerGetActiveScheme refused", [](FakeStation& f) { f.scheme_error = ERROR_ACCESS_DENIED; },
       ERROR_ACCESS_DENIED, Check::kSleep, Mark::kUnknown},
      {"PowerReadACValueIndex", [](FakeStation& f) { f.ac_error = ERROR_FILE_NOT_FOUND; }, ERROR_FILE_NOT_FOUND,
       Check::kSleep, Mark::kUnknown},
      {"SystemParametersInfoW", [](FakeStation& f) { f.screen_error = ERROR_INVALID_PARAMETER; },
       ERROR_INVALID_PARAMETER, Check::kScreenLock, Mark::kUnknown},
      // A secure screen saver locks only with one chosen: which cannot be read.
      {"RegQueryValueExW SCRNSAVE.EXE", [](FakeStation& f) {
         f.secure_saver_on = true;
         f.SetText(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"SCRNSAVE.EXE", L"C:\\Windows\\system32\\Mystify.scr");
         f.query_error = {L"SCRNSAVE.EXE", ERROR_ACCESS_DENIED};
       },
       ERROR_ACCESS_DENIED, Check::kScreenLock, Mark::kUnknown},
      {"RegOpenKeyExW Control Panel\\Desktop", [](FakeStation& f) {
         f.secure_saver_on = true;
         f.open_error = {L"Control Panel\\Desktop", ERROR_ACCESS_DENIED};
       },
       ERROR_ACCESS_DENIED, Check::kScreenLock, Mark::kUnknown},
      {"GetVolumePathNameW", [](FakeStation& f) { f.volume_error = ERROR_INVALID_NAME; }, ERROR_INVALID_NAME,
       Check::kDiskSpace, Mark::kUnknown},
      {"GetDiskFreeSpaceExW", [](FakeStation& f) { f.free_error = ERROR_NOT_READY; }, ERROR_NOT_READY,
       Check::kDiskSpace, Mark::kUnknown},
      // A value that grows between its size and its read is read again.
      {"RegQueryValueExW grown once", [](FakeStation& f) {
         f.query_error = {L"AutoAdminLogon", ERROR_MORE_DATA};
         f.query_error_times = 1;
       },
       ERROR_SUCCESS, Check::kSignIn, Mark::kFine},
      // A key or value that is not there is no failure.
      {"Winlogon absent", [](FakeStation& f) { f.open_error = {kWinlogon, ERROR_FILE_NOT_FOUND}; }, ERROR_SUCCESS,
       Check::kSignIn, Mark::kRisk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    FakeStation station;
    c.fail(station);
    const StationResults results = CheckStation(ReadStation(station, kPlaces));
    for (const CheckResult& r : results) {
      if (r.check != c.check && r.check != c.also) {
        EXPECT_EQ(r.mark, Mark::kFine) << StateLine(r);
        continue;
      }
      EXPECT_EQ(r.mark, c.mark) << StateLine(r);
      if (c.error != ERROR_SUCCESS) {
        EXPECT_NE(r.note.find(win32::ErrorText(c.error)), std::string::npos) << r.note;
      }
    }
  }
}

// The registry as Wine's prefix holds it, through the system's calls: values
// set there turn the checks of sign-in, the notice, a restart waiting and the
// crash box to a risk and back. Prints each round's lines and what a round costs.
TEST(StationSystem, ValuesSetInTheRegistryTurnTheChecks) {
  std::wstring user(256, L'\0');
  DWORD size = 256;
  ASSERT_TRUE(::GetUserNameW(user.data(), &size));
  user.resize(size - 1);
  testing::PrefixValue auto_logon(HKEY_LOCAL_MACHINE, kWinlogon, L"AutoAdminLogon");
  testing::PrefixValue default_user(HKEY_LOCAL_MACHINE, kWinlogon, L"DefaultUserName");
  testing::PrefixValue default_domain(HKEY_LOCAL_MACHINE, kWinlogon, L"DefaultDomainName");
  testing::PrefixValue caption(HKEY_LOCAL_MACHINE, kPoliciesSystem, L"LegalNoticeCaption");
  testing::PrefixKey reboot(HKEY_LOCAL_MACHINE, kRebootRequired);
  testing::PrefixValue dont_show(HKEY_CURRENT_USER, kWerUser, L"DontShowUI");
  win32::SystemStationCalls calls(L"RestartOrvanth.StationTest", L"\"C:\\none.exe\"");
  const std::string exe = Narrow(testing::BinDir().wstring()) + "\\win32_tests.exe";
  const win32::StationPlaces places{exe, exe, "RestartOrvanth.StationTest", false};
  auto round = [&](const char* title) {
    const StationResults results = CheckStation(ReadStation(calls, places));
    std::printf("%s:\n", title);
    for (const std::string& line : StateLines(results)) std::printf("  %s\n", line.c_str());
    return results;
  };
  auto mark = [](const StationResults& r, Check c) { return r[CheckIndex(c)].mark; };

  auto_logon.Remove();
  caption.Text(L"Authorized use only");
  reboot.Make();
  dont_show.Remove();
  const StationResults risky = round("Risks set in the prefix");
  EXPECT_EQ(mark(risky, Check::kSignIn), Mark::kRisk);
  EXPECT_EQ(mark(risky, Check::kNotice), Mark::kRisk);
  EXPECT_EQ(mark(risky, Check::kRestartPending), Mark::kRisk);
  EXPECT_EQ(mark(risky, Check::kCrashBox), Mark::kRisk);
  EXPECT_EQ(mark(risky, Check::kStartAtSignIn), Mark::kRisk);
  EXPECT_NE(risky[CheckIndex(Check::kNotice)].read.find("LegalNoticeCaption='Authorized use only'"),
            std::string::npos);

  auto_logon.Text(L"1");
  default_user.Text(user);
  default_domain.Remove();
  caption.Remove();
  reboot.Remove();
  dont_show.Number(1);
  const StationResults fine = round("The same, mended");
  EXPECT_EQ(mark(fine, Check::kSignIn), Mark::kFine) << fine[0].read;
  EXPECT_EQ(mark(fine, Check::kNotice), Mark::kFine);
  EXPECT_EQ(mark(fine, Check::kRestartPending), Mark::kFine);
  EXPECT_EQ(mark(fine, Check::kCrashBox), Mark::kFine);

  default_user.Text(L"someone-else");
  EXPECT_EQ(mark(round("Another user signed in"), Check::kSignIn), Mark::kRisk);

  // What one round costs on the window's thread: printed, not asserted.
  constexpr int kRounds = 20;
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) CheckStation(ReadStation(calls, places));
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count();
  std::printf("One round of the station's checks: %lld us (the mean of %d)\n", static_cast<long long>(us / kRounds),
              kRounds);
}

TEST(StationSystem, TheCrashBoxIsTurnedOffForThisUser) {
  testing::PrefixValue dont_show(HKEY_CURRENT_USER, kWerUser, L"DontShowUI");
  dont_show.Remove();
  ASSERT_EQ(win32::TurnOffCrashBox(), ERROR_SUCCESS);
  EXPECT_EQ(dont_show.NumberNow(), std::optional<DWORD>(1));
}

// The execution state as the seam sets it.
std::vector<EXECUTION_STATE> g_states;
EXECUTION_STATE WINAPI RecordState(EXECUTION_STATE state) {
  g_states.push_back(state);
  return ::SetThreadExecutionState(state);
}

// KeepAwake on the watchdog of a window of the test's own: held when the
// studio's window is there at the tick, let go when it is gone, and when the
// watchdog shuts.
TEST(StationSystem, KeepAwakeHoldsThePcWhileTheStudiosWindowIsThere) {
  testing::KillAllTargets();
  g_states.clear();
  testing::ScratchDir scratch;
  LocalClock clock;
  LogFile file((scratch.path() / L"RestartOrvanth.log").wstring(), clock);
  win32::TApplication application;
  win32::TForm form(application, L"KeepAwakeTestForm", L"Keep awake test", 0, 0, 200, 90);
  win32::SystemAwakeCalls awake(RecordState);
  Watchdog watchdog(application, file, &awake);
  Moment next_restart = 0;
  watchdog.Open(form, [] { return std::string(); }, next_restart);
  auto tick = [&] {
    watchdog.Keeper().CheckConditions();
    return watchdog.WindowThere();
  };
  constexpr EXECUTION_STATE kHold = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;

  EXPECT_FALSE(tick());
  watchdog.SetKeepAwake(true);
  EXPECT_TRUE(g_states.empty()) << "no studio, nothing held";
  {
    testing::Process studio(testing::StandInExe(), L"", scratch.path());
    ASSERT_TRUE(testing::WaitForStudioWindowOf(studio.pid()));
    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    EXPECT_EQ(g_states, (std::vector<EXECUTION_STATE>{kHold}));
    // The system took it: its answer to the next call is the state held.
    EXPECT_EQ(::SetThreadExecutionState(kHold), kHold);
    studio.Kill();
  }
  ASSERT_TRUE(testing::WaitUntil([&] { return !tick(); }));
  EXPECT_EQ(g_states, (std::vector<EXECUTION_STATE>{kHold, ES_CONTINUOUS}));

  testing::Process again(testing::StandInExe(), L"", scratch.path());
  ASSERT_TRUE(testing::WaitForStudioWindowOf(again.pid()));
  EXPECT_TRUE(tick());
  watchdog.Shut();
  EXPECT_EQ(g_states, (std::vector<EXECUTION_STATE>{kHold, ES_CONTINUOUS, kHold, ES_CONTINUOUS}));
  again.Kill();
  testing::KillAllTargets();
  watchdog.Close(0);
}

}  // namespace
}  // namespace orvanth
