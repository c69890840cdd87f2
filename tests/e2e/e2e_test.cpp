// The whole program under Wine: a scratch copy of RestartOrvanth.exe with its
// own settings file, watching the stand-in studio program (program_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "RXSpin/spin_time.h"
#include "Unit1.h"
#include "http_test_server.h"
#include "platform/filename_rules.h"
#include "platform/moment.h"
#include "platform/time_text.h"
#include "platform/win32/clock.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"
#include "program_fixture.h"
#include "system_menu.h"
#include "tell/activity_log.h"
#include "tell/state_text.h"
#include "test_support.h"
#include "watch/win32/studio_watch.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::Answers;
using testing::LogOf;
using testing::Process;
using testing::Program;
using testing::SetImmutable;
using testing::TextOf;
using testing::TopWindowOf;
using testing::UnixPath;
using testing::WaitUntil;
using win32::Narrow;
using win32::Widen;

TEST_F(Program, FirstStartShowsTheDefaultsAndLaunchesTheStudio) {
  const fs::path default_target = L"C:\\Program Files\\Orvanth\\OrvanthStudio.exe";
  fs::create_directories(default_target.parent_path());
  fs::copy_file(testing::StandInExe(), default_target, fs::copy_options::overwrite_existing);
  Start();
  const HWND window = Window();
  EXPECT_EQ(TextOf(window), "Перезапуск Orvanth по времени");
  const auto edits = Edits(window);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].text, "\"C:\\Program Files\\Orvanth\\OrvanthStudio.exe\"");
  EXPECT_EQ(edits[1].text, "00:00:00");
  const auto target = TargetPid(5s);
  ASSERT_TRUE(target) << "the studio was not launched within about two seconds";
  EXPECT_FALSE(fs::exists(ini_)) << "the load does not create the settings file";
}

TEST_F(Program, StudioEndedFromOutsideIsStartedAgain) {
  WriteSettings(studio_path_, TimeText(0.0));
  StartStudioFirst();
  Start();
  Window();
  const auto first = TargetPid(5s);
  ASSERT_TRUE(first);
  testing::Pump(1500ms);
  testing::KillAllTargets();
  const auto second = TargetPid(5s);
  ASSERT_TRUE(second) << "not started again within about two seconds";
  EXPECT_NE(*first, *second);
  const auto starts = testing::ReadStandInLog(studio_.parent_path());
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1].cwd, studio_.parent_path().wstring()) << "launched in its own folder";
}

TEST_F(Program, RestartsTheStudioOnceAtTheRestartTime) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  const double time_of_day = EncodeTimeOfDay(now.wHour, now.wMinute, now.wSecond, 0);
  if (time_of_day > EncodeTimeOfDay(23, 59, 30, 0)) GTEST_SKIP() << "too close to midnight";
  WriteSettings(studio_path_, TimeText(time_of_day + 6.0 / 86400));
  Start();
  Window();
  const auto first = TargetPid(5s);
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*first); }, 15s)) << "no restart";
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  testing::Pump(4s);
  EXPECT_EQ(testing::FindTargetWindow() ? testing::WindowOwner(testing::FindTargetWindow()) : 0, *second)
      << "restarted more than once";
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 2u);
}

TEST_F(Program, RestartNowReplacesTheStudioAtTheNextTick) {
  WriteSettings(studio_path_, TimeText(0.0));
  StartStudioFirst();
  Start();
  const HWND window = Window();
  const auto first = TargetPid(5s);
  ASSERT_TRUE(first);
  testing::Pump(1500ms);
  ClickRestartNow(window);
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*first); }, 5s)) << "not ended at the next tick";
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
}

TEST_F(Program, CloseSavesBothKeysInTheLocalesForm) {
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  const HWND window = Window();
  EXPECT_EQ(Edits(window)[1].text, "06:30:00");
  ASSERT_TRUE(TargetPid(5s));
  ASSERT_TRUE(Closes(window));
  const std::string text = Settings();
  EXPECT_NE(text.find("Studio=" + studio_path_ + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Time=" + TimeText(EncodeTimeOfDay(6, 30, 0, 0)) + "\r\n"), std::string::npos) << text;
  EXPECT_TRUE(testing::FindTargetWindow()) << "the studio keeps running";
}

TEST_F(Program, SettingsBesideAnExecutableWithoutExtensionInADottedFolder) {
  const fs::path folder = scratch_.path() / L"v1.2";
  fs::create_directories(folder);
  exe_ = folder / L"RestartOrvanth";
  fs::copy_file(testing::BinDir() / L"RestartOrvanth.exe", exe_);
  Start();
  ASSERT_TRUE(Closes(Window()));
  EXPECT_NE(testing::ReadFileUtf8(folder / L"RestartOrvanth.ini").find("[Setting]"), std::string::npos);
  EXPECT_FALSE(fs::exists(scratch_.path() / L"v1.ini"));
}

TEST_F(Program, UnwritableSettingsKeepTheWindowOpenUntilASaveWorks) {
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  const std::string before = Settings();
  Start();
  const HWND window = Window();
  ASSERT_TRUE(SetImmutable(ini_, true));
  immutable_ = true;
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  const HWND box = ErrorBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(TextOf(box), "RestartOrvanth");
  EXPECT_EQ(ErrorText(box), "Unable to write to " + Narrow(ini_.wstring()) + ".");
  Dismiss(box);
  testing::Pump(500ms);
  EXPECT_TRUE(::IsWindow(window)) << "the window stays open";
  EXPECT_TRUE(program_->Running());
  EXPECT_EQ(Settings(), before);
  // The watchdog goes on: a studio that ends is started again.
  testing::KillAllTargets();
  EXPECT_TRUE(TargetPid(12s));
  ASSERT_TRUE(SetImmutable(ini_, false));
  immutable_ = false;
  EXPECT_TRUE(Closes(window)) << "a further close saves and ends the program";
}

TEST_F(Program, SessionEndSavesWithoutAnErrorBox) {
  testing::WriteFileUtf8(ini_, "[Setting]\r\nStudio=" + studio_path_ + "\r\n");
  Start();
  const HWND window = Window();
  auto end_session = [&] {
    EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  };
  ASSERT_TRUE(SetImmutable(ini_, true));
  immutable_ = true;
  end_session();
  EXPECT_FALSE(ErrorBox(1500ms)) << "nothing may hold the session up";
  ASSERT_TRUE(SetImmutable(ini_, false));
  immutable_ = false;
  end_session();
  EXPECT_NE(Settings().find("Time=" + TimeText(0.0) + "\r\n"), std::string::npos) << Settings();
}

// Windows ends the other programs, the studio among them, once this one has
// let the session end: from then until the end is cancelled the watchdog
// launches nothing, and when it is cancelled it goes on at once.
TEST_F(Program, NothingIsLaunchedWhileTheSessionEndsAndTheWatchdogGoesOnWhenItIsCancelled) {
  const HWND window = StartWatching(EncodeTimeOfDay(6, 30, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find("Studio window found") != std::string::npos; }, 5s));
  testing::Pump(1500ms);
  EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  testing::KillAllTargets();
  EXPECT_FALSE(TargetPid(5s)) << "launched while the session ends";
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 1u);
  ::SendMessageW(window, WM_ENDSESSION, FALSE, 0);
  // The tick runs once Windows has its answer, at once rather than at the next
  // 10-second period.
  EXPECT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find("  Launching ") != std::string::npos; }, 2s))
      << LogOf(scratch_.path());
  const std::string log = LogOf(scratch_.path());
  const auto ending = log.find("  The Windows session is ending: the studio is not launched again\r\n");
  const auto goes_on = log.find("  The Windows session goes on\r\n");
  const auto launch = log.find("  Launching ");
  ASSERT_NE(ending, std::string::npos) << log;
  ASSERT_NE(goes_on, std::string::npos) << log;
  EXPECT_LT(ending, goes_on) << log;
  EXPECT_LT(goes_on, launch) << "nothing launched before the end was cancelled\n" << log;
  EXPECT_NE(launch, std::string::npos) << log;
  EXPECT_EQ(log.find("  The Windows session is ending", ending + 1), std::string::npos) << "told once\n" << log;
  EXPECT_TRUE(TargetPid(10s)) << "the studio is back";
}

