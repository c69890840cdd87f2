// The station in the whole program under Wine: values set in the prefix's
// registry shown in the state box as risks and told once at a round (here every
// 2 s, ORVANTH_STATION_SECONDS), mended while the program runs and told fine at
// the next; the crash box turned off from the system menu once the box that
// asks is answered Yes; and KeepAwake from its item.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program_fixture.h"
#include "system_menu.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
using testing::LogOf;
using testing::Program;

constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr wchar_t kPoliciesSystem[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
// A key, not a value: the test makes and removes the key itself to set and mend the risk of check
// 4.
constexpr wchar_t kRebootRequired[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr wchar_t kWerUser[] = L"Software\\Microsoft\\Windows\\Windows Error Reporting";

// The search goes on one character past each match, so overlapping matches count too: "aa" is in
// "aaa" twice.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The rounds every 2 s for the program started while it is set.
class StationPeriod {
 public:
  // Set in the test's own environment, which a child process copies when it starts. The object
  // must therefore exist before Start() is called; setting it later would not reach the program.
  StationPeriod() { ::SetEnvironmentVariableW(L"ORVANTH_STATION_SECONDS", L"2"); }
  ~StationPeriod() { ::SetEnvironmentVariableW(L"ORVANTH_STATION_SECONDS", nullptr); }
};

// Starts from the PC that Program's SetUpPc has set up, and lets a test spoil single values of it.
// These members are built after the base's and destroyed before them, so the changes are undone in
// reverse order: first to what SetUpPc had set, then to what was there before the test.
class Station : public Program {
 protected:
  // The state box's text, the box closed again.
  std::string StateBoxText(HWND window) {
    ::PostMessageW(window, WM_SYSCOMMAND, kStateCommand, 0);
    // The command is posted, so the test is free to find the box and close it while the program
    // shows it. ErrorBox takes any visible dialog of the program, so no other may be open.
    const HWND box = ErrorBox();
    if (!box) return {};
    const std::string text = ErrorText(box);
    // Waits until the box is gone, or the next ErrorBox could find this one again.
    Dismiss(box);
    return text;
  }
  // Searches the whole log each time, so a line written before the call counts as well. With
  // StationPeriod, 10 s leaves room for about five rounds.
  bool Logged(const std::string& line) {
    return testing::WaitUntil([&] { return LogOf(scratch_.path()).find(line) != std::string::npos; }, 10s);
  }

  testing::PrefixValue auto_logon_{HKEY_LOCAL_MACHINE, kWinlogon, L"AutoAdminLogon"};
  testing::PrefixValue default_user_{HKEY_LOCAL_MACHINE, kWinlogon, L"DefaultUserName"};
  testing::PrefixValue default_domain_{HKEY_LOCAL_MACHINE, kWinlogon, L"DefaultDomainName"};
  testing::PrefixValue caption_{HKEY_LOCAL_MACHINE, kPoliciesSystem, L"LegalNoticeCaption"};
  testing::PrefixKey reboot_{HKEY_LOCAL_MACHINE, kRebootRequired};
  testing::PrefixValue dont_show_{HKEY_CURRENT_USER, kWerUser, L"DontShowUI"};
};

TEST_F(Station, RisksAreShownAndToldOnceAndWhatIsMendedIsToldAtTheNextRound) {
  auto_logon_.Remove();
  caption_.Text(L"Authorized use only");
  reboot_.Make();
  dont_show_.Remove();
  StationPeriod period;
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  const HWND window = Window();
  // An assertion, because the mending below must come after a round that has told the risks:
  // without one there is nothing to be fine again.
  ASSERT_TRUE(Logged("PC check 5, Windows' crash box: at risk: DontShowUI not set"));
  for (const char* risk : {"PC check 1, sign-in after a restart: at risk: AutoAdminLogon not set",
                           "PC check 2, a sign-in notice: at risk: LegalNoticeCaption='Authorized use only'",
                           "PC check 4, Windows waiting to restart: at risk: "}) {
    EXPECT_TRUE(Logged(risk)) << risk;
  }

  const std::string risky = StateBoxText(window);
  std::printf("The state box with risks:\n%s\n", risky.c_str());
  // The lines below are searched from this heading on, so the same words further up in the box
  // cannot satisfy them.
  const std::size_t section = risky.find("\n\nКомпьютер:\n");
  ASSERT_NE(section, std::string::npos) << risky;
  for (const char* line : {"✗ Вход после перезапуска: AutoAdminLogon not set", "✗ Уведомление при входе: ",
                           "✗ Windows ждёт перезагрузки: ", "✗ Окно сбоя Windows: DontShowUI not set"}) {
    EXPECT_NE(risky.find(line, section), std::string::npos) << line;
  }
  // The risks first.
  const std::size_t last_risk = risky.rfind("\n✗ ");
  // A mark that is missing gives npos, the largest value, so min takes the other one: 400 and npos
  // give 400. If no risk were found, last_risk would itself be npos and the comparison would fail.
  const std::size_t first_other = std::min(risky.find("\n✓ ", section), risky.find("\n? ", section));
  EXPECT_LT(last_risk, first_other);

  // Mended while the program runs: told fine at the next round, once.
  std::wstring user(256, L'\0');
  DWORD size = 256;
  ASSERT_TRUE(::GetUserNameW(user.data(), &size));
  // The size returned includes the terminator: for "root" it is 5, and the name is cut to 4
  // characters.
  user.resize(size - 1);
  auto_logon_.Text(L"1");
  default_user_.Text(user);
  default_domain_.Remove();
  caption_.Remove();
  reboot_.Remove();
  dont_show_.Number(1);
  for (const char* fine : {"PC check 1, sign-in after a restart: fine again: AutoAdminLogon=1",
                           "PC check 2, a sign-in notice: fine again: ", "PC check 4, Windows waiting to restart: fine again: ",
                           "PC check 5, Windows' crash box: fine again: DontShowUI=1"}) {
    EXPECT_TRUE(Logged(fine)) << fine;
  }
  testing::Pump(4500ms);  // two more rounds at least
  const std::string log = LogOf(scratch_.path());
  // A check that told its state at every round would by now have at least three such lines, not
  // one.
  EXPECT_EQ(Count(log, "PC check 5, Windows' crash box: at risk"), 1u) << log;
  EXPECT_EQ(Count(log, "PC check 5, Windows' crash box: fine again"), 1u) << log;
  EXPECT_EQ(Count(log, "PC check 2, a sign-in notice: fine again"), 1u) << log;

  const std::string mended = StateBoxText(window);
  std::printf("The state box mended:\n%s\n", mended.c_str());
  for (const char* line : {"✓ Вход после перезапуска: AutoAdminLogon=1", "✓ Уведомление при входе: ",
                           "✓ Windows ждёт перезагрузки: ", "✓ Окно сбоя Windows: DontShowUI=1"}) {
    EXPECT_NE(mended.find(line), std::string::npos) << line;
  }
}

// Only the crash box is put at risk here, and the rounds keep the program's own period, as no
// StationPeriod is set. The same command is given twice, answered No and then Yes, so that the
// answer alone makes the difference.
TEST_F(Station, TheCrashBoxIsTurnedOffOnlyOnceTheUserSaysYesAndKeepAwakeIsAnItem) {
  dont_show_.Remove();
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  const HWND window = Window();
  ASSERT_TRUE(Logged("PC check 5, Windows' crash box: at risk"));

  // The box says what changes; No changes nothing.
  ::PostMessageW(window, WM_SYSCOMMAND, kNoCrashBoxCommand, 0);
  HWND box = ErrorBox();
  ASSERT_TRUE(box);
  EXPECT_NE(ErrorText(box).find("DontShowUI=1 в HKCU\\Software\\Microsoft\\Windows\\Windows Error Reporting"),
            std::string::npos)
      << ErrorText(box);
  ::PostMessageW(box, WM_COMMAND, IDNO, 0);
  // The first box must be gone before the command is given again, or ErrorBox could return it
  // instead of the new one.
  ASSERT_TRUE(testing::WaitUntil([&] { return !::IsWindow(box); }));
  // That nothing is written cannot be waited for, so a wrong write gets 300 ms to show itself.
  testing::Pump(300ms);
  // No value at all, as Remove left it: a 0 written by the program would fail here too.
  EXPECT_EQ(dont_show_.NumberNow(), std::nullopt);

  ::PostMessageW(window, WM_SYSCOMMAND, kNoCrashBoxCommand, 0);
  box = ErrorBox();
  ASSERT_TRUE(box);
  ::PostMessageW(box, WM_COMMAND, IDYES, 0);
  // The answer is posted and returns at once, so the registry is polled until the value appears.
  ASSERT_TRUE(testing::WaitUntil([&] { return dont_show_.NumberNow() == std::optional<DWORD>(1); }));
  EXPECT_TRUE(Logged("Windows' crash box turned off for this user: DontShowUI=1 in HKCU\\Software"));
  EXPECT_TRUE(Logged("PC check 5, Windows' crash box: fine again: DontShowUI=1"));

  // KeepAwake: written at once, and check 6 says why it is fine.
  ::SendMessageW(window, WM_SYSCOMMAND, kKeepAwakeCommand, 0);
  // The command was sent, not posted, so it has been handled by now and the file can be read
  // without waiting. WriteSettings put no KeepAwake line there: the 1 comes from the command.
  EXPECT_NE(Settings().find("KeepAwake=1"), std::string::npos) << Settings();
  EXPECT_TRUE(Logged("The PC is kept awake while the studio's window is there, from now on"));
  const std::string text = StateBoxText(window);
  EXPECT_NE(text.find("✓ Сон и отключение дисплея от сети: "), std::string::npos) << text;
  EXPECT_NE(text.find("kept awake by the watchdog"), std::string::npos) << text;
  ::SendMessageW(window, WM_SYSCOMMAND, kKeepAwakeCommand, 0);
  // The same command switches back, and the setting is written as 0.
  EXPECT_NE(Settings().find("KeepAwake=0"), std::string::npos) << Settings();
}

}  // namespace
}  // namespace orvanth
