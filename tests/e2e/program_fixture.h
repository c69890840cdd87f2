// The whole program under Wine, as the end-to-end tests drive it: a scratch copy
// of RestartOrvanth.exe with its own settings file, watching the stand-in
// studio program, and what the tests read of its windows and its log.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Unit1.h"
#include "platform/time_text.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth::testing {

inline constexpr char kRestartNow[] = "Перезапустить сейчас";

struct Child {
  HWND window;
  std::wstring window_class;
  std::string text;
};

std::string TextOf(HWND window);
std::wstring ClassOf(HWND window);
// The visible top-level window of a class that a process owns.
HWND TopWindowOf(DWORD pid, const wchar_t* window_class);
std::vector<Child> ChildrenOf(HWND parent);
// The Unix path of a file under Wine; empty elsewhere.
std::wstring UnixPath(const std::filesystem::path& path);
// Sets or clears the immutable attribute of a file from the Linux side: as root,
// Wine writes through read-only bits, but not through this.
bool SetImmutable(const std::filesystem::path& file, bool immutable);
// The program's activity log in `folder`.
std::string LogOf(const std::filesystem::path& folder);
// How long a window that answers may take. The watchdog's thread works at each
// tick, and most at a launch: under Wine, ShellExecuteExW returns only once the
// new process has started (Wine's process creation waits for the child to report
// to the wineserver), which on a loaded 2-core machine took up to 121 ms of a
// 160 ms tick, and once held the window past 200 ms. What these checks look for
// lasts seconds: a wait on a hung studio, on a web server (its 5 s and 10 s
// time-outs), a modal loop; and Windows itself calls a window hung only after
// 5 s without an answer. One second lies between, with room on either side.
inline constexpr DWORD kAnswerMs = 1000;
// True when `window` answers a message within kAnswerMs.
bool Answers(HWND window);
// The computer's name as the program's {host} gives it.
std::string HostName();
// Each byte of `text` but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncoded(const std::string& text);

// A studio PC set up for the station's checks for one test, as it was again
// after it: signed in by itself as this user, Windows' crash box off for this
// user, and the copy at `exe` started at sign-in. Under Wine the other checks
// are fine or cannot be read, which tells nothing.
class SetUpPc {
 public:
  explicit SetUpPc(const std::filesystem::path& exe);

 private:
  PrefixValue auto_logon_;
  PrefixValue user_;
  PrefixValue domain_;
  PrefixValue dont_show_;
  PrefixValue run_;
  PrefixValue approved_;
};