// The Restart Manager (an installer replacing files the program holds) asks
// with ENDSESSION_CLOSEAPP: no session ends, so the watchdog goes on; told to
// close, the program saves, says so and ends, with no box in the way.
TEST_F(Program, TheRestartManagersQuestionEndsNothingAndItsOrderEndsTheProgram) {
  const HWND window = StartWatching(EncodeTimeOfDay(6, 30, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find("Studio window found") != std::string::npos; }, 5s));
  testing::Pump(1500ms);
  EXPECT_EQ(::SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
  testing::KillAllTargets();
  EXPECT_TRUE(TargetPid(5s)) << "the watchdog goes on after the Restart Manager's question";
  ASSERT_TRUE(SetImmutable(ini_, true));  // the save fails: nothing may hold the close up
  immutable_ = true;
  ::SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
  EXPECT_EQ(::WaitForSingleObject(program_->handle(), 10000), WAIT_OBJECT_0) << "the program ended";
  EXPECT_FALSE(ErrorBox(500ms));
  const std::string log = LogOf(scratch_.path());
  EXPECT_EQ(log.find("The Windows session is ending"), std::string::npos) << log;
  EXPECT_NE(log.find("  Ended: Windows asked the program to close\r\n"), std::string::npos) << log;
}

// Files as Notepad's "UTF-8 with BOM" and PowerShell leave them are read whole,
// as Windows' profile functions read them only in UTF-16LE: the start switches
// the file before its first read, every line kept, and the window shows the
// stored values before any save. A file that cannot be switched is read all the
// same and left byte for byte, and the log says why.
TEST_F(Program, ASettingsFileInUtf8WithAMarkIsSwitchedAtTheStartAndItsValuesShown) {
  const std::string text = "; kept\r\n[Setting]\r\nStudio=" + studio_path_ + "\r\nTime=" +
                           TimeText(EncodeTimeOfDay(6, 30, 0, 0)) + "\r\n[Other]\r\nKey=ελληνικά\r\n";
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "writable");
    const std::string before = "\xEF\xBB\xBF" + text;
    testing::WriteFileUtf8(ini_, before);
    fs::remove(scratch_.path() / L"RestartOrvanth.log");
    if (read_only) {
      ASSERT_TRUE(SetImmutable(ini_, true));
      immutable_ = true;
    }
    Start();
    const HWND window = Window();
    const auto edits = Edits(window);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].text, QuotedIfSpaced(studio_path_));
    EXPECT_EQ(edits[1].text, "06:30:00");
    ASSERT_TRUE(TargetPid(5s));
    if (read_only) {
      EXPECT_EQ(Settings(), before) << "left byte for byte";
      const std::string log = LogOf(scratch_.path());
      const std::string why = "Unable to switch the settings file " + Narrow(ini_.wstring()) + " to UTF-16";
      const auto told = log.find(why);
      EXPECT_NE(told, std::string::npos) << log;
      EXPECT_EQ(log.find(why, told + 1), std::string::npos) << "told once\n" << log;
      ASSERT_TRUE(SetImmutable(ini_, false));
      immutable_ = false;
    } else {
      const std::string bytes = Settings();
      ASSERT_TRUE(bytes.starts_with("\xFF\xFE")) << "not UTF-16LE before any save";
      const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
      EXPECT_EQ(Narrow(wide), text) << "every line kept";
    }
    program_->Kill();
    program_.reset();
    testing::KillAllTargets();
  }
}

TEST_F(Program, RefusedStoredPathShowsAnErrorAndLosesNothing) {
  const std::string stored = "C:\\Orvanth|Studio\\OrvanthStudio.exe";
  WriteSettings(stored, TimeText(EncodeTimeOfDay(7, 15, 0, 0)));
  const std::string before = Settings();
  Start();
  const HWND box = ErrorBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(ErrorText(box), "Invalid file name - " + stored + ".");
  EXPECT_FALSE(TopWindowOf(program_->pid(), L"TForm1")) << "the box comes before the window";
  Dismiss(box);
  const HWND window = Window();
  const auto edits = Edits(window);
  EXPECT_EQ(edits[0].text, stored);
  EXPECT_EQ(edits[1].text, "07:15:00");
  EXPECT_FALSE(TargetPid(3s)) << "the watchdog stays off in this run";
  ASSERT_TRUE(Closes(window));
  EXPECT_EQ(Settings(), before);
}

// Now as a time of day in whole seconds, and the same moment as a Moment.
double SecondsNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return EncodeTimeOfDay(now.wHour, now.wMinute, now.wSecond, 0);
}

// A time of day in whole seconds since midnight: a sum such as "now plus 8 s" is
// a fraction of a day that may differ from the same second read off the clock in
// its last bit, so times are compared as counts of seconds.
long long WholeSeconds(double time_of_day) { return std::llround(time_of_day * 86400); }

// The time of day `seconds` from now, in whole seconds: a restart time to type.
double SecondsAhead(int seconds) { return SecondsNow() + seconds / 86400.0; }

// The tests that type a restart time a few seconds ahead keep away from midnight,
// where that time would fall on the next day.
bool TooCloseToMidnight() {
  const double now = SecondsNow();
  return now < EncodeTimeOfDay(0, 16, 0, 0) || now > EncodeTimeOfDay(23, 58, 0, 0);
}

TEST_F(Program, EditingTheRestartTimeInTheWindowReschedules) {
  if (TooCloseToMidnight()) GTEST_SKIP() << "too close to midnight";
  DWORD first = 0;
  const HWND window = StartWatching(0.0, &first);
  ASSERT_TRUE(first);
  const HWND time_field = TimeField(window);
  // Typed: a time a few seconds ahead.
  const double typed = SecondsAhead(8);
  TypeOver(time_field, FormatTimeText(typed, vtHourMinSec, 0.0, 1.0));
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(first); }, 20s)) << "no restart";
  EXPECT_GE(WholeSeconds(SecondsNow()), WholeSeconds(typed)) << "restarted before the time typed";
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  // Stepped: a quarter of an hour short of a time ahead, then one step up.
  const double stepped = SecondsAhead(8);
  SetText(time_field, FormatTimeText(stepped - 900.0 / 86400, vtHourMinSec, 0.0, 1.0));
  ::PostMessageW(time_field, WM_KEYDOWN, VK_UP, 1);
  ::PostMessageW(time_field, WM_KEYUP, VK_UP, 0xC0000001);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(time_field) == FormatTimeText(stepped, vtHourMinSec, 0.0, 1.0); }, 3s));
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*second); }, 20s)) << "no restart";
  EXPECT_GE(WholeSeconds(SecondsNow()), WholeSeconds(stepped)) << "restarted before the time stepped to";
  const auto third = TargetPid(12s);
  ASSERT_TRUE(third);
  testing::Pump(3s);
  EXPECT_TRUE(testing::ProcessAlive(*third)) << "restarted more than once";
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 3u);
}

TEST_F(Program, ARestartNowReplacedByAnEditOfTheTimeIsLoggedAsDaily) {
  if (TooCloseToMidnight()) GTEST_SKIP() << "too close to midnight";
  DWORD first = 0;
  const HWND window = StartWatching(0.0, &first);
  ASSERT_TRUE(first);
  const HWND time_field = TimeField(window);
  testing::Pump(1500ms);
  // The click and the typing are posted together, so that the program handles
  // them one after the other before its next tick: the time typed replaces the
  // click's moment before that moment is acted on.
  const double typed = SecondsAhead(8);
  ClickRestartNow(window);
  TypeOver(time_field, FormatTimeText(typed, vtHourMinSec, 0.0, 1.0));
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(first); }, 20s)) << "no restart";
  if (WholeSeconds(SecondsNow()) < WholeSeconds(typed)) GTEST_SKIP() << "a tick came between the click and the typing";
  const std::string daily = "Daily restart: ended the studio's process " + std::to_string(first) + "\r\n";
  EXPECT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find(daily) != std::string::npos; }, 5s))
      << LogOf(scratch_.path());
  EXPECT_EQ(LogOf(scratch_.path()).find("Restart asked for with the button"), std::string::npos)
      << LogOf(scratch_.path());
}

TEST_F(Program, ALaunchTheShellRefusesShowsNothingAndIsLogged) {
  // An .exe that is no program: the shell's own error box would sit in the tick,
  // and the next tick's launch would stack another on it.
  const fs::path broken = scratch_.path() / L"Broken" / L"OrvanthStudio.exe";
  fs::create_directories(broken.parent_path());
  testing::WriteFileUtf8(broken, "this is no program");
  WriteSettings(Narrow(broken.wstring()), TimeText(0.0));
  Start();
  const HWND window = Window();
  const std::string refused = "  The shell refused to launch " + Narrow(broken.wstring()) + ": ";
  ASSERT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find(refused) != std::string::npos; }, 10s))
      << "boxes shown: " << BoxCount() << "\n" << LogOf(scratch_.path());
  testing::Pump(11s);  // past the next launch
  EXPECT_EQ(BoxCount(), 0);
  const std::string log = LogOf(scratch_.path());
  const size_t at = log.find(refused) + refused.size();
  const std::string reason = log.substr(at, log.find("\r\n", at) - at);
  EXPECT_NE(reason, "");
  EXPECT_EQ(reason.find("successfully"), std::string::npos) << reason;
  EXPECT_TRUE(Closes(window)) << "the window answers";
}

