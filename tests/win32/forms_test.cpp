// The window framework: the application window's broadcasts, the close and
// session-end paths of a form, captions that need more room than designed, and
// the error box with the windows behind it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win32/application.h"
#include "platform/win32/edit.h"
#include "platform/win32/errors.h"
#include "platform/win32/form.h"
#include "platform/win32/std_controls.h"
#include "platform/win32/text.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;

class RecordingForm : public win32::TForm {
 public:
  explicit RecordingForm(win32::TApplication& application)
      : TForm(application, L"FormsTestForm", L"Forms test", 100, 100, 200, 90) {}
  std::vector<std::string> log;
  int closes_to_refuse = 0;

 protected:
  void DoCreate() override {
    log.push_back("create");
    throw std::runtime_error("create failed");
  }
  void DoClose() override {
    log.push_back("close");
    if (closes_to_refuse-- > 0) throw std::runtime_error("Unable to write to C:\\x.ini");
  }
  void DoSessionEnd(bool) override { log.push_back("session end"); }
};

RECT BoundsInParent(HWND child) {
  RECT r;
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Framework : public ::testing::Test {
 protected:
  win32::TApplication application;  // installs its error box; the test's capture replaces it
  testing::CapturedErrors captured;
  std::vector<std::string>& errors = captured.messages;
};

TEST_F(Framework, SettingsBroadcastsReachTheApplication) {
  int reloads = 0;
  application.OnSettingsChange = [&] { ++reloads; };
  ::SendMessageW(application.Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  ::SendMessageW(application.Handle(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(application.Title(), L"win32_tests");
}

TEST_F(Framework, CreateErrorsAreShownAndCloseErrorsKeepTheWindow) {
  RecordingForm form(application);
  form.Create();
  EXPECT_EQ(errors, (std::vector<std::string>{"create failed"}));
  form.closes_to_refuse = 1;
  ::PostMessageW(application.Handle(), WM_CLOSE, 0, 0);  // a close request to the application
  form.Show();
  testing::Pump(200ms);
  EXPECT_TRUE(::IsWindow(form.Handle())) << "a close whose handler fails leaves the window";
  EXPECT_EQ(errors.back(), "Unable to write to C:\\x.ini");
  ::PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(application.Run(form), 0) << "the loop ends once a close succeeds";
  EXPECT_EQ(form.Handle(), nullptr);
  EXPECT_EQ(form.log, (std::vector<std::string>{"create", "close", "close"}));
}

TEST_F(Framework, SessionEndRunsWithoutAClose) {
  RecordingForm form(application);
  EXPECT_EQ(::SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  ::SendMessageW(form.Handle(), WM_ENDSESSION, FALSE, 0);  // cancelled: nothing
  ::SendMessageW(form.Handle(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(form.log, (std::vector<std::string>{"session end"}));
}

TEST_F(Framework, LongCaptionsPushTheirNeighboursAndWidenTheWindow) {
  RecordingForm form(application);
  win32::TLabel label(form, 4, 8, 16, 13, L"A caption much longer than its design width");
  win32::TCustomEdit edit(form, 40, 4, 60, 21, L"");
  win32::TButton button(form, 120, 40, 40, 21, L"A longer button caption");
  form.Create();
  const RECT l = BoundsInParent(label.Handle());
  const RECT e = BoundsInParent(edit.Handle());
  const RECT b = BoundsInParent(button.Handle());
  EXPECT_GT(l.right - l.left, 100) << "the label sized itself to its caption";
  EXPECT_GT(e.left, l.right) << "the field moved out of the caption's way";
  EXPECT_EQ(e.right - e.left, 60);
  EXPECT_GT(b.right - b.left, 40) << "the button widened to its caption";
  EXPECT_NEAR((b.left + b.right) / 2, 140, 2) << "about its centre";
  RECT client;
  ::GetClientRect(form.Handle(), &client);
  EXPECT_GE(client.right, e.right) << "the window grew to hold the field";
}

// The error box as the user meets it. This thread is inside the box's own
// message loop while the box shows, so the user's steps run on a thread of
// their own, which also shows a window standing for another program's.
class BoxUser {
 public:
  // Waits for the box that `owner` owns, runs `steps` with it and the other
  // program's window, then presses OK.
  BoxUser(HWND owner, std::function<void(HWND box, HWND other_program)> steps)
      : thread_([this, owner, steps = std::move(steps)] { Run(owner, steps); }) {}
  ~BoxUser() {
    done_ = true;
    thread_.join();
  }
  BoxUser(const BoxUser&) = delete;
  BoxUser& operator=(const BoxUser&) = delete;

  bool found_box = false;
  std::wstring caption;
  std::string text;
  bool shows_icon = false;

 private:
  struct Search {
    HWND owner;
    HWND box;
  };

  static HWND FindBox(HWND owner) {
    Search search{owner, nullptr};
    ::EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          wchar_t name[16] = {};
          ::GetClassNameW(w, name, 16);
          if (::GetWindow(w, GW_OWNER) == s->owner && ::IsWindowVisible(w) && std::wstring(name) == L"#32770") {
            s->box = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box;
  }

  void Run(HWND owner, const std::function<void(HWND, HWND)>& steps) {
    // Behind the test's windows until a step brings it forward.
    const HWND other = ::CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW, 420, 120, 240, 120,
                                         nullptr, nullptr, nullptr, nullptr);
    ::SetWindowPos(other, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    HWND box = nullptr;
    found_box = testing::WaitUntil([&] { return (box = FindBox(owner)) != nullptr; }, 10s);
    if (found_box) {
      wchar_t title[64] = {};
      ::GetWindowTextW(box, title, 64);
      caption = title;
      wchar_t message[256] = {};
      ::GetDlgItemTextW(box, 0xFFFF, message, 256);
      text = win32::Narrow(message);
      ::EnumChildWindows(
          box,
          [](HWND w, LPARAM lp) -> BOOL {
            if ((::GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::IsWindowVisible(w) &&
                ::SendMessageW(w, STM_GETICON, 0, 0) != 0)
              *reinterpret_cast<bool*>(lp) = true;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&shows_icon));
      steps(box, other);
      // The OK button, pressed by the user: the box has the command.
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // The windows of this thread answer the system until the test is done with them.
    testing::WaitUntil([&] { return done_.load(); }, 60s);
    ::DestroyWindow(other);
  }

  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A form with two fields, the second one focused, active in front.
class FocusedForm {
 public:
  explicit FocusedForm(win32::TApplication& application)
      : form(application, L"ErrorBoxTestForm", L"Error box test", 100, 100, 260, 120),
        first(form, 8, 8, 100, 21, L"first"),
        second(form, 8, 40, 100, 21, L"second") {
    form.Show();
    ::SetForegroundWindow(form.Handle());
    ::SetFocus(second.Handle());
  }
  win32::TForm form;
  win32::TCustomEdit first;
  win32::TCustomEdit second;
};

// The activations of the thread's windows while it lives, as the system tells
// its hooks before each: the window, whether it was enabled, and whether the
// error box owned by `owner` still showed.
class ActivationRecorder {
 public:
  struct Activation {
    HWND window;
    bool enabled;
    bool box_showing;
  };
  explicit ActivationRecorder(HWND owner)
      : owner_(owner), hook_(::SetWindowsHookExW(WH_CBT, &Hook, nullptr, ::GetCurrentThreadId())) {
    current_ = this;
  }
  ~ActivationRecorder() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  ActivationRecorder(const ActivationRecorder&) = delete;
  ActivationRecorder& operator=(const ActivationRecorder&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  std::vector<Activation> activations;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && current_) {
      const HWND window = reinterpret_cast<HWND>(wp);
      std::pair<HWND, bool> search(current_->owner_, false);
      ::EnumThreadWindows(
          ::GetCurrentThreadId(),
          [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<std::pair<HWND, bool>*>(lp);
            if (::GetWindow(w, GW_OWNER) == s->first && ::IsWindowVisible(w)) s->second = true;
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&search));
      current_->activations.push_back({window, ::IsWindowEnabled(window) != FALSE, search.second});
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
  }

  static inline ActivationRecorder* current_ = nullptr;
  HWND owner_;
  HHOOK hook_;
};

bool WaitForForeground(HWND window) {
  return testing::WaitUntil([&] { return ::GetForegroundWindow() == window; }, 5s);
}

TEST_F(Framework, ClosingTheErrorBoxGivesTheWindowAndItsFocusBack) {
  FocusedForm f(application);
  ASSERT_EQ(::GetForegroundWindow(), f.form.Handle());
  ASSERT_EQ(::GetFocus(), f.second.Handle());
  bool box_in_front = false;
  bool form_disabled = false;
  ActivationRecorder recorder(application.Handle());
  ASSERT_TRUE(recorder.Hooked());
  {
    BoxUser user(application.Handle(), [&](HWND box, HWND) {
      box_in_front = WaitForForeground(box);
      form_disabled = !::IsWindowEnabled(f.form.Handle());
    });
    application.ShowException(std::runtime_error("The studio path is wrong"));
    EXPECT_TRUE(::IsWindowEnabled(f.form.Handle()));
    EXPECT_EQ(::GetActiveWindow(), f.form.Handle()) << "the window that was active is active again";
    EXPECT_EQ(::GetForegroundWindow(), f.form.Handle()) << "and in front of the other program's";
    EXPECT_EQ(::GetFocus(), f.second.Handle()) << "the field that had the focus has it again";
    // Windows hands the activation, as a box goes, to the window next in line
    // that may take it: the hidden owner may not, nor a disabled window, and then
    // another program's window gets it. The window must take it while the box
    // still shows, enabled by then, and nothing else after it.
    ASSERT_FALSE(recorder.activations.empty());
    const auto& last = recorder.activations.back();
    EXPECT_EQ(last.window, f.form.Handle()) << "the last activation";
    EXPECT_TRUE(last.enabled) << "the window was still disabled when activated";
    EXPECT_TRUE(last.box_showing) << "the window was activated only after the box had gone";
    for (const auto& activation : recorder.activations) {
      EXPECT_NE(activation.window, application.Handle()) << "the hidden owner took the activation";
    }
    ASSERT_TRUE(user.found_box);
    // The box itself is as it always was: the application's, with its caption, stop icon and text.
    EXPECT_EQ(user.caption, application.Title());
    EXPECT_EQ(user.text, "The studio path is wrong.");
    EXPECT_TRUE(user.shows_icon);
  }
  EXPECT_TRUE(box_in_front);
  EXPECT_TRUE(form_disabled) << "the window takes no input while the box shows";
  EXPECT_FALSE(application.ShowsErrorBox());
  EXPECT_EQ(application.ErrorBox(), nullptr);
}

TEST_F(Framework, AClickOnTheWindowBehindTheErrorBoxOrItsActivationBringsTheBoxForward) {
  FocusedForm f(application);
  const HWND form = f.form.Handle();
  bool clicked = false;
  bool activated = false;
  {
    BoxUser user(application.Handle(), [&](HWND box, HWND other_program) {
      // Another program comes in front; then the user clicks the window behind
      // the box: the system tells the disabled window of the click.
      ::SetForegroundWindow(other_program);
      if (!WaitForForeground(other_program)) return;
      ::SendMessageW(form, WM_SETCURSOR, reinterpret_cast<WPARAM>(form), MAKELPARAM(HTERROR, WM_LBUTTONDOWN));
      clicked = WaitForForeground(box);
      // Again, and now the window's taskbar button, which activates the window.
      ::SetForegroundWindow(other_program);
      if (!WaitForForeground(other_program)) return;
      ::SetForegroundWindow(form);
      activated = WaitForForeground(box);
    });
    application.ShowException(std::runtime_error("Unable to write to C:\\x.ini"));
    EXPECT_EQ(::GetActiveWindow(), form) << "the window is active again once the box is closed";
    EXPECT_EQ(::GetFocus(), f.second.Handle());
  }
  EXPECT_TRUE(clicked) << "a click on the window behind the box left the box behind the other program";
  EXPECT_TRUE(activated) << "the window's activation left the box behind the other program";
}

}  // namespace
}  // namespace orvanth
