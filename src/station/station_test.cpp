// The station's checks, each a table of what the system may answer, and the
// rounds: each change told once, whatever the rounds between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "station/station_checks.h"
#include "station/station_round.h"
#include "tell/event_report.h"
#include "tell/log_fake.h"
#include "tell/state_text.h"

namespace orvanth {
namespace {

ValueRead Text(std::string text) { return {ValueRead::State::kText, std::move(text), 0, {}}; }
ValueRead Number(std::uint64_t n) { return {ValueRead::State::kNumber, {}, n, {}}; }
ValueRead Failed(std::string why) { return {ValueRead::State::kFailed, {}, 0, std::move(why)}; }
// A default ValueRead is what a value that is not there reads as; a row uses it to tell "not set"
// from a read that was refused.
const ValueRead kAbsent{};
const ValueRead kBinary{ValueRead::State::kOtherType, {}, 0, {}};
FigureRead Figure(std::uint64_t n) { return {n, {}}; }
FigureRead NoFigure(std::string why) { return {std::nullopt, std::move(why)}; }

// Runs each row through CheckSignIn and then StateLine, so both the mark and the words shown are
// pinned. Fine needs automatic sign-in set to the string 1, a stored user that matches the running
// account, and a domain that matches or is not set; a failed read is unknown, not a risk.
TEST(StationChecks, SignInIsFineOnlyForThisUserSignedInAutomatically) {
  struct Case {
    const char* name;
    ValueRead auto_logon, user, domain;
    std::optional<std::string> account;
    std::string account_domain;
    Mark mark;
    const char* shows;  // in the line
  };
  // The number 1 prints the same AutoAdminLogon=1 as the string in the first row, yet is a risk:
  // the stored type decides, not the printed digits. An absent domain is accepted, while CORP
  // against PC is a risk even though the user name matches.
  const Case cases[] = {
      {"on, this user", Text("1"), Text("Kiosk"), Text("STUDIO-PC"), "kiosk", "studio-pc", Mark::kFine,
       "AutoAdminLogon=1, DefaultUserName=Kiosk, DefaultDomainName=STUDIO-PC"},
      {"a Cyrillic name in another case", Text("1"), Text("Оператор"), kAbsent, "оператор", "PC", Mark::kFine, ""},
      {"off", Text("0"), Text("kiosk"), kAbsent, "kiosk", "PC", Mark::kRisk, "AutoAdminLogon=0"},
      {"absent", kAbsent, kAbsent, kAbsent, "kiosk", "PC", Mark::kRisk, "AutoAdminLogon not set"},
      {"a number, not the string Windows reads", Number(1), Text("kiosk"), kAbsent, "kiosk", "PC", Mark::kRisk,
       "AutoAdminLogon=1"},
      {"of another type", kBinary, Text("kiosk"), kAbsent, "kiosk", "PC", Mark::kRisk, "REG_SZ"},
      {"another user", Text("1"), Text("admin"), kAbsent, "kiosk", "PC", Mark::kRisk, "runs as PC\\kiosk"},
      {"another domain", Text("1"), Text("kiosk"), Text("CORP"), "kiosk", "PC", Mark::kRisk, "runs as PC\\kiosk"},
      {"no user to sign in", Text("1"), kAbsent, kAbsent, "kiosk", "PC", Mark::kRisk, "DefaultUserName not set"},
      {"unreadable", Failed("Access is denied."), kAbsent, kAbsent, "kiosk", "PC", Mark::kUnknown,
       "Access is denied."},
      {"this user unknown", Text("1"), Text("kiosk"), kAbsent, std::nullopt, "", Mark::kUnknown, "No mapping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInReadings r{c.auto_logon, c.user, c.domain, c.account, c.account_domain, "No mapping."};
    const CheckResult result = CheckSignIn(r);
    EXPECT_EQ(result.mark, c.mark);
    const std::string line = StateLine(result);
    EXPECT_NE(line.find(kWinlogonKey), std::string::npos) << line;
    EXPECT_NE(line.find(c.shows), std::string::npos) << line;
  }
}

// A notice counts wherever it stands, and one that is set outweighs a read that failed: with Stop
// in one value and a refusal in another the mark is a risk, while the same refusal with nothing
// set is unknown, since the refused value could hold a notice.
TEST(StationChecks, ANoticeInEitherKeyWaitsForAClick) {
  struct Case {
    const char* name;
    NoticeReadings r;
    Mark mark;
    const char* shows;
  };
  // Empty strings and a value of another type count as no notice, but three spaces count as one.
  // In each row's readings the Winlogon pair comes before the policy pair, caption first.
  const Case cases[] = {
      {"none", {}, Mark::kFine, "LegalNoticeCaption, LegalNoticeText empty"},
      {"empty strings", {Text(""), Text(""), Text(""), Text("")}, Mark::kFine, "empty"},
      {"a caption under Winlogon", {Text("Внимание"), kAbsent, kAbsent, kAbsent}, Mark::kRisk,
       "LegalNoticeCaption='Внимание'"},
      {"a text under the policy", {kAbsent, kAbsent, kAbsent, Text("Authorized use only")}, Mark::kRisk,
       "Policies\\System"},
      {"spaces only", {kAbsent, Text("   "), kAbsent, kAbsent}, Mark::kRisk, "пробелов"},
      {"of another type", {kBinary, kAbsent, kAbsent, kAbsent}, Mark::kFine, "empty"},
      {"one unreadable", {kAbsent, kAbsent, Failed("Access is denied."), kAbsent}, Mark::kUnknown, "Access is denied."},
      {"set beside one unreadable", {Text("Stop"), kAbsent, Failed("Access is denied."), kAbsent}, Mark::kRisk, "Stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = CheckNotice(c.r);
    EXPECT_EQ(result.mark, c.mark);
    EXPECT_NE(StateLine(result).find(c.shows), std::string::npos) << StateLine(result);
  }
}

TEST(StationChecks, StartAtSignInAndARestartWaiting) {
  EXPECT_EQ(CheckStart({true, "RestartOrvanth"}).mark, Mark::kFine);
  const CheckResult off = CheckStart({false, "RestartOrvanth"});
  EXPECT_EQ(off.mark, Mark::kRisk);
  EXPECT_NE(StateLine(off).find("RestartOrvanth (HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run)"),
            std::string::npos);

  const KeyRead present{KeyRead::State::kPresent, {}};
  const KeyRead absent{};
  const KeyRead refused{KeyRead::State::kFailed, "Access is denied."};
  struct Case {
    KeyRead required, pending;
    Mark mark;
  };
  // Either key present is enough for a risk, even beside one that was refused; a refusal with the
  // other key absent is unknown, because the refused key might be there.
  const Case cases[] = {
      {absent, absent, Mark::kFine},      {present, absent, Mark::kRisk},    {absent, present, Mark::kRisk},
      {refused, absent, Mark::kUnknown},  {refused, present, Mark::kRisk},
  };
  for (const Case& c : cases) {
    // The active hours are the same in all five rows and must not sway the mark: they are there to
    // be shown, one as 8 and one as not set.
    const CheckResult result = CheckRestartPending({c.required, c.pending, Number(8), kAbsent});
    EXPECT_EQ(result.mark, c.mark) << result.read;
    // The active hours are shown with it.
    EXPECT_NE(result.read.find("ActiveHoursStart=8, ActiveHoursEnd not set"), std::string::npos) << result.read;
  }
}

// A policy outranks the own values, and the machine's policy outranks the user's; without a
// policy, a 1 in either own value is enough. Each row gives user, machine, user's policy,
// machine's policy.
TEST(StationChecks, TheCrashBoxIsOffByAPolicyOrEitherOwnValue) {
  struct Case {
    const char* name;
    CrashBoxReadings r;
    Mark mark;
  };
  // In the row with a policy of 0, the user's own 1 would be fine, but the policy wins and the
  // mark is a risk. A refused read is unknown only while no other value settles the matter; beside
  // the machine's 1 the result is fine.
  const Case cases[] = {
      {"none", {}, Mark::kRisk},
      {"the user's own", {Number(1), kAbsent, kAbsent, kAbsent}, Mark::kFine},
      {"the machine's", {kAbsent, Number(1), kAbsent, kAbsent}, Mark::kFine},
      {"zero", {Number(0), Number(0), kAbsent, kAbsent}, Mark::kRisk},
      {"a string, which Windows does not read", {Text("1"), kAbsent, kAbsent, kAbsent}, Mark::kRisk},
      {"a policy of 0 over the user's 1", {Number(1), kAbsent, kAbsent, Number(0)}, Mark::kRisk},
      {"the user's policy", {kAbsent, kAbsent, Number(1), kAbsent}, Mark::kFine},
      {"the machine's policy over the user's", {kAbsent, kAbsent, Number(0), Number(1)}, Mark::kFine},
      {"unreadable, none set", {Failed("Access is denied."), kAbsent, kAbsent, kAbsent}, Mark::kUnknown},
      {"unreadable beside one set", {Failed("Access is denied."), Number(1), kAbsent, kAbsent}, Mark::kFine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = CheckCrashBox(c.r);
    EXPECT_EQ(result.mark, c.mark);
    EXPECT_NE(result.read.find("DontShowUI"), std::string::npos);
    EXPECT_NE(result.read.find(kWerUserKey), std::string::npos);
  }
}

// The figures are seconds, with 0 for never: 1800 is 30 minutes. Being kept awake outweighs the
// rest, both timeouts of 1800 and 600 and a scheme that could not be read.
TEST(StationChecks, SleepIsFineAtNeverOrWhileTheWatchdogKeepsThePcAwake) {
  struct Case {
    const char* name;
    PowerReadings r;
    Mark mark;
    const char* shows;
  };
  // With a scheme failure the three figures are left empty, as ReadPower leaves them, and the
  // scheme's own message must appear. With a readable scheme one refused figure is enough for
  // unknown, although the other two say never.
  const Case cases[] = {
      {"all never", {"", Figure(0), Figure(0), Figure(0), false}, Mark::kFine, "STANDBYIDLE=never"},
      {"sleep after 30 min", {"", Figure(1800), Figure(0), Figure(0), false}, Mark::kRisk, "STANDBYIDLE=1800 s"},
      {"display off", {"", Figure(0), Figure(0), Figure(600), false}, Mark::kRisk, "VIDEOIDLE=600 s"},
      {"kept awake", {"", Figure(1800), Figure(0), Figure(600), true}, Mark::kFine, "kept awake by the watchdog"},
      {"a scheme that cannot be read", {"The service is not available.", {}, {}, {}, false}, Mark::kUnknown,
       "The service is not available."},
      {"kept awake without a scheme", {"The service is not available.", {}, {}, {}, true}, Mark::kFine,
       "kept awake"},
      {"one value unreadable", {"", Figure(0), NoFigure("Not supported."), Figure(0), false}, Mark::kUnknown,
       "HIBERNATEIDLE unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = CheckSleep(c.r);
    EXPECT_EQ(result.mark, c.mark);
    EXPECT_NE(StateLine(result).find(c.shows), std::string::npos) << StateLine(result);
  }
}

// A screen saver locks only when it is on, asks for the password, and one is
// chosen (the user's or the policy's); InactivityTimeoutSecs locks from
// Windows 8 on.
TEST(StationChecks, AScreenSaverLocksOnlyWhenSecureAndChosenOrByPolicy) {
  struct Case {
    const char* name;
    ScreenReadings r;
    Mark mark;
  };
  const ValueRead saver = Text("C:\\Windows\\system32\\Mystify.scr");
  // Each row gives active, secure, timeout, the inactivity value, the user's saver, the policy's
  // saver, and whether the inactivity lock applies. That last flag switches the inactivity value
  // off altogether: 900 is a risk with it and fine without, and a refused read is unknown with it
  // and fine without. A saver name of spaces counts as none chosen, but an unreadable one is
  // unknown once the saver is on with a password.
  const Case cases[] = {
      {"off", {Figure(0), Figure(1), Figure(600), kAbsent, saver, kAbsent, true}, Mark::kFine},
      {"on, no password", {Figure(1), Figure(0), Figure(600), kAbsent, saver, kAbsent, true}, Mark::kFine},
      {"on with a password", {Figure(1), Figure(1), Figure(600), kAbsent, saver, kAbsent, true}, Mark::kRisk},
      {"on with a password, chosen by policy", {Figure(1), Figure(1), Figure(600), kAbsent, kAbsent, saver, true},
       Mark::kRisk},
      {"a password, but (None) chosen", {Figure(1), Figure(1), Figure(600), kAbsent, kAbsent, kAbsent, true},
       Mark::kFine},
      {"a password, a name of spaces", {Figure(1), Figure(1), Figure(600), kAbsent, Text("  "), kAbsent, true},
       Mark::kFine},
      {"a password, the saver unreadable",
       {Figure(1), Figure(1), Figure(600), kAbsent, Failed("Access is denied."), kAbsent, true}, Mark::kUnknown},
      {"an inactivity lock", {Figure(0), Figure(0), Figure(0), Number(900), kAbsent, kAbsent, true}, Mark::kRisk},
      {"an inactivity lock on Windows 7", {Figure(0), Figure(0), Figure(0), Number(900), kAbsent, kAbsent, false},
       Mark::kFine},
      {"an inactivity lock of 0", {Figure(0), Figure(0), Figure(0), Number(0), kAbsent, kAbsent, true}, Mark::kFine},
      {"unreadable", {NoFigure("Invalid parameter."), Figure(0), Figure(0), kAbsent, kAbsent, kAbsent, true},
       Mark::kUnknown},
      {"the policy unreadable", {Figure(0), Figure(0), Figure(0), Failed("Access is denied."), kAbsent, kAbsent, true},
       Mark::kUnknown},
      {"the policy unreadable on Windows 7",
       {Figure(0), Figure(0), Figure(0), Failed("Access is denied."), kAbsent, kAbsent, false}, Mark::kFine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = CheckScreenLock(c.r);
    EXPECT_EQ(result.mark, c.mark);
    EXPECT_NE(result.read.find("SPI_GETSCREENSAVESECURE"), std::string::npos);
    EXPECT_NE(result.read.find("SCRNSAVE.EXE"), std::string::npos);
    EXPECT_NE(result.read.find("InactivityTimeoutSecs"), std::string::npos);
  }
}

// The limit is exclusive: exactly kLowDiskBytes is fine and one byte less is a risk. A risk on one
// drive outweighs a drive that cannot be asked, and an empty list is unknown rather than fine.
TEST(StationChecks, DiskSpaceUnderAGigabyteOnEitherDrive) {
  const std::uint64_t gb = kLowDiskBytes;
  struct Case {
    const char* name;
    std::vector<DiskReading> disks;
    Mark mark;
    const char* shows;
  };
  // The size is cut, not rounded, to one decimal: a byte under 1 GB is 0.99999 GB, which rounding
  // would print as 1.0 GB beside a risk; the row expects 0.9 GB.
  const Case cases[] = {
      {"both roomy", {{"studio", "D:\\", Figure(20 * gb)}, {"settings", "C:\\", Figure(5 * gb)}}, Mark::kFine,
       "D:\\ (studio): 20.0 GB free"},
      {"exactly one GB", {{"settings", "C:\\", Figure(gb)}}, Mark::kFine, "1.0 GB"},
      {"a byte short", {{"settings", "C:\\", Figure(gb - 1)}}, Mark::kRisk, "0.9 GB"},
      {"the settings' drive short", {{"studio", "D:\\", Figure(20 * gb)}, {"settings", "C:\\", Figure(gb / 2)}},
       Mark::kRisk, "C:\\ (settings): 0.5 GB"},
      {"a drive that cannot be asked", {{"studio", "E:\\", NoFigure("The device is not ready.")}}, Mark::kUnknown,
       "E:\\: The device is not ready."},
      {"short beside one that cannot be asked",
       {{"studio", "E:\\", NoFigure("The device is not ready.")}, {"settings", "C:\\", Figure(0)}}, Mark::kRisk,
       "0.0 GB"},
      {"none", {}, Mark::kUnknown, "no drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckResult result = CheckDiskSpace(c.disks);
    EXPECT_EQ(result.mark, c.mark);
    EXPECT_NE(StateLine(result).find(c.shows), std::string::npos) << StateLine(result);
  }
}

// Case is folded beyond ASCII, so Ё and ё are one letter, but Е and Ё stay two: an account with
// the one is not taken for the other.
TEST(StationChecks, AccountNamesCompareWithoutCase) {
  EXPECT_TRUE(SameAccountName("Kiosk", "KIOSK"));
  EXPECT_TRUE(SameAccountName("Ёлка", "ёЛКА"));
  EXPECT_FALSE(SameAccountName("kiosk", "kiosk2"));
  EXPECT_FALSE(SameAccountName("Елка", "Ёлка"));
}

// The state box's section: the risks first, then what cannot be read, each
// line with its mark.
TEST(StationChecks, TheStateLinesPutTheRisksFirst) {
  // Set up for two risks (the policy's notice, the restart), one unread check (sleep) and five
  // fine ones, with fields not named here left at their defaults. The expected order is then risks
  // at 0 and 1, the unread check at 2, and fine checks from 3 to 7.
  StationReadings r;
  r.sign_in = {Text("1"), Text("kiosk"), kAbsent, "kiosk", "PC", ""};
  r.start = {true, "RestartOrvanth"};
  r.crash_box.user = Number(1);
  r.power = {"Not supported.", {}, {}, {}, false};
  r.screen = {Figure(0), Figure(0), Figure(0), kAbsent, kAbsent, kAbsent, true};
  r.disks = {{"settings", "C:\\", Figure(100 * kLowDiskBytes)}};
  r.notice.policy_caption = Text("Stop");
  r.restart.reboot_required = {KeyRead::State::kPresent, {}};
  const std::vector<std::string> lines = StateLines(CheckStation(r));
  ASSERT_EQ(lines.size(), kCheckCount);
  // rfind with position 0 can match just at the start of the string, so this reads as starts-with;
  // the mark must be the line's first character.
  EXPECT_EQ(lines[0].rfind("✗ Уведомление при входе", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("✗ Windows ждёт перезагрузки", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("? Сон и отключение дисплея от сети", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("Не прочитать: Not supported."), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("✓ Вход после перезапуска", 0), 0u) << lines[3];
  EXPECT_EQ(lines[7].rfind("✓ Свободное место на диске", 0), 0u) << lines[7];
}

// The state box ends with the PC's part once a round has run.
TEST(StationChecks, TheStateBoxEndsWithThePcsLines) {
  StudioState state;
  state.log_path = "C:\\RestartOrvanth\\RestartOrvanth.log";
  // Taken before pc_lines is set, this text is the base of the second comparison: the PC's section
  // must be added at the end, after a blank line, and change nothing above it.
  const std::string without = StateText(state);
  EXPECT_TRUE(without.ends_with("Журнал: C:\\RestartOrvanth\\RestartOrvanth.log")) << without;
  state.pc_lines = {"✗ Окно сбоя Windows: DontShowUI not set.", "✓ Свободное место на диске: 20.0 GB free."};
  EXPECT_EQ(StateText(state), without + "\n\nКомпьютер:\n✗ Окно сбоя Windows: DontShowUI not set.\n"
                                        "✓ Свободное место на диске: 20.0 GB free.");
}

// Each check's events are 2100 + its number and 1100 + it, warning and information.
TEST(StationRound, EachCheckHasItsTwoEvents) {
  for (const CheckRow& row : kCheckRows) {
    const unsigned n = static_cast<unsigned>(row.check);
    SCOPED_TRACE(n);
    // For the crash box, check 5, this gives 2105 as a warning and 1105 as information.
    EXPECT_EQ(EventReportFor(row.risk), (EventReport{2100 + n, EventType::kWarning}));
    EXPECT_EQ(EventReportFor(row.fine), (EventReport{1100 + n, EventType::kInformation}));
    // Row order is a rule of its own: AllFine fills result i from row i, while Take and the tests
    // find a check's place through CheckIndex, so both must name the same one. The loop binds a
    // reference because a copy's address would not lie in the array.
    EXPECT_EQ(CheckIndex(row.check), static_cast<std::size_t>(&row - kCheckRows.data()));
  }
}

StationResults AllFine() {
  StationResults results;
  for (std::size_t i = 0; i < kCheckCount; ++i) results[i] = {kCheckRows[i].check, Mark::kFine, "read", ""};
  return results;
}

// Rounds every 10 minutes on the fake clock: a risk at the first round is told
// at once, then nothing while it stays, a check that cannot be read between
// tells nothing, and its end is told once.
TEST(StationRound, EachChangeIsToldOnceWhateverTheRounds) {
  FakeClock clock;
  testing::KindsLog log;
  StationRound round(log);
  EXPECT_EQ(round.Last(), nullptr);

  // One set of results is carried through the steps, and a step changes one check's mark in it;
  // the crash box is thus still unread when the disk turns a risk, and must add nothing to that
  // round's events.
  StationResults results = AllFine();
  results[CheckIndex(Check::kCrashBox)] = {Check::kCrashBox, Mark::kRisk, "DontShowUI not set (HKCU)", "do"};
  struct Step {
    const char* name;
    Check check;
    Mark mark;
    std::vector<LogEvent> told;
  };
  // The crash box's told_risk_ goes true at the first step, stays true through the unread round,
  // and turns false at fine. The unread round after that finds it false, so there is neither a
  // risk to repeat nor an end to tell.
  const Step steps[] = {
      {"the start: the crash box a risk", Check::kCrashBox, Mark::kRisk, {LogEvent::kPcCrashBoxRisk}},
      {"the same", Check::kCrashBox, Mark::kRisk, {}},
      {"unreadable for a round", Check::kCrashBox, Mark::kUnknown, {}},
      {"a risk again: no second line", Check::kCrashBox, Mark::kRisk, {}},
      {"fine", Check::kCrashBox, Mark::kFine, {LogEvent::kPcCrashBoxFine}},
      {"fine again", Check::kCrashBox, Mark::kFine, {}},
      {"unreadable, then fine: never a risk", Check::kCrashBox, Mark::kUnknown, {}},
      {"the disk turns a risk", Check::kDiskSpace, Mark::kRisk, {LogEvent::kPcDiskSpaceRisk}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    results[CheckIndex(step.check)].mark = step.mark;
    log.kinds.clear();
    log.events.clear();
    round.Take(results);
    clock.Advance(kStationPeriodMs / 1000.0);
    EXPECT_EQ(log.kinds, step.told);
  }
  round.Take(results);
  // Last points into the round itself, so the next Take changes what it shows.
  ASSERT_NE(round.Last(), nullptr);
  EXPECT_EQ((*round.Last())[CheckIndex(Check::kDiskSpace)].mark, Mark::kRisk);
}

TEST(StationRound, TheLogLinesNameTheCheckAndWhatWasRead) {
  const CheckResult r{Check::kCrashBox, Mark::kRisk, "DontShowUI not set (HKCU\\...)", "что сделать"};
  EXPECT_EQ(StationLogLine(r, true), "PC check 5, Windows' crash box: at risk: DontShowUI not set (HKCU\\...)");
  EXPECT_EQ(StationLogLine(r, false), "PC check 5, Windows' crash box: fine again: DontShowUI not set (HKCU\\...)");
}

struct RecordedAwake : AwakeCalls {
  std::vector<std::string> calls;
  void Hold() override { calls.push_back("hold"); }
  void LetGo() override { calls.push_back("let go"); }
};

// Held while on and the studio's window is there, let go when either ends;
// each asked once per change, however many ticks.
TEST(KeepAwake, HoldsWhileOnAndTheWindowIsThere) {
  RecordedAwake calls;
  KeepAwake keep(calls);
  keep.WindowThere(true);
  keep.WindowThere(true);
  EXPECT_TRUE(calls.calls.empty()) << "off by default";
  // SetOn acts at once, without waiting for the next window test; the two ticks after it find
  // holding_ already true and ask nothing.
  keep.SetOn(true);
  keep.WindowThere(true);
  keep.WindowThere(true);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"hold"}));
  keep.WindowThere(false);
  keep.WindowThere(false);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"hold", "let go"}));
  keep.WindowThere(true);
  // This time the option ends the hold while the window is still there, the other way out; the
  // second call finds it released already.
  keep.SetOn(false);
  keep.SetOn(false);
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"hold", "let go", "hold", "let go"}));
  EXPECT_FALSE(keep.Holding());
}

}  // namespace
}  // namespace orvanth