TEST_F(Program, OpenTheLogTellsTheShellsReasonWhenItCannot) {
  Start();
  const HWND window = Window();
  const fs::path log_file = scratch_.path() / L"RestartOrvanth.log";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(log_file); }, 5s));
  fs::remove(log_file);
  // Posted: the shell may show a box of its own for the user's click, and waits for it.
  ::PostMessageW(window, WM_SYSCOMMAND, kOpenLogCommand, 0);
  const std::string failure =
      "  Unable to open the log " + Narrow(log_file.wstring()) + ": " + win32::ErrorText(ERROR_FILE_NOT_FOUND) + "\r\n";
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (const HWND box = TopWindowOf(program_->pid(), L"#32770")) ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return LogOf(scratch_.path()).find(failure) != std::string::npos;
      },
      10s))
      << LogOf(scratch_.path());
  EXPECT_TRUE(Closes(window));
}

TEST_F(Program, AnErrorBoxIsModalAndTheWatchdogGoesOnBehindIt) {
  DWORD first = 0;
  const HWND window = StartWatching(0.0, &first);
  ASSERT_TRUE(first);
  ASSERT_TRUE(SetImmutable(ini_, true));
  immutable_ = true;
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  const HWND box = ErrorBox();
  ASSERT_TRUE(box);
  EXPECT_FALSE(::IsWindowEnabled(window)) << "the window takes no input behind the box";
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ClickRestartNow(window);
  testing::Pump(2500ms);
  EXPECT_EQ(BoxCount(), 1) << "a second close opened a second box";
  EXPECT_TRUE(testing::ProcessAlive(first)) << "restart-now worked behind the box";
  testing::KillAllTargets();
  EXPECT_TRUE(TargetPid(12s)) << "the watchdog stopped behind the box";
  Dismiss(box);
  EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(window) != FALSE; }, 3s));
  ASSERT_TRUE(SetImmutable(ini_, false));
  immutable_ = false;
  EXPECT_TRUE(Closes(window)) << LogOf(scratch_.path());
}

TEST_F(Program, TheStudioIsLaunchedAgainWhileTheBrowseDialogIsOpen) {
  const HWND window = StartWatching(0.0);
  const std::string before = Edits(window)[0].text;
  ::PostMessageW(FileField(window), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = ::FindWindowW(L"#32770", L"Browse")) != nullptr; }));
  testing::KillAllTargets();
  EXPECT_TRUE(TargetPid(12s)) << "the watchdog stopped while the dialog was open";
  ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(dialog); }));
  EXPECT_EQ(Edits(window)[0].text, before) << "a cancelled dialog changes nothing";
}

TEST_F(Program, ThePathInTheFileFieldIsTheOneLaunchedNext) {
  const HWND window = StartWatching(0.0);
  const HWND file_field = FileField(window);

  // Another studio, typed into the field.
  const fs::path other = scratch_.path() / L"Другая студия" / L"OrvanthStudio.exe";
  PlaceStudio(other);
  SetText(file_field, "\"" + Narrow(other.wstring()) + "\"");
  testing::KillAllTargets();
  ASSERT_TRUE(TargetPid(12s));
  ASSERT_EQ(testing::ReadStandInLog(other.parent_path()).size(), 1u);
  EXPECT_EQ(testing::ReadStandInLog(other.parent_path())[0].cwd, other.parent_path().wstring());

  // An emptied field: nothing launched, nothing shown.
  SetText(file_field, "");
  testing::KillAllTargets();
  EXPECT_FALSE(TargetPid(3s));
  EXPECT_EQ(BoxCount(), 0);

  // A path without a folder: found in the program's current folder, and launched
  // there with no working folder of its own.
  PlaceStudio(scratch_.path() / L"OrvanthStudio.exe");
  SetText(file_field, "OrvanthStudio.exe");
  ASSERT_TRUE(TargetPid(15s));
  const auto starts = testing::ReadStandInLog(scratch_.path());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].cwd, scratch_.path().wstring());
}

// Run under the session's locale and again under ru-RU (code page 1251): Greek
// and Chinese fit neither 1252 nor 1251.
TEST_F(Program, APathOutsideTheAnsiCodePageIsKeptAndLaunchedAfterARestart) {
  if (const char* expected = std::getenv("ORVANTH_EXPECTED_ACP")) {
    ASSERT_EQ(std::to_string(::GetACP()), expected) << "the locale did not take";
  }
  const fs::path unicode_studio = scratch_.path() / L"Ελληνικά 工作室" / L"OrvanthStudio.exe";
  PlaceStudio(unicode_studio);
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  HWND window = Window();
  SetText(FileField(window), "\"" + Narrow(unicode_studio.wstring()) + "\"");
  ASSERT_TRUE(Closes(window));
  testing::KillAllTargets();
  EXPECT_EQ(testing::ReadFileUtf8(ini_).compare(0, 2, "\xFF\xFE"), 0) << "the settings file is UTF-16";
  Start();
  window = Window();
  EXPECT_EQ(Edits(window)[0].text, "\"" + Narrow(unicode_studio.wstring()) + "\"");
  EXPECT_EQ(Edits(window)[1].text, "06:30:00");
  ASSERT_TRUE(TargetPid(5s));
  const auto starts = testing::ReadStandInLog(unicode_studio.parent_path());
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].cwd, unicode_studio.parent_path().wstring());
}

// A settings file that Notepad saved (UTF-8 without a mark), with a Cyrillic
// path: switched to UTF-16 at the start, told once, and that path launched,
// not the mangled one the system would read.
TEST_F(Program, ANotepadSettingsFileWithACyrillicPathLaunchesThatPath) {
  const fs::path cyrillic_studio = scratch_.path() / L"Студия Орвант" / L"OrvanthStudio.exe";
  PlaceStudio(cyrillic_studio);
  const std::string text = "[Setting]\r\nStudio=" + Narrow(cyrillic_studio.wstring()) + "\r\nTime=" +
                           TimeText(EncodeTimeOfDay(6, 30, 0, 0)) + "\r\n";
  testing::WriteFileUtf8(ini_, text);
  Start();
  const HWND window = Window();
  EXPECT_EQ(Edits(window)[0].text, "\"" + Narrow(cyrillic_studio.wstring()) + "\"");
  ASSERT_TRUE(TargetPid(5s)) << LogOf(scratch_.path());
  const auto starts = testing::ReadStandInLog(cyrillic_studio.parent_path());
  ASSERT_EQ(starts.size(), 1u) << LogOf(scratch_.path());
  EXPECT_EQ(starts[0].cwd, cyrillic_studio.parent_path().wstring());
  const std::string bytes = Settings();
  ASSERT_TRUE(bytes.starts_with("\xFF\xFE")) << "not UTF-16LE before any save";
  const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  EXPECT_EQ(Narrow(wide), text) << "every line kept";
  const std::string log = LogOf(scratch_.path());
  const std::string told = "The settings file " + Narrow(ini_.wstring()) + " is in UTF-8 without a mark";
  EXPECT_NE(log.find(told), std::string::npos) << log;
  EXPECT_EQ(log.find("The studio file is missing"), std::string::npos) << log;
  EXPECT_TRUE(Closes(window));
}

TEST_F(Program, TheLogTellsTheRelaunchOfAKilledStudioWithItsProcess) {
  DWORD first = 0;
  const HWND window = StartWatching(EncodeTimeOfDay(6, 30, 0, 0), &first);
  ASSERT_TRUE(first);
  // The studio running before the watchdog: its window is told at the first tick.
  const std::string running = "  Studio window found: process " + std::to_string(first) + "\r\n";
  EXPECT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find(running) != std::string::npos; }, 5s))
      << LogOf(scratch_.path());
  testing::Pump(1500ms);
  testing::KillAllTargets();
  const auto relaunched = TargetPid(5s);
  ASSERT_TRUE(relaunched);
  // The watchdog looks again 10 seconds after a launch, and finds the window then.
  const std::string found = "Studio window found: process " + std::to_string(*relaunched) + ", ";
  EXPECT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find(found) != std::string::npos; }, 15s))
      << LogOf(scratch_.path());
  ASSERT_TRUE(Closes(window));
  const std::string log = LogOf(scratch_.path());
  for (const std::string& event :
       {std::string("  RestartOrvanth "), "started; settings file " + Narrow(ini_.wstring()) + "\r\n",
        "  Watching " + studio_path_ + "; restart time 06:30:00; next restart ",
        // Ended from outside: TerminateProcess with exit code 1.
        "  The studio's process " + std::to_string(first) + " ended: exit code 1\r\n",
        "  Launching " + studio_path_ + " in " + Narrow(studio_.parent_path().wstring()) +
            "\\, after the studio's process ended\r\n",
        found,
        std::string("  Settings saved: studio "), std::string("  Ended: the window was closed; the studio is not watched any more\r\n")}) {
    EXPECT_NE(log.find(event), std::string::npos) << event << "\n" << log;
  }
  EXPECT_LT(log.find(running), log.find("  Launching ")) << "the window at the start comes before the relaunch";
  EXPECT_LT(log.find("  Launching "), log.find(found)) << "the launch comes before its window";
}

