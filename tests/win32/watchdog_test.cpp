// The program's parts on a window of the test's own: the system menu's items,
// the notifications' news and a second start's request are the watchdog's from
// the moment the window opens it to the moment it shuts it, and it takes none
// of the window's messages before or after (the window's last messages come
// after the parts are gone); the log it hands out reaches the file.
#include "watchdog.h"

#include <gtest/gtest.h>

#include "platform/win32/application.h"
#include "platform/win32/form.h"
#include "system_menu.h"
#include "test_support.h"

namespace orvanth {
namespace {

TEST(WatchdogParts, TakeTheWindowsMessagesFromOpenToShutOnly) {
  testing::ScratchDir scratch;
  LocalClock clock;
  LogFile file((scratch.path() / L"RestartOrvanth.log").wstring(), clock);
  win32::TApplication application;
  win32::TForm form(application, L"WatchdogTestForm", L"Watchdog test", 0, 0, 200, 90);
  Watchdog watchdog(application, file);

  const HMENU menu = ::GetSystemMenu(form.Handle(), FALSE);
  ASSERT_TRUE(menu);
  const UINT activate = ::RegisterWindowMessageW(kActivateMessage);
  const UINT absent = static_cast<UINT>(-1);
  // Each message the parts take, as the window hands it over.
  struct Message {
    const char* name;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  };
  const Message messages[] = {
      {"the notifications' news", kNotifyNewsMessage, 0, 0},
      {"a second start's request", activate, 0, 0},
  };
  auto taken = [&](const Message& m) {
    LRESULT result = 1;
    return watchdog.HandleMessage(m.msg, m.wp, m.lp, result);
  };

  for (const Message& m : messages) EXPECT_FALSE(taken(m)) << m.name << ", before Open";
  EXPECT_EQ(::GetMenuState(menu, kStateCommand, MF_BYCOMMAND), absent);

  Moment next_restart = 0;
  watchdog.Open(form, [] { return std::string("C:\\Orvanth\\Studio.exe"); }, next_restart);
  EXPECT_NE(::GetMenuState(menu, kStateCommand, MF_BYCOMMAND), absent);
  EXPECT_EQ(watchdog.Keeper().MaxMemoryMB(), 0u) << "no limit until [Watchdog] says so";
  for (const Message& m : messages) EXPECT_TRUE(taken(m)) << m.name << ", once open";

  watchdog.Log().Write("A line through the chain");
  EXPECT_NE(testing::ReadFileUtf8(scratch.path() / L"RestartOrvanth.log").find("A line through the chain"),
            std::string::npos);

  watchdog.Shut();
  for (const Message& m : messages) EXPECT_FALSE(taken(m)) << m.name << ", after Shut";
  // Nothing was sent, nothing is under way: the close returns.
  watchdog.Close(0);
}

}  // namespace
}  // namespace orvanth
