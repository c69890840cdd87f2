#include "platform/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace orvanth {
namespace {

// Records what the timer asks of the system.
struct BackendLog {
  std::vector<std::string> calls;
  bool refuse = false;
  std::function<void()> tick;
};

class FakeBackend : public TimerBackend {
 public:
  explicit FakeBackend(BackendLog& log) : log_(log) {}
  bool Start(unsigned ms) override {
    log_.calls.push_back("start " + std::to_string(ms));
    return !log_.refuse;
  }
  void Stop() override { log_.calls.push_back("stop"); }

 private:
  BackendLog& log_;
};

TTimer::BackendFactory FactoryFor(BackendLog& log) {
  return [&log](std::function<void()> tick) {
    log.tick = std::move(tick);
    return std::make_unique<FakeBackend>(log);
  };
}

TEST(TTimer, StartsOnlyWhenEnabledWithIntervalAndHandler) {
  BackendLog log;
  TTimer timer(FactoryFor(log));
  EXPECT_EQ(timer.Interval(), 1000u);
  timer.SetEnabled(false);
  int ticks = 0;
  timer.SetOnTimer([&] { ++ticks; });
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop", "stop"}));
  log.calls.clear();
  timer.SetEnabled(true);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop", "start 1000"}));
  log.tick();
  EXPECT_EQ(ticks, 1);
}

TEST(TTimer, SameValueKeepsTheCountADifferentOneRestartsIt) {
  BackendLog log;
  TTimer timer(FactoryFor(log));
  timer.SetOnTimer([] {});
  log.calls.clear();
  timer.SetInterval(1000);
  timer.SetEnabled(true);
  EXPECT_TRUE(log.calls.empty());
  timer.SetInterval(10000);
  timer.SetInterval(10000);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop", "start 10000"}));
  log.calls.clear();
  timer.SetInterval(0);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop"}));
}

TEST(TTimer, RefusedTimerRaisesAndStaysStopped) {
  BackendLog log;
  TTimer timer(FactoryFor(log));
  timer.SetEnabled(false);
  timer.SetOnTimer([] { FAIL() << "a stopped timer ticked"; });
  log.refuse = true;
  try {
    timer.SetEnabled(true);
    FAIL() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_TRUE(timer.Enabled());
}

TEST(TTimer, LateTickAfterStopIsDropped) {
  BackendLog log;
  TTimer timer(FactoryFor(log));
  int ticks = 0;
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetEnabled(false);
  log.tick();
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace orvanth
