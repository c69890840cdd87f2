/*
 * Runs timers on the real window backend while the test thread pumps messages, checking ticking,
 * stopping, backlog and handler errors. The timers tick without an explicit enable call.
 */
#include "platform/win32/window_timer.h"

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "test_support.h"

namespace orvanth {
namespace {

using namespace std::chrono_literals;

TEST(WindowTimer, TicksThroughTheMessageLoopWhileEnabled) {
  TTimer timer(win32::WindowTimerBackend());
  int ticks = 0;
  timer.SetInterval(50);
  timer.SetOnTimer([&] { ++ticks; });
  ASSERT_TRUE(testing::WaitUntil([&] { return ticks >= 3; }, 5s));
  timer.SetEnabled(false);
  const int stopped_at = ticks;
  // 300 ms spans six 50 ms periods, so a timer still running would change the count.
  testing::Pump(300ms);
  EXPECT_EQ(ticks, stopped_at);
}

TEST(WindowTimer, TicksDoNotPileUpWhileTheThreadIsBusy) {
  TTimer timer(win32::WindowTimerBackend());
  int ticks = 0;
  timer.SetInterval(20);
  timer.SetOnTimer([&] { ++ticks; });
  ::Sleep(500);  // about 25 periods pass without a message loop
  testing::Pump(30ms);
  // Queued ticks would give about 25; two allows one overdue tick plus one falling due during the
  // 30 ms pump.
  EXPECT_LE(ticks, 2);
}

TEST(WindowTimer, ErrorsInTheHandlerReachTheErrorHandler) {
  testing::CapturedErrors shown;
  TTimer timer(win32::WindowTimerBackend());
  timer.SetInterval(20);
  timer.SetOnTimer([&] {
    // Must precede the throw, which skips whatever follows; a second tick would add another
    // message and break the exact comparison below.
    timer.SetEnabled(false);
    throw std::runtime_error("tick failed");
  });
  EXPECT_TRUE(testing::WaitUntil([&] { return !shown.messages.empty(); }, 5s));
  EXPECT_EQ(shown.messages, std::vector<std::string>{"tick failed"});
}

}  // namespace
}  // namespace orvanth