// Ends the stand-in studio at once with `code`, as a crash ends a program.
void EndStudioWith(DWORD code) {
  const HWND studio = testing::FindTargetWindow();
  ASSERT_TRUE(studio);
  ::PostMessageW(studio, ::RegisterWindowMessageW(L"OrvanthStandIn.Exit"), code, 0);
}

// A studio that crashes at every start, soon after its window shows: each
// crash is seen at once through the launch's own process; the first is
// launched again at once, the second after 10 s, and the third is one loop,
// told once with its next launch 30 s on. The window answers throughout.
TEST_F(Program, AStudioThatCrashesAtEachStartIsBackedOffAndToldOnceAsALoop) {
  // The stand-in inherits it through the watchdog.
  ::SetEnvironmentVariableW(L"ORVANTH_STAND_IN_CRASH_MS", L"1500");
  struct Unset {
    ~Unset() { ::SetEnvironmentVariableW(L"ORVANTH_STAND_IN_CRASH_MS", nullptr); }
  } unset;
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  const HWND window = Window();
  const std::string loop = "  The studio ends soon after each launch: 3 times since ";
  ASSERT_TRUE(WaitUntil([&] { return LogOf(scratch_.path()).find(loop) != std::string::npos; }, 45s))
      << LogOf(scratch_.path());
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 3u);
  testing::Pump(5s);
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 3u) << "the next launch waits 30 s";
  EXPECT_TRUE(testing::Answers(window));
  const std::string log = LogOf(scratch_.path());
  std::size_t crashes = 0;
  for (std::size_t at = log.find("  The studio crashed "); at != std::string::npos;
       at = log.find("  The studio crashed ", at + 1)) {
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_NE(line.find(" s after its launch: process "), std::string::npos) << line;
    EXPECT_NE(line.find(", exit code 0xC0000005 (access violation)"), std::string::npos) << line;
    ++crashes;
  }
  EXPECT_EQ(crashes, 2u) << log;
  const std::string told = log.substr(log.find(loop));
  EXPECT_NE(told.find(", last exit code 0xC0000005 (access violation); next launch in 30 s\r\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("No studio window"), std::string::npos) << log;
}

// A studio closed (its window closed, exit code 0) is told ending with its code,
// and launched again as after an end; one that crashes is told as a crash, its
// code named, and the launch after it says so.
TEST_F(Program, ACrashIsToldAsACrashAndACloseAsAnEnd) {
  DWORD first = 0;
  StartWatching(EncodeTimeOfDay(6, 30, 0, 0), &first);
  ASSERT_TRUE(first);
  auto log_has = [&](const std::string& part) { return LogOf(scratch_.path()).find(part) != std::string::npos; };
  ASSERT_TRUE(WaitUntil([&] { return log_has("  Studio window found: process " + std::to_string(first)); }, 5s));
  testing::Pump(1500ms);
  ::PostMessageW(testing::FindTargetWindow(), WM_CLOSE, 0, 0);
  const std::string ended = "  The studio's process " + std::to_string(first) + " ended: exit code 0\r\n";
  const std::string after_end = ", after the studio's process ended\r\n";
  ASSERT_TRUE(WaitUntil([&] { return log_has(ended) && log_has(after_end); }, 10s)) << LogOf(scratch_.path());
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  ASSERT_NE(*second, first);
  // The watchdog looks again 10 seconds after a launch: from then on it holds the new process.
  ASSERT_TRUE(WaitUntil([&] { return log_has("  Studio window found: process " + std::to_string(*second) + ", "); },
                        15s))
      << LogOf(scratch_.path());
  testing::Pump(1500ms);
  EndStudioWith(0xC0000005);
  // Launched by the watchdog a few seconds before: the line says how soon it crashed.
  const std::string crashed =
      " s after its launch: process " + std::to_string(*second) + ", exit code 0xC0000005 (access violation)\r\n";
  const std::string after_crash = ", after the studio crashed\r\n";
  ASSERT_TRUE(WaitUntil([&] { return log_has(crashed) && log_has(after_crash); }, 10s)) << LogOf(scratch_.path());
  const auto third = TargetPid(12s);
  ASSERT_TRUE(third);
  EXPECT_NE(*third, *second);
  const std::string log = LogOf(scratch_.path());
  EXPECT_LT(log.find(ended), log.find(after_end)) << log;
  EXPECT_LT(log.find(crashed), log.find(after_crash)) << log;
  EXPECT_NE(log.find("  The studio crashed "), std::string::npos) << log;
  EXPECT_EQ(log.find("crashed: process " + std::to_string(first) + ","), std::string::npos) << "a close told as a crash\n"
                                                                                            << log;
  EXPECT_EQ(log.find("  The studio's process " + std::to_string(*second)), std::string::npos)
      << "a crash told as an end\n" << log;
  EXPECT_EQ(log.find("window was gone"), std::string::npos) << log;
  EXPECT_EQ(log.find(crashed, log.find(crashed) + 1), std::string::npos) << "told once\n" << log;
}

// Windows Installer at work (its mutex Global\_MSIExecute, made here by the
// test's process, as the installer's service makes it): the studio closed
// meanwhile is not launched until the mutex is gone, and then at once, its line
// saying so; a crash meanwhile is launched at once.
TEST_F(Program, AStudioClosedWhileAnInstallerRunsIsLaunchedWhenItEndsAndACrashAtOnce) {
  DWORD first = 0;
  StartWatching(EncodeTimeOfDay(6, 30, 0, 0), &first);
  ASSERT_TRUE(first);
  auto log_has = [&](const std::string& part) { return LogOf(scratch_.path()).find(part) != std::string::npos; };
  ASSERT_TRUE(WaitUntil([&] { return log_has("  Studio window found: process " + std::to_string(first)); }, 5s));
  testing::Pump(1500ms);
  HANDLE installer = ::CreateMutexW(nullptr, TRUE, L"Global\\_MSIExecute");
  ASSERT_TRUE(installer) << ::GetLastError();
  // The Restart Manager's question, answered: the studio closes with exit code 0.
  ::PostMessageW(testing::FindTargetWindow(), WM_CLOSE, 0, 0);
  const std::string waits = "  An installer is running: the studio is launched when it ends\r\n";
  ASSERT_TRUE(WaitUntil([&] { return log_has(waits); }, 5s)) << LogOf(scratch_.path());
  // Held while the installer runs: the watchdog looks each second, and launches nothing.
  EXPECT_FALSE(TargetPid(4s)) << LogOf(scratch_.path());
  EXPECT_FALSE(log_has("  Launching ")) << LogOf(scratch_.path());
  ::CloseHandle(installer);
  const auto second = TargetPid(4s);
  ASSERT_TRUE(second) << LogOf(scratch_.path());
  EXPECT_TRUE(log_has(", after an installer, after the studio's process ended\r\n")) << LogOf(scratch_.path());
  ASSERT_TRUE(WaitUntil([&] { return log_has("  Studio window found: process " + std::to_string(*second) + ", "); },
                        15s))
      << LogOf(scratch_.path());

  // A crash while an installer runs is launched again at once.
  testing::Pump(1500ms);
  installer = ::CreateMutexW(nullptr, TRUE, L"Global\\_MSIExecute");
  ASSERT_TRUE(installer) << ::GetLastError();
  EndStudioWith(0xC0000005);
  const bool relaunched = WaitUntil([&] { return log_has(", after the studio crashed\r\n"); }, 5s);
  ::CloseHandle(installer);
  ASSERT_TRUE(relaunched) << LogOf(scratch_.path());
  const auto third = TargetPid(12s);
  ASSERT_TRUE(third) << LogOf(scratch_.path());
  EXPECT_NE(*third, *second);
  const std::string log = LogOf(scratch_.path());
  EXPECT_EQ(log.find(waits, log.find(waits) + 1), std::string::npos) << "the crash waited\n" << log;
}

TEST_F(Program, ASecondCopyBringsTheFirstForwardAndWritesNothing) {
  WriteSettings(studio_path_, TimeText(0.0));
  Start();
  const HWND window = Window();
  ASSERT_TRUE(TargetPid(5s));
  ::ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(window) != FALSE; }, 3s));
  const fs::path second_folder = scratch_.path() / L"second copy";
  fs::create_directories(second_folder);
  fs::copy_file(exe_, second_folder / L"RestartOrvanth.exe");
  Process second(second_folder / L"RestartOrvanth.exe", L"", second_folder);
  ASSERT_EQ(::WaitForSingleObject(second.handle(), 15000), WAIT_OBJECT_0) << "the second copy stays";
  DWORD code = 99;
  ::GetExitCodeProcess(second.handle(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(WaitUntil([&] { return !::IsIconic(window); }, 5s)) << "the first copy was not restored";
  EXPECT_FALSE(fs::exists(second_folder / L"RestartOrvanth.ini"));
  EXPECT_FALSE(fs::exists(second_folder / L"RestartOrvanth.log"));
  testing::Pump(2s);
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 1u) << "launched by both copies";
}

