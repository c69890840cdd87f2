// The window's system menu in the test's own process (another process's menu
// is out of reach under Wine): the items appended, each check mark read from
// the settings file as the menu opens, and the test notification greyed out
// until an address is set.
#include "system_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/application.h"
#include "platform/win32/text.h"
#include "test_support.h"
#include "watch/studio_keeper_fakes.h"

namespace orvanth {
namespace {

class SystemMenuItems : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = ::CreateWindowExW(0, L"Static", L"menu", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window_);
  }
  void TearDown() override { ::DestroyWindow(window_); }

  // The state of `command` once the menu has been made ready to open.
  UINT StateOf(SystemMenu& menu, UINT command) {
    const HMENU system = ::GetSystemMenu(window_, FALSE);
    LRESULT result = 0;
    menu.HandleMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system), MAKELPARAM(0, TRUE), result);
    return ::GetMenuState(system, command, MF_BYCOMMAND);
  }
  SystemMenuContext Context(win32::Notifier& notifier) {
    return SystemMenuContext{application_, window_, keeper_.log, L"", win32::Narrow(ini_.wstring()),
                             keeper_.keeper, [] { return StudioNow{}; }, notifier, WM_APP + 0x202};
  }

  win32::TApplication application_;
  keeper_testing::Keeper keeper_;
  testing::ScratchDir scratch_;
  std::filesystem::path ini_ = scratch_.path() / L"RestartOrvanth.ini";
  HWND window_ = nullptr;
};

TEST_F(SystemMenuItems, TheCheckMarksFollowTheFileAndTheTestNeedsAnAddress) {
  win32::Notifier notifier([](const WebRequest&) { return WebAnswer{200, 0, {}}; });
  SystemMenu menu(Context(notifier));
  EXPECT_EQ(StateOf(menu, kSendTestCommand) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "not started";
  EXPECT_EQ(StateOf(menu, kRestartBlockedCommand) & MF_CHECKED, 0u);

  testing::WriteFileUtf8(ini_, "[Watchdog]\r\nRestartBlocked=1\r\nRestartHung=0\r\n");
  EXPECT_EQ(StateOf(menu, kRestartBlockedCommand) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(StateOf(menu, kRestartHungCommand) & MF_CHECKED, 0u);
  LRESULT result = 0;
  EXPECT_TRUE(menu.HandleMessage(WM_SYSCOMMAND, kRestartBlockedCommand, 0, result));
  EXPECT_EQ(StateOf(menu, kRestartBlockedCommand) & MF_CHECKED, 0u);
  EXPECT_NE(testing::ReadFileUtf8(ini_).find("RestartBlocked=0"), std::string::npos);
  EXPECT_TRUE(keeper_.log.Has("A studio stopped by a box of its own is no longer restarted"));

  NotifyOptions heartbeat_only;
  heartbeat_only.heartbeat_url = "http://127.0.0.1:9/beat";
  notifier.Start(heartbeat_only, nullptr, 0, {});
  EXPECT_EQ(StateOf(menu, kSendTestCommand) & MF_GRAYED, static_cast<UINT>(MF_GRAYED)) << "no event address";

  win32::Notifier with_address([](const WebRequest&) { return WebAnswer{200, 0, {}}; });
  NotifyOptions options;
  options.url = "http://127.0.0.1:9/e";
  with_address.Start(options, nullptr, 0, {});
  SystemMenu ready(Context(with_address));
  EXPECT_EQ(StateOf(ready, kSendTestCommand) & MF_GRAYED, 0u);
  notifier.Close(0);
  with_address.Close(0);
}

}  // namespace
}  // namespace orvanth
