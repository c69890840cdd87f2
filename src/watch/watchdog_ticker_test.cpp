// One tick at a time: a tick dispatched by a modal loop inside another does
// nothing, and a tick ended by an exception lets the next one run.
#include "watch/scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "watch/scheduler_fakes.h"

namespace orvanth {
namespace {

using namespace scheduler_testing;

// A host that, inside one of its calls, starts another tick of the same ticker,
// as a modal loop inside that call would by dispatching the timer's next message.
// It notes what the inner tick did to the host: the calls it made, the ends, the
// launches, the interval and the moment it left behind.
class ReenteringHost : public FakeHost {
 public:
  enum Call { kRestartTime, kWindow, kClose, kStart, kSetInterval };

  ReenteringHost(WatchdogTicker& ticker, Moment& next, Clock& clock, Call inside)
      : ticker_(ticker), next_(next), clock_(clock), inside_(inside) {}

  bool inner_ran = true;
  bool reentered = false;
  int calls = 0;
  int calls_by_inner = -1;
  int kills_by_inner = -1;
  int launch_attempts_by_inner = -1;
  bool interval_changed_by_inner = true;
  bool moment_changed_by_inner = true;

  double RestartTime() override {
    Enter(kRestartTime);
    return FakeHost::RestartTime();
  }
  bool TargetWindowExists() override {
    Enter(kWindow);
    return FakeHost::TargetWindowExists();
  }
  void CloseOrvanth() override {
    Enter(kClose);
    FakeHost::CloseOrvanth();
  }
  void StartOrvanth() override {
    Enter(kStart);
    FakeHost::StartOrvanth();
  }
  void SetTimerInterval(unsigned ms) override {
    Enter(kSetInterval);
    FakeHost::SetTimerInterval(ms);
  }

 private:
  void Enter(Call call) {
    ++calls;
    if (call != inside_ || reentered) return;
    reentered = true;
    const int calls_before = calls;
    const int kills_before = kills;
    const int launch_attempts_before = launch_attempts;
    const unsigned interval_before = interval;
    const Moment next_before = next_;
    inner_ran = ticker_.Run(next_, *this, clock_);
    calls_by_inner = calls - calls_before;
    kills_by_inner = kills - kills_before;
    launch_attempts_by_inner = launch_attempts - launch_attempts_before;
    interval_changed_by_inner = interval != interval_before;
    moment_changed_by_inner = next_ != next_before;
  }

  WatchdogTicker& ticker_;
  Moment& next_;
  Clock& clock_;
  Call inside_;
};

TEST(WatchdogTicker, ATickThatStartsWhileAnotherRunsDoesNothing) {
  // Each tick is a restart that is due with no studio window, so that a tick
  // that ran would read the restart time, end, look, launch and set the interval.
  const struct {
    const char* name;
    ReenteringHost::Call inside;
  } cases[] = {
      {"while the restart time is read", ReenteringHost::kRestartTime},
      {"while the studio is ended", ReenteringHost::kClose},
      {"while its window is looked for", ReenteringHost::kWindow},
      {"while the shell launches it (a prompt, a COM wait)", ReenteringHost::kStart},
      {"while the interval is set", ReenteringHost::kSetInterval},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    clock.wall_ms = Wall(2026, 12, 15, 9, 0, 0);
    Moment next = 0;
    WatchdogTicker ticker;
    ReenteringHost host(ticker, next, clock, c.inside);
    host.restart_time = EncodeTimeOfDay(4, 0, 0, 0);
    host.interval = kWatchIntervalMs;
    MakeRestartDue(next, clock);
    EXPECT_TRUE(ticker.Run(next, host, clock));
    ASSERT_TRUE(host.reentered);
    EXPECT_FALSE(host.inner_ran);
    EXPECT_EQ(host.calls_by_inner, 0) << "the inner tick asked the host for something";
    EXPECT_EQ(host.kills_by_inner, 0);
    EXPECT_EQ(host.launch_attempts_by_inner, 0);
    EXPECT_FALSE(host.interval_changed_by_inner);
    EXPECT_FALSE(host.moment_changed_by_inner);
    // The outer tick did its whole work, once.
    EXPECT_EQ(host.launch_attempts, 1);
    EXPECT_EQ(host.interval, kLaunchIntervalMs);
    EXPECT_DOUBLE_EQ(next, At(2026, 12, 16, 4, 0, 0));
    EXPECT_FALSE(ticker.Running());
    // Once it is over, the next tick runs as usual.
    clock.wall_ms += kLaunchIntervalMs;
    host.TargetGone();
    EXPECT_TRUE(ticker.Run(next, host, clock));
    EXPECT_EQ(host.launch_attempts, 2);
  }
}

// A launch that ends by an exception (the timer refused, the log in trouble).
class ThrowingHost : public FakeHost {
 public:
  bool throw_on_start = true;
  void StartOrvanth() override {
    FakeHost::StartOrvanth();
    if (throw_on_start) throw std::runtime_error("launch failed");
  }
};

TEST(WatchdogTicker, ATickEndedByAnExceptionLetsTheNextOneRun) {
  FakeClock clock;
  clock.wall_ms = Wall(2026, 12, 15, 9, 0, 0);
  ThrowingHost host;
  host.restart_time = EncodeTimeOfDay(4, 0, 0, 0);
  Moment next = 0;
  ScheduleNextRestart(next, host, clock);
  WatchdogTicker ticker;
  EXPECT_THROW(ticker.Run(next, host, clock), std::runtime_error);
  EXPECT_FALSE(ticker.Running());
  host.throw_on_start = false;
  host.TargetGone();
  clock.wall_ms += kLaunchIntervalMs;
  EXPECT_TRUE(ticker.Run(next, host, clock));
  EXPECT_EQ(host.launch_attempts, 2);
  EXPECT_EQ(host.interval, kLaunchIntervalMs);
}
}  // namespace
}  // namespace orvanth