// The program and the stand-in studio of one test, each ended at its end.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    KillAllTargets();
    std::filesystem::copy_file(BinDir() / L"RestartOrvanth.exe", exe_);
    std::filesystem::create_directories(studio_.parent_path());
    std::filesystem::copy_file(StandInExe(), studio_);
  }
  void TearDown() override {
    if (immutable_) SetImmutable(ini_, false);
    if (program_) program_->Kill();
    KillAllTargets();
  }

  // [Setting] with the studio and the restart time, and `sections` after it
  // as they are ("[Watchdog]\r\nRestartHung=1\r\n").
  void WriteSettings(const std::string& studio, const std::string& time, const std::string& sections = {}) {
    WriteFileUtf8(ini_, "[Setting]\r\nStudio=" + studio + "\r\nTime=" + time + "\r\n" + sections);
  }
  std::string Settings() { return ReadFileUtf8(ini_); }
  std::string TimeText(double value) { return TimeToText(value, format_); }

  void Start() { program_.emplace(exe_, L"", scratch_.path()); }
  // A studio that runs before the program starts: the first tick finds it, and
  // from then on the watchdog looks every second.
  void StartStudioFirst() {
    studio_first_.emplace(studio_, L"", studio_.parent_path());
    ASSERT_TRUE(WaitUntil([] { return FindTargetWindow() != nullptr; }));
  }
  HWND Window() {
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = TopWindowOf(program_->pid(), kMainWindowClass)) != nullptr; }));
    return window;
  }
  HWND ErrorBox(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    HWND box = nullptr;
    WaitUntil([&] { return (box = TopWindowOf(program_->pid(), L"#32770")) != nullptr; }, timeout);
    return box;
  }
  std::string ErrorText(HWND box) { return TextOf(::GetDlgItem(box, 0xFFFF)); }
  void Dismiss(HWND box) {
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(box); }));
  }
  std::vector<Child> Edits(HWND window) {
    std::vector<Child> edits;
    for (const Child& c : ChildrenOf(window))
      if (_wcsicmp(c.window_class.c_str(), L"Edit") == 0) edits.push_back(c);
    return edits;
  }
  void ClickRestartNow(HWND window) {
    for (const Child& c : ChildrenOf(window)) {
      if (c.text == kRestartNow) {
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(c.window), BN_CLICKED),
                       reinterpret_cast<LPARAM>(c.window));
        return;
      }
    }
    ADD_FAILURE() << "no restart-now button";
  }
  // The process that shows the studio window now, once one does.
  std::optional<DWORD> TargetPid(std::chrono::milliseconds timeout) {
    HWND window = nullptr;
    if (!WaitUntil([&] { return (window = FindTargetWindow()) != nullptr; }, timeout)) return std::nullopt;
    return WindowOwner(window);
  }
  bool Closes(HWND window) {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return ::WaitForSingleObject(program_->handle(), 15000) == WAIT_OBJECT_0;
  }

  // The program with the studio already running and the given restart time: its
  // window, once the watchdog has seen the studio, whose process goes to `studio_pid`.
  HWND StartWatching(double restart_time, DWORD* studio_pid = nullptr) {
    WriteSettings(studio_path_, TimeText(restart_time));
    StartStudioFirst();
    Start();
    const HWND window = Window();
    const auto pid = TargetPid(std::chrono::seconds(5));
    EXPECT_TRUE(pid) << "no studio";
    if (studio_pid) *studio_pid = pid.value_or(0);
    return window;
  }
  // The program beside the studio already running, the restart time at 6:30 and
  // `sections` after [Setting]: the studio's process once the log has found it
  // (its window to `window`); none when the studio was not found within 5 s.
  std::optional<DWORD> WatchFound(const std::string& sections, HWND* window = nullptr) {
    WriteSettings(studio_path_, TimeText(EncodeTimeOfDay(6, 30, 0, 0)), sections);
    StartStudioFirst();
    Start();
    const HWND shown = Window();
    if (window) *window = shown;
    const auto pid = TargetPid(std::chrono::seconds(5));
    if (!pid) return std::nullopt;
    const std::string found = "Studio window found: process " + std::to_string(*pid);
    if (!WaitUntil([&] { return LogOf(scratch_.path()).find(found) != std::string::npos; }, std::chrono::seconds(5)))
      return std::nullopt;
    return pid;
  }
  HWND FileField(HWND window) { return Edits(window).at(0).window; }
  HWND TimeField(HWND window) { return Edits(window).at(1).window; }
  static void SetText(HWND edit, const std::string& text) {
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(win32::Widen(text).c_str()));
  }
  // Types `text` over the field's whole text, as keys would, then leaves the field with Tab.
  static void TypeOver(HWND edit, const std::string& text) {
    ::PostMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t c : win32::Widen(text)) ::PostMessageW(edit, WM_CHAR, c, 1);
    ::PostMessageW(edit, WM_KEYDOWN, VK_TAB, 1);
    ::PostMessageW(edit, WM_KEYUP, VK_TAB, 0xC0000001);
  }
  // The program's visible dialog boxes: its error boxes and the browse dialog.
  int BoxCount() {
    struct Count {
      DWORD pid;
      int n;
    } count{program_->pid(), 0};
    ::EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* c = reinterpret_cast<Count*>(lp);
          if (WindowOwner(w) == c->pid && ::IsWindowVisible(w) && ClassOf(w) == L"#32770") ++c->n;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
  }
  // A copy of the stand-in at `exe`, its folders made.
  static void PlaceStudio(const std::filesystem::path& exe) {
    std::filesystem::create_directories(exe.parent_path());
    std::filesystem::copy_file(StandInExe(), exe, std::filesystem::copy_options::overwrite_existing);
  }

  ScratchDir scratch_{L"orvanth program"};
  std::filesystem::path exe_ = scratch_.path() / L"RestartOrvanth.exe";
  std::filesystem::path ini_ = scratch_.path() / L"RestartOrvanth.ini";
  std::filesystem::path studio_ = scratch_.path() / L"Orvanth Studio" / L"OrvanthStudio.exe";
  std::string studio_path_ = win32::Narrow(studio_.wstring());
  TimeFormat format_ = win32::ReadTimeFormat(::GetThreadLocale());
  std::optional<Process> studio_first_;
  std::optional<Process> program_;
  bool immutable_ = false;
  // The prefix as a studio PC set up as the README says, so that the station
  // tells nothing but what a test sets itself.
  SetUpPc set_up_pc_{exe_};
};

}  // namespace orvanth::testing