TEST_F(Program, AStartBesideACopyRunningAsAdministratorEndsAndWritesNothing) {
  // A copy running elevated, or as another user, holds the session's mutex with
  // a security that refuses a normal copy the access CreateMutexW asks for. The
  // test holds it with a security that refuses everyone: an empty access list.
  ACL empty_acl;
  ASSERT_TRUE(::InitializeAcl(&empty_acl, sizeof empty_acl, ACL_REVISION));
  SECURITY_DESCRIPTOR refusing;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&refusing, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&refusing, TRUE, &empty_acl, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &refusing, FALSE};
  const win32::UniqueHandle elevated_copy(::CreateMutexW(&attributes, FALSE, L"Local\\RestartOrvanth.Watchdog"));
  ASSERT_TRUE(elevated_copy) << "the session's mutex is taken: is a copy of the program running?";
  {
    // What a normal copy then gets.
    const HANDLE refused = ::CreateMutexW(nullptr, FALSE, L"Local\\RestartOrvanth.Watchdog");
    const DWORD error = ::GetLastError();
    if (refused) ::CloseHandle(refused);
    if (refused || error != ERROR_ACCESS_DENIED) GTEST_SKIP() << "this system lets everyone open the mutex";
  }
  WriteSettings(studio_path_, TimeText(0.0));
  const std::string settings = Settings();
  Start();
  ASSERT_EQ(::WaitForSingleObject(program_->handle(), 15000), WAIT_OBJECT_0) << "a second watchdog runs";
  DWORD code = 99;
  ::GetExitCodeProcess(program_->handle(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(Settings(), settings);
  EXPECT_FALSE(fs::exists(scratch_.path() / L"RestartOrvanth.log"));
  EXPECT_TRUE(testing::ReadStandInLog(studio_.parent_path()).empty()) << "the studio was launched";
}

// The exit code of reg.exe in the Wine prefix: 0 when the query finds the value.
DWORD Reg(const std::wstring& arguments) {
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  Process reg(fs::path(system) / L"reg.exe", arguments, {});
  if (::WaitForSingleObject(reg.handle(), 15000) != WAIT_OBJECT_0) return 99;
  DWORD code = 99;
  ::GetExitCodeProcess(reg.handle(), &code);
  return code;
}

constexpr wchar_t kRunKey[] = L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST_F(Program, StartWithWindowsFromTheSystemMenu) {
  Reg(std::wstring(L"delete ") + kRunKey + L" /v RestartOrvanth /f");
  Start();
  const HWND window = Window();
  auto query = [&] { return Reg(std::wstring(L"query ") + kRunKey + L" /v RestartOrvanth"); };
  auto run_value = [&] {
    HKEY key = nullptr;
    std::wstring value(1024, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return std::wstring();
    const bool found = ::RegQueryValueExW(key, L"RestartOrvanth", nullptr, nullptr,
                                          reinterpret_cast<BYTE*>(value.data()), &bytes) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return found ? std::wstring(value.c_str()) : std::wstring();
  };
  ::SendMessageW(window, WM_SYSCOMMAND, kStartWithWindowsCommand, 0);
  EXPECT_EQ(query(), 0u) << "no Run value after the item was chosen";
  EXPECT_EQ(run_value(), L"\"" + exe_.wstring() + L"\"");
  // Another copy's value: choosing the item puts this copy in its place.
  Reg(std::wstring(L"add ") + kRunKey + L" /v RestartOrvanth /d C:\\Other\\RestartOrvanth.exe /f");
  ASSERT_EQ(run_value(), L"C:\\Other\\RestartOrvanth.exe");
  ::SendMessageW(window, WM_SYSCOMMAND, kStartWithWindowsCommand, 0);
  EXPECT_EQ(run_value(), L"\"" + exe_.wstring() + L"\"");
  ::SendMessageW(window, WM_SYSCOMMAND, kStartWithWindowsCommand, 0);
  EXPECT_NE(query(), 0u) << "the Run value stayed after the item was chosen again";
  EXPECT_NE(LogOf(scratch_.path()).find("No longer starts at sign-in"), std::string::npos);
  // Turned off in Task Manager's Startup tab, which leaves the Run value and
  // writes "disabled" beside it: choosing the item turns it on again.
  ::SendMessageW(window, WM_SYSCOMMAND, kStartWithWindowsCommand, 0);
  ASSERT_EQ(run_value(), L"\"" + exe_.wstring() + L"\"");
  const std::wstring approved =
      L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  ASSERT_EQ(Reg(L"add " + approved + L" /v RestartOrvanth /t REG_BINARY /d 030000000000000000000000 /f"), 0u);
  ::SendMessageW(window, WM_SYSCOMMAND, kStartWithWindowsCommand, 0);
  EXPECT_EQ(run_value(), L"\"" + exe_.wstring() + L"\"") << "taken for on and turned off";
  EXPECT_NE(Reg(L"query " + approved + L" /v RestartOrvanth"), 0u) << "the tab's value still says disabled";
  Reg(L"delete " + approved + L" /v RestartOrvanth /f");
  Reg(std::wstring(L"delete ") + kRunKey + L" /v RestartOrvanth /f");
}

// Stops the stand-in's window thread from reading its messages for `ms` (0: for good).
void HangStudio(std::chrono::milliseconds ms) {
  const HWND studio = testing::FindTargetWindow();
  ASSERT_TRUE(studio);
  ::PostMessageW(studio, ::RegisterWindowMessageW(L"OrvanthStandIn.Hang"), static_cast<WPARAM>(ms.count()), 0);
}

TEST_F(Program, AHungStudioIsLeftAloneUnlessAsked) {
  DWORD studio = 0;
  const HWND window = StartWatching(EncodeTimeOfDay(6, 30, 0, 0), &studio);
  testing::Pump(1500ms);
  HangStudio(20s);
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(Answers(window)) << "the watchdog's window stopped answering";
    testing::Pump(250ms);
  }
  EXPECT_TRUE(testing::ProcessAlive(studio));
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), 1u);
  EXPECT_EQ(LogOf(scratch_.path()).find("has not answered"), std::string::npos);
}

TEST_F(Program, AHungStudioIsEndedAndLaunchedAgainWhenAsked) {
  testing::WriteFileUtf8(ini_, "[Setting]\r\nStudio=" + studio_path_ + "\r\nTime=" +
                                   TimeText(EncodeTimeOfDay(6, 30, 0, 0)) +
                                   "\r\n[Watchdog]\r\nRestartHung=1\r\nHungSeconds=10\r\nDumps=0\r\n");
  StartStudioFirst();
  Start();
  const HWND window = Window();
  const auto first = TargetPid(5s);
  ASSERT_TRUE(first);
  testing::Pump(2500ms);  // a few answers: the studio has started
  const size_t starts = testing::ReadStandInLog(studio_.parent_path()).size();
  HangStudio(0ms);
  const auto hung_at = std::chrono::steady_clock::now();
  std::optional<double> launched_after;  // seconds to the new studio's own start
  bool window_answered = true;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window_answered = window_answered && Answers(window);
        if (!launched_after && testing::ReadStandInLog(studio_.parent_path()).size() > starts)
          launched_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - hung_at).count();
        const HWND studio = testing::FindTargetWindow();
        return launched_after && studio && testing::WindowOwner(studio) != *first;
      },
      30s))
      << "not launched again\n"
      << LogOf(scratch_.path());
  RecordProperty("seconds_to_relaunch", std::to_string(*launched_after));
  std::printf("launched again %.3f s after the studio stopped answering\n", *launched_after);
  // Its last answer came at most a tick before it stopped answering; the launch
  // comes at most two ticks after the tenth second. The upper bound leaves room
  // for a slow start of the new process on a loaded machine.
  EXPECT_GE(*launched_after, 9.0) << "ended before it was silent for HungSeconds";
  EXPECT_LE(*launched_after, 16.0);
  EXPECT_TRUE(window_answered) << "the watchdog's window stopped answering";
  EXPECT_FALSE(testing::ProcessAlive(*first));
  const std::string log = LogOf(scratch_.path());
  EXPECT_NE(log.find("  The studio has not answered for 1"), std::string::npos) << log;
  EXPECT_NE(log.find(" s: ending process " + std::to_string(*first) + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(", after the studio hung\r\n"), std::string::npos) << log;
}

