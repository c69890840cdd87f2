#include "platform/timer.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/exceptions.h"

namespace orvanth {
namespace {

// The system's window timer, on a clock that moves only when the test moves it:
// a started count falls due one interval after its start, and then every interval.
struct FakeSystemTimer {
  bool refuse = false;
  std::function<void()> tick;
  std::optional<long> due;
  unsigned interval = 0;
  long now = 0;

  // Moves the clock on, delivering each period that falls due on the way.
  void Advance(long ms) {
    const long end = now + ms;
    while (due && *due <= end) {
      now = *due;
      due = now + static_cast<long>(interval);
      tick();
    }
    now = end;
  }
};

class FakeBackend : public TimerBackend {
 public:
  explicit FakeBackend(FakeSystemTimer& system) : system_(system) {}
  bool Start(unsigned ms) override {
    if (system_.refuse) return false;
    system_.interval = ms;
    system_.due = system_.now + static_cast<long>(ms);
    return true;
  }
  void Stop() override { system_.due.reset(); }

 private:
  FakeSystemTimer& system_;
};

class Timer : public ::testing::Test {
 protected:
  TTimer::BackendFactory Factory() {
    return [this](std::function<void()> tick) {
      system.tick = std::move(tick);
      return std::make_unique<FakeBackend>(system);
    };
  }
  FakeSystemTimer system;
  int ticks = 0;
};

TEST_F(Timer, TicksEveryIntervalOnlyWhileEnabledWithIntervalAndHandler) {
  TTimer timer(Factory());
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  system.Advance(5000);  // no handler yet: nothing runs
  timer.SetOnTimer([&] { ++ticks; });
  system.Advance(3000);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(false);
  system.Advance(3000);
  EXPECT_EQ(ticks, 3);
  timer.SetEnabled(true);
  timer.SetInterval(0);
  system.Advance(3000);
  EXPECT_EQ(ticks, 3);
}

TEST_F(Timer, ADifferentValueRestartsTheCountTheSameValueLeavesIt) {
  TTimer timer(Factory());
  timer.SetOnTimer([&] { ++ticks; });
  system.Advance(700);
  timer.SetInterval(1000);  // the same: the count goes on
  timer.SetEnabled(true);
  system.Advance(300);
  EXPECT_EQ(ticks, 1);
  system.Advance(700);
  timer.SetInterval(10000);  // a different one: a full interval from now
  system.Advance(9999);
  EXPECT_EQ(ticks, 1);
  system.Advance(1);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  system.Advance(5000);
  timer.SetEnabled(true);  // re-enabled: a full interval from now too
  system.Advance(9999);
  EXPECT_EQ(ticks, 2);
  system.Advance(1);
  EXPECT_EQ(ticks, 3);
}

TEST_F(Timer, RefusedTimerRaisesAndStaysStopped) {
  TTimer timer(Factory());
  timer.SetEnabled(false);
  timer.SetOnTimer([&] { ++ticks; });
  system.refuse = true;
  try {
    timer.SetEnabled(true);
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_TRUE(timer.Enabled());
  system.Advance(5000);
  EXPECT_EQ(ticks, 0) << "a refused timer ticked";
  // Once the system has a timer again, the next change starts the count.
  system.refuse = false;
  timer.SetInterval(500);
  system.Advance(1000);
  EXPECT_EQ(ticks, 2);
}

TEST_F(Timer, APeriodDeliveredAfterTheStopIsDropped) {
  TTimer timer(Factory());
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetEnabled(false);
  system.tick();  // the system had already posted it
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace orvanth
