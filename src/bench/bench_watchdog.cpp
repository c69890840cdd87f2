// What the watchdog costs while it watches: one tick with the target running
// (a clock read, a comparison, a window lookup), the readings of the time
// texts that a restart tick and a start-up make, and the reading of the studio's
// history from a full log when the state box opens.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "RXSpin/spin_time.h"
#include "platform/time_text.h"
#include "tell/activity_log.h"
#include "tell/studio_history.h"
#include "watch/scheduler.h"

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

// A log file of `bytes` in the program's line forms from `from` on: runs of the
// watchdog with daily restarts, crashes, hangs and a missing studio file told
// hourly, and the other lines people read.
std::string RealisticLog(Moment& at, std::size_t bytes) {
  const std::string path = "C:\\Program Files\\Orvanth\\OrvanthStudio.exe";
  const std::string folder = "C:\\Program Files\\Orvanth\\";
  std::string text;
  auto line = [&](double seconds, const std::string& event) {
    at += seconds / 86400.0;
    text += LogLine(at, event);
  };
  unsigned long pid = 4000;
  while (text.size() < bytes) {
    line(1, "RestartOrvanth 1.2.0 started; settings file C:\\Program Files\\Orvanth\\RestartOrvanth.ini");
    line(0, "Watching " + path + "; restart time 06:00:00; next restart 2026-12-16 06:00:00");
    line(1, "Studio window found: process " + std::to_string(++pid));
    for (int day = 0; day < 3; ++day) {
      line(20000, "Daily restart: ended the studio's process " + std::to_string(pid));
      line(1, "Launching " + path + " in " + folder);
      line(4, "Studio window found: process " + std::to_string(++pid) + ", 4 s after the launch");
      line(9000, "Launching " + path + " in " + folder + ", after the studio's window was gone");
      line(3, "Studio window found: process " + std::to_string(++pid) + ", 3 s after the launch");
      line(9000, "The studio has not answered for 60 s: ending process " + std::to_string(pid));
      line(1, "Launching " + path + " in " + folder + ", after the studio hung");
      line(5, "Studio window found: process " + std::to_string(++pid) + ", 5 s after the launch");
      line(600, "Restart time changed to 06:00:00; next restart 2026-12-16 06:00:00");
      line(1, "The studio file is missing: " + path + "; looking again every 10 seconds");
      for (int hour = 0; hour < 12; ++hour) {
        line(3600, "The studio file is still missing: " + path + "; looked 360 times in the last hour");
      }
      line(600, "The studio file was missing: " + path + "; looked 4380 times in all, from 2026-12-15 "
                "06:00:00 to 2026-12-15 18:10:00");
      line(0, "The studio is there again: " + path);
      line(0, "Launching " + path + " in " + folder);
      line(3, "Studio window found: process " + std::to_string(++pid) + ", 3 s after the launch");
      line(7000, "Settings saved: studio " + path + "; restart time 06:00:00");
    }
    line(100, "Ended: the window was closed");
  }
  return text;
}

// The box reads both files of a log at its largest before a rename: 2 MB.
void BM_ReadStudioHistory(benchmark::State& state) {
  Moment at = EncodeDate(2026, 12, 1);
  const std::string older = RealisticLog(at, kLogSizeCap);
  const std::string current = RealisticLog(at, kLogSizeCap);
  for (auto _ : state) benchmark::DoNotOptimize(ReadStudioHistory(older, current, at));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (older.size() + current.size())));
}
BENCHMARK(BM_ReadStudioHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvanth

BENCHMARK_MAIN();