// With Dumps on (the default), the hung studio is dumped before its end: the
// file beside the log, named in the end's line, while the watchdog's window
// answers throughout. Wine's MiniDumpWriteDump takes seconds (docs/WINDOWS.md):
// the launch comes that much later than without the dump.
TEST_F(Program, AHungStudioIsDumpedBeforeItsEndWhileTheWindowAnswers) {
  HWND window = nullptr;
  const auto first = WatchFound("[Watchdog]\r\nRestartHung=1\r\nHungSeconds=10\r\n", &window);
  ASSERT_TRUE(first);
  testing::Pump(2500ms);
  HangStudio(0ms);
  const auto hung_at = std::chrono::steady_clock::now();
  bool window_answered = true;
  const std::string ended = " s: ending process " + std::to_string(*first) + "; dump OrvanthStudio-" +
                            std::to_string(*first) + "-";
  ASSERT_TRUE(WaitUntil(
      [&] {
        window_answered = window_answered && Answers(window);
        return LogOf(scratch_.path()).find(ended) != std::string::npos;
      },
      60s))
      << LogOf(scratch_.path());
  std::printf("ended with its dump %.1f s after the studio stopped answering\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - hung_at).count());
  EXPECT_TRUE(window_answered) << "the watchdog's window stopped answering while the dump was written";
  const std::string log = LogOf(scratch_.path());
  const std::size_t name_at = log.find("OrvanthStudio-", log.find(ended));
  const std::string file = log.substr(name_at, log.find("\r\n", name_at) - name_at);
  EXPECT_EQ(file.substr(file.size() - 9), "-hung.dmp") << file;
  EXPECT_TRUE(std::filesystem::exists(scratch_.path() / "Dumps" / file)) << file;
  EXPECT_FALSE(std::filesystem::exists(scratch_.path() / "Dumps" / (file + ".tmp")));
  EXPECT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*first); }, 5s));
}

TEST_F(Program, TheHungItemWritesItsKeyAtOnceAndTheCloseLeavesIt) {
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  Start();
  const HWND window = Window();
  ::SendMessageW(window, WM_SYSCOMMAND, kRestartHungCommand, 0);
  EXPECT_NE(Settings().find("[Watchdog]\r\nRestartHung=1\r\n"), std::string::npos) << Settings();
  ::SendMessageW(window, WM_SYSCOMMAND, kRestartHungCommand, 0);
  EXPECT_NE(Settings().find("RestartHung=0\r\n"), std::string::npos) << Settings();
  ::SendMessageW(window, WM_SYSCOMMAND, kRestartHungCommand, 0);
  ASSERT_TRUE(Closes(window));
  const std::string text = Settings();
  EXPECT_NE(text.find("RestartHung=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Time=" + TimeText(EncodeTimeOfDay(6, 30, 0, 0)) + "\r\n"), std::string::npos) << text;
  const std::string log = LogOf(scratch_.path());
  EXPECT_NE(log.find("A hung studio is restarted from now on: after 60 s without an answer"), std::string::npos)
      << log;
  EXPECT_NE(log.find("A hung studio is no longer restarted"), std::string::npos) << log;
}

// A studio that outgrows MaxMemoryMB is ended at the third read above it, the
// reads 10 s apart, with its figure in the log, and launched again.
TEST_F(Program, AStudioAboveItsMemoryLimitIsRestartedWithItsFigureInTheLog) {
  // Without the dump, which Wine writes in seconds (its own test has one).
  const auto first = WatchFound("[Watchdog]\r\nMaxMemoryMB=64\r\nDumps=0\r\n");
  ASSERT_TRUE(first);
  testing::Pump(1500ms);
  EXPECT_TRUE(testing::ProcessAlive(*first)) << "ended below its limit";
  ::PostMessageW(testing::FindTargetWindow(), ::RegisterWindowMessageW(L"OrvanthStandIn.Take"), 200, 0);
  const auto taken_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*first); }, 45s)) << LogOf(scratch_.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - taken_at).count();
  std::printf("ended %.1f s after the studio took 200 MB\n", seconds);
  // Three reads above the limit, 10 s apart: 20 s at the least.
  EXPECT_GE(seconds, 18.0);
  EXPECT_LE(seconds, 40.0);
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  const std::string log = LogOf(scratch_.path());
  const std::string uses = "  The studio's process " + std::to_string(*first) + " uses ";
  const auto told = log.find(uses);
  ASSERT_NE(told, std::string::npos) << log;
  const std::string line = log.substr(told + 2, log.find("\r\n", told) - told - 2);
  EXPECT_GE(std::stoul(line.substr(uses.size() - 2)), 200u) << line;
  EXPECT_NE(line.find(" MB, above MaxMemoryMB=64: restarting"), std::string::npos) << line;
  EXPECT_NE(log.find(", after the studio passed its memory limit\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ended: exit code"), std::string::npos) << "the watchdog's own end told as an end\n" << log;
}

