// The window framework: the application window's broadcasts, the close and
// session-end paths of a form, and captions that need more room than designed.
#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/application.h"
#include "platform/win32/edit.h"
#include "platform/win32/form.h"
#include "platform/win32/std_controls.h"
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
  void DoSessionEnd() override { log.push_back("session end"); }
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

}  // namespace
}  // namespace orvanth
