// What the watchdog costs while it watches: one tick with the target running
// (a clock read, a comparison, a window lookup), and the readings of the time
// texts that a restart tick and a start-up make.
#include <benchmark/benchmark.h>

#include "RXSpin/spin_time.h"
#include "platform/time_text.h"
#include "restart/scheduler.h"

namespace orvanth {
namespace {

class SteadyClock : public Clock {
 public:
  Moment Now() override { return now += 1.0 / 86400.0; }
  Moment Today() override { return 46371.0; }
  Moment now = 46371.25;
};

class RunningTarget : public WatchdogHost {
 public:
  double RestartTime() override { return 0.5; }
  bool TargetWindowExists() override { return true; }
  void CloseOrvanth() override {}
  void StartOrvanth() override {}
  void SetTimerInterval(unsigned ms) override { benchmark::DoNotOptimize(ms); }
};

void BM_TickWhileWatching(benchmark::State& state) {
  SteadyClock clock;
  RunningTarget host;
  Moment next = 1e9;  // no restart due
  for (auto _ : state) RunWatchdogTick(next, host, clock);
}
BENCHMARK(BM_TickWhileWatching);

void BM_ParseTimeText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ParseTimeText("12:34:56", vtHourMinSec, 0.0, 1.0));
}
BENCHMARK(BM_ParseTimeText);

void BM_TextToTime(benchmark::State& state) {
  const TimeFormat format;
  for (auto _ : state) benchmark::DoNotOptimize(TextToTime("12:34:56", format));
}
BENCHMARK(BM_TextToTime);

}  // namespace
}  // namespace orvanth

BENCHMARK_MAIN();