// A studio stopped by its own box: with the item off, told once after
// BlockedMinutes and left alone; the item chosen, its key written at once and
// the studio ended at the next tick and launched again, the box's text in the log.
// The studio's window stays all through the box's minute, so the same run shows
// the heartbeat: a GET when the studio is found working; once the box has
// stopped it for the grace, the beats go to the down address, one
// HeartbeatMinutes after the other, none up between and no line in the log for
// any; the studio started again works, and the beat is up at once. Each check
// waits on a real minute of the program's; one run serves both.
TEST_F(Program, AStudioStoppedByItsBoxIsToldThenRestartedWhenTheItemIsOnTheHeartbeatGoingEachMinute) {
  testing::HttpTestServer server;
  HWND window = nullptr;
  const auto started_at = std::chrono::steady_clock::now();
  // Without the dump, which Wine writes in seconds (its own test has one).
  const auto first = WatchFound("[Watchdog]\r\nDumps=0\r\nBlockedMinutes=1\r\n[Notify]\r\nHeartbeatUrl=" +
                                    server.Url("/beat?e={event}&h={host}") + "\r\nHeartbeatDownUrl=" +
                                    server.Url("/down?s={status}&m={state}") + "\r\nHeartbeatMinutes=1\r\n",
                                &window);
  ASSERT_TRUE(first);
  ASSERT_TRUE(server.WaitForRequests(1, 10s)) << "no heartbeat at the window found\n" << LogOf(scratch_.path());
  const auto first_beat_at = server.Requests()[0].at;
  std::printf("first heartbeat %lld ms after the studio's and the program's start\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(first_beat_at - started_at).count()));
  const size_t starts = testing::ReadStandInLog(studio_.parent_path()).size();
  ::PostMessageW(testing::FindTargetWindow(), ::RegisterWindowMessageW(L"OrvanthStandIn.Box"), 0, 0);
  const auto shown_at = std::chrono::steady_clock::now();
  const std::string shown = "  The studio has shown the box 'Orvanth Studio: Access violation at address 0040A1B2. "
                            "Ошибка чтения адреса 00000000.' for 1 min";
  bool window_answered = true;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window_answered = window_answered && Answers(window);
        return LogOf(scratch_.path()).find(shown) != std::string::npos;
      },
      90s))
      << LogOf(scratch_.path());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - shown_at).count();
  std::printf("the box told %.1f s after it was shown\n", seconds);
  EXPECT_GE(seconds, 58.0);
  EXPECT_TRUE(window_answered) << "the watchdog's window stopped answering";
  // The box stops the studio: found within 5 s, then 30 s of grace; the next
  // down beat a minute after the first.
  ASSERT_TRUE(server.WaitForRequests(3, 45s)) << "no second down beat\n" << LogOf(scratch_.path());
  const std::vector<testing::HttpRequestSeen> beats = server.Requests();
  const long long down_ms = std::chrono::duration_cast<std::chrono::milliseconds>(beats[1].at - shown_at).count();
  const long long period_ms = std::chrono::duration_cast<std::chrono::milliseconds>(beats[2].at - beats[1].at).count();
  std::printf("the first down beat %lld ms after the box was shown, the second %lld ms after it\n", down_ms,
              period_ms);
  RecordProperty("heartbeat_period_ms", std::to_string(period_ms));
  EXPECT_GE(down_ms, 29000) << "not within the grace";
  EXPECT_LE(down_ms, 50000);
  EXPECT_GE(period_ms, 50000);
  EXPECT_LE(period_ms, 75000);
  std::string log = LogOf(scratch_.path());
  EXPECT_EQ(log.find(shown + "\r\n"), log.rfind(shown)) << "told more than once\n" << log;
  EXPECT_TRUE(testing::ProcessAlive(*first)) << "ended with the item off";
  EXPECT_EQ(testing::ReadStandInLog(studio_.parent_path()).size(), starts);
  ASSERT_EQ(beats.size(), 3u) << "a heartbeat between";
  EXPECT_EQ(beats[0].target, "/beat?e=heartbeat&h=" + testing::PercentEncoded(testing::HostName()));
  for (const std::size_t i : {1, 2}) {
    EXPECT_TRUE(beats[i].target.starts_with("/down?s=down&m=blocked%3A%20the%20box%20%27Orvanth%20Studio%3A%20"))
        << beats[i].target;
  }
  for (const testing::HttpRequestSeen& beat : beats) {
    EXPECT_EQ(beat.method, "GET");
    EXPECT_EQ(beat.body, "");
  }
  EXPECT_EQ(log.find("eartbeat"), std::string::npos) << "a delivered heartbeat writes no line\n" << log;

  ::SendMessageW(window, WM_SYSCOMMAND, kRestartBlockedCommand, 0);
  EXPECT_NE(Settings().find("[Watchdog]\r\nDumps=0\r\nBlockedMinutes=1\r\nRestartBlocked=1\r\n"), std::string::npos)
      << Settings();
  ASSERT_TRUE(WaitUntil([&] { return !testing::ProcessAlive(*first); }, 5s)) << LogOf(scratch_.path());
  const auto second = TargetPid(12s);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  log = LogOf(scratch_.path());
  EXPECT_NE(log.find("A studio stopped by a box of its own is restarted from now on: after 1 min of the same box"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(shown + ": ending process " + std::to_string(*first) + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(", after the studio was stopped by a box\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ended: exit code"), std::string::npos) << "the watchdog's own end told as an end\n" << log;
  ASSERT_TRUE(server.WaitForRequests(4, 10s)) << "no beat for the studio started again\n" << log;
  EXPECT_EQ(server.Requests()[3].target, beats[0].target) << "up at once";

  ::SendMessageW(window, WM_SYSCOMMAND, kRestartBlockedCommand, 0);
  EXPECT_NE(Settings().find("RestartBlocked=0\r\n"), std::string::npos) << Settings();
}

TEST_F(Program, AnUnreadableHungSecondsIsLoggedAndTheDefaultUsed) {
  testing::WriteFileUtf8(ini_, "[Setting]\r\nStudio=" + studio_path_ + "\r\n[Watchdog]\r\nHungSeconds=5\r\n");
  Start();
  ASSERT_TRUE(Closes(Window()));
  EXPECT_NE(LogOf(scratch_.path()).find("HungSeconds=5 in the settings file is not a whole number from 10 to 3600: "
                                        "60 s used"),
            std::string::npos)
      << LogOf(scratch_.path());
}

// A week of the program's log, in its own line forms, ending six hours before
// `now`: the older half in RestartOrvanth.log.1, the newer in RestartOrvanth.log.
// The studio is `studio`, launched in `folder`.
void WriteWeekOfLog(const fs::path& dir, Moment now, const std::string& studio, const std::string& folder) {
  constexpr double kSecond = 1.0 / 86400;
  const std::string launch = "Launching " + studio + " in " + folder;
  std::string older, current;
  auto at = [&](std::string& file, Moment moment, const std::string& event) { file += LogLine(moment, event); };
  auto found = [&](std::string& file, Moment moment, int pid) {
    at(file, moment, "Studio window found: process " + std::to_string(pid) + ", 10 s after the launch");
  };
  const Moment first = now - 6.9;
  at(older, first, "RestartOrvanth 1.3.0 started; settings file C:\\RestartOrvanth.ini");
  at(older, first + kSecond, "Studio window found: process 100");
  // Two daily restarts and a button's, each with 10 s without a window.
  at(older, now - 6, "Daily restart: ended the studio's process 100");
  at(older, now - 6, launch);
  found(older, now - 6 + 10 * kSecond, 101);
  at(older, now - 5, "Daily restart: ended the studio's process 101");
  at(older, now - 5, launch);
  found(older, now - 5 + 10 * kSecond, 102);
  at(older, now - 4, "Restart asked for with the button: ended the studio's process 102");
  at(older, now - 4, launch);
  found(older, now - 4 + 10 * kSecond, 103);
  // A window gone, as older versions told a crash: 10 s.
  at(older, now - 3.5, launch + ", after the studio's window was gone");
  found(older, now - 3.5 + 10 * kSecond, 104);
  // A crash told by its exit code: 10 s.
  at(older, now - 3.25, "The studio crashed: process 104, exit code 0xC0000005 (access violation)");
  at(older, now - 3.25, launch + ", after the studio crashed");
  found(older, now - 3.25 + 10 * kSecond, 204);
  // Closed overnight: not watched, not without a window.
  at(older, now - 3, "Ended: the window was closed");
  at(current, now - 2.5, "RestartOrvanth 1.3.0 started; settings file C:\\RestartOrvanth.ini");
  at(current, now - 2.5 + kSecond, "Studio window found: process 104");
  // Hung: 12 s.
  at(current, now - 2, "The studio has not answered for 61 s: ending process 104");
  at(current, now - 2 + kSecond, launch + ", after the studio hung");
  found(current, now - 2 + 12 * kSecond, 105);
  // The studio file gone for two hours: 2 h 10 s.
  at(current, now - 1.5, "The studio file is missing: " + studio + "; looking again every 10 seconds");
  at(current, now - 1.5 + 7200 * kSecond, "The studio is there again: " + studio);
  at(current, now - 1.5 + 7200 * kSecond, launch);
  found(current, now - 1.5 + 7210 * kSecond, 106);
  // The last 24 hours: a daily restart (10 s) and a crash whose window took 5 minutes (310 s).
  at(current, now - 0.75, "Daily restart: ended the studio's process 106");
  at(current, now - 0.75, launch);
  found(current, now - 0.75 + 10 * kSecond, 107);
  at(current, now - 0.5, launch + ", after the studio's window was gone");
  at(current, now - 0.5 + 10 * kSecond, "No studio window within 10 seconds: launching " + studio + " again, in " +
                                             folder);
  at(current, now - 0.5 + 310 * kSecond, "Launched " + studio + " 30 times in all without a window, from " +
                                              FormatMoment(now - 0.5 + 10 * kSecond) + " to " +
                                              FormatMoment(now - 0.5 + 300 * kSecond));
  found(current, now - 0.5 + 310 * kSecond, 108);
  at(current, now - 0.25, "Ended: the window was closed");
  testing::WriteFileUtf8(dir / L"RestartOrvanth.log.1", older);
  testing::WriteFileUtf8(dir / L"RestartOrvanth.log", current);
}

TEST_F(Program, TheStateBoxTellsTheWeekFromTheLogWhileTheWatchdogGoesOn) {
  LocalClock clock;
  const Moment now = clock.Now();
  WriteWeekOfLog(scratch_.path(), now, studio_path_, Narrow(studio_.parent_path().wstring()) + "\\");
  // A restart time twelve hours away, to the minute: none comes during the test.
  const double restart_time = std::floor((now + 0.5 - std::floor(now + 0.5)) * 1440) / 1440;
  Moment next_restart = std::floor(now) + restart_time;
  if (next_restart <= now) next_restart += 1;
  DWORD studio = 0;
  const HWND window = StartWatching(restart_time, &studio);
  ASSERT_TRUE(studio);
  StudioProcess process(SystemProcessCalls(), nullptr, 0);
  process.Follow(FindStudioWindow());
  ASSERT_EQ(process.Pid(), studio);
  const ProcessStart started = process.StartTime();
  ASSERT_TRUE(started.at) << started.failure;

  // Posted: the box's own loop runs inside the command.
  ::PostMessageW(window, WM_SYSCOMMAND, kStateCommand, 0);
  const HWND box = ErrorBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(TextOf(box), "RestartOrvanth");
  const std::string text = ErrorText(box);
  const std::string log_path = Narrow((scratch_.path() / L"RestartOrvanth.log").wstring());
  for (const std::string& part : {
           "Программа: " + studio_path_ + "\n",
           "\nРаботает с " + FormatStateMoment(*started.at) + ", процесс " + std::to_string(studio) + ".\nПамять: ",
           "\nСледующий ежедневный перезапуск: " + FormatStateMoment(next_restart) + ".\n",
           "\nПоследний перезапуск: " + FormatStateMoment(now - 0.5) +
               ", программа завершилась или её окно пропало.\n",
           std::string("\nЗа последние 24 часа:\n"
                       "плановые перезапуски: 1 (ежедневные 1, кнопкой 0);\n"
                       "внеплановые перезапуски: 1 (сбой программы 0, программа завершилась или окно пропало 1, "
                       "программа зависла 0, превышен предел памяти 0, остановлена окном сообщения 0);\n"
                       "без окна программы: 5 мин.\n"),
           std::string("\nЗа последние 7 дней:\n"
                       "плановые перезапуски: 4 (ежедневные 3, кнопкой 1);\n"
                       "внеплановые перезапуски: 4 (сбой программы 1, программа завершилась или окно пропало 2, "
                       "программа зависла 1, превышен предел памяти 0, остановлена окном сообщения 0);\n"
                       "без окна программы: 2 ч 06 мин.\n"),
           "\nЖурнал помнит события с " + FormatStateMoment(now - 6.9) + "; более ранних в нём нет.\n",
           "\nЖурнал: " + log_path,
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n---\n" << text;
  }
  // The studio's memory now in whole MB, no limit set.
  const std::size_t memory_at = text.find("\nПамять: ");
  ASSERT_NE(memory_at, std::string::npos) << text;
  const std::string memory = text.substr(memory_at + 1, text.find('\n', memory_at + 1) - memory_at - 1);
  EXPECT_TRUE(memory.ends_with(" МБ.") && std::isdigit(static_cast<unsigned char>(memory[std::strlen("Память: ")])))
      << memory;

  // Modal for the whole program, while the watchdog goes on behind it.
  EXPECT_FALSE(::IsWindowEnabled(window));
  ::PostMessageW(window, WM_SYSCOMMAND, kStateCommand, 0);
  testing::KillAllTargets();
  const auto relaunched = TargetPid(12s);
  EXPECT_TRUE(relaunched) << "the watchdog stopped behind the state box";
  EXPECT_EQ(BoxCount(), 1) << "a second state box opened over the first";
  Dismiss(box);
  EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(window) != FALSE; }, 3s));
  EXPECT_EQ(BoxCount(), 0);
  EXPECT_TRUE(Closes(window)) << LogOf(scratch_.path());
}

// The moment a studio ended from outside comes back, as a measurement rather than
// a check: run by hand with --gtest_also_run_disabled_tests.
// One event as Wine's debug output shows a ReportEventW: the type and ID from
// advapi's fixme line of the call, the text from the eventlog channel's line after it.
struct ReportedEvent {
  unsigned type;
  unsigned id;
  std::string text;  // as Wine prints it: in quotes, a backslash doubled
  friend bool operator==(const ReportedEvent&, const ReportedEvent&) = default;
};

std::vector<ReportedEvent> ReportedEvents(const std::string& debug_output) {
  std::vector<ReportedEvent> events;
  std::istringstream lines(debug_output);
  std::string line;
  std::optional<ReportedEvent> call;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto fixme = line.find(":fixme:advapi:ReportEventW (");
    if (fixme != std::string::npos) {
      // (handle,0xTTTT,0xCCCC,0xIIIIIIII,sid,0xNNNN,...
      std::istringstream fields(line.substr(line.find('(', fixme) + 1));
      std::string handle, type, category, id;
      std::getline(fields, handle, ',');
      std::getline(fields, type, ',');
      std::getline(fields, category, ',');
      std::getline(fields, id, ',');
      call = ReportedEvent{static_cast<unsigned>(std::stoul(type, nullptr, 16)),
                           static_cast<unsigned>(std::stoul(id, nullptr, 16)), {}};
      continue;
    }
    const auto text = line.find(":eventlog:ReportEventW ");
    if (text != std::string::npos && call) {
      call->text = line.substr(text + std::strlen(":eventlog:ReportEventW "));
      events.push_back(*call);
      call.reset();
    }
  }
  return events;
}

// A log line's text as Wine prints a wide string it is handed.
std::string AsWinePrintsIt(const std::string& text) {
  std::string printed = "L\"";
  for (const char c : text) printed += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return printed + "\"";
}

// Wine keeps no event log, but says on its debug channels what it was asked:
// the source registered (advapi's fixme) and each event reported (its type and
// ID there, its text on the eventlog channel). Wine writes that to the Unix
// standard error, which a program started from Windows shares with its parent
// (the child's standard handles stand for its Unix input and output only), so
// the program is started from a Unix shell with its standard error in a file.
// Run so, it registers its source once and reports its start and its end with
// the texts of their log lines.
TEST_F(Program, TheStartAndTheEndGoToTheEventLogUnderTheProgramsSource) {
  const fs::path output = scratch_.path() / L"wine output.txt";
  const fs::path script = scratch_.path() / L"run.sh";
  const std::wstring unix_folder = UnixPath(scratch_.path());
  if (unix_folder.empty()) GTEST_SKIP() << "not under Wine: Windows keeps the events in its own log";
  testing::WriteFileUtf8(output, "");
  testing::WriteFileUtf8(script, "cd '" + Narrow(unix_folder) +
                                     "' || exit 1\n"
                                     "PATH=/usr/local/bin:/usr/bin:/bin:$PATH\n"
                                     "WINEDEBUG=-all,+eventlog,fixme+advapi exec wine RestartOrvanth.exe 2>'" +
                                     Narrow(UnixPath(output)) + "'\n");
  WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)));
  StartStudioFirst();
  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  Process shell(fs::path(system) / L"start.exe", L"/unix /bin/sh \"" + UnixPath(script) + L"\"", {});
  HWND window = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (window = ::FindWindowW(kMainWindowClass, kMainWindowCaption)) != nullptr; }));
  const win32::UniqueHandle program(::OpenProcess(SYNCHRONIZE, FALSE, testing::WindowOwner(window)));
  ASSERT_TRUE(program);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(::WaitForSingleObject(program.get(), 15000), WAIT_OBJECT_0);
  const std::string debug_output = testing::ReadFileUtf8(output);
  const std::string log = LogOf(scratch_.path());

  size_t registrations = 0;
  for (size_t at = 0; (at = debug_output.find("RegisterEventSourceW ((null),L\"RestartOrvanth\")", at)) != std::string::npos;
       ++at)
    ++registrations;
  EXPECT_EQ(registrations, 1u) << debug_output;

  // The log's own lines, their date and time cut off.
  const std::string start_tail = " started; settings file " + Narrow(ini_.wstring()) + "\r\n";
  const size_t start_end = log.find(start_tail);
  ASSERT_NE(start_end, std::string::npos) << log;
  const size_t start_begin = log.rfind("  RestartOrvanth ", start_end);
  ASSERT_NE(start_begin, std::string::npos) << log;
  const std::string started = log.substr(start_begin + 2, start_end + start_tail.size() - 2 - (start_begin + 2));
  const std::string ended = "Ended: the window was closed; the studio is not watched any more";
  ASSERT_NE(log.find("  " + ended + "\r\n"), std::string::npos) << log;
  const std::vector<ReportedEvent> events = ReportedEvents(debug_output);
  ASSERT_GE(events.size(), 2u) << debug_output;
  EXPECT_EQ(events.front(), (ReportedEvent{EVENTLOG_INFORMATION_TYPE, 1000, AsWinePrintsIt(started)})) << debug_output;
  // A person's close is a warning of its own: nothing watches the studio now.
  EXPECT_EQ(events.back(), (ReportedEvent{EVENTLOG_WARNING_TYPE, 2009, AsWinePrintsIt(ended)})) << debug_output;
}

TEST_F(Program, DISABLED_RelaunchDelayAfterAnOutsideEnd) {
  StartWatching(EncodeTimeOfDay(6, 30, 0, 0));
  // Seconds from the kill to the new studio's process (the watchdog's launch) and
  // to the studio's own first line (its start, the process's loading included).
  std::vector<double> launched, started;
  auto as_seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  for (int i = 0; i < 10; ++i) {
    testing::Pump(std::chrono::milliseconds(11000 + 97 * i));  // past the pause after a launch, at varied phases
    const HWND studio = testing::FindTargetWindow();
    ASSERT_TRUE(studio);
    const size_t starts = testing::ReadStandInLog(studio_.parent_path()).size();
    FILETIME killed_at{};
    ::GetSystemTimeAsFileTime(&killed_at);
    const auto killed_steady = std::chrono::steady_clock::now();
    testing::KillAllTargets();
    ASSERT_TRUE(WaitUntil([&] { return testing::ReadStandInLog(studio_.parent_path()).size() > starts; }, 15s));
    started.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed_steady).count());
    const DWORD pid = testing::ReadStandInLog(studio_.parent_path()).back().pid;
    win32::UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    FILETIME created{}, exited{}, kernel{}, user{};
    ASSERT_TRUE(process && ::GetProcessTimes(process.get(), &created, &exited, &kernel, &user));
    launched.push_back(as_seconds(created) - as_seconds(killed_at));
  }
  std::sort(launched.begin(), launched.end());
  std::sort(started.begin(), started.end());
  std::printf("after an outside end: launched median %.3f s, max %.3f s; started median %.3f s, max %.3f s\n",
              launched[launched.size() / 2], launched.back(), started[started.size() / 2], started.back());
}

}  // namespace
}  // namespace orvanth
