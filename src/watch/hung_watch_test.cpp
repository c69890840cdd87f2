#include "watch/hung_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace orvanth {
namespace {

constexpr StudioWindow kFirst{0x1001, 100};
constexpr StudioWindow kSecond{0x2002, 200};

// A studio seen by a watchdog that ticks every second for two minutes (or
// `until_ms`). A
// question sent at one tick is answered half a second before the next tick
// whenever the window that got it is responsive then; a window that is not
// keeps the question until it is. Returns the tick that found the studio hung,
// or 0 when none did.
struct StudioRun {
  bool enabled = true;
  std::function<StudioWindow(std::uint64_t)> window_at = [](std::uint64_t) { return kFirst; };
  std::function<bool(StudioWindow, std::uint64_t)> responsive = [](StudioWindow, std::uint64_t) { return true; };
  std::uint64_t until_ms = 120000;

  std::uint64_t FirstHungTick(HungWatch& watch, unsigned* silent = nullptr, int* questions = nullptr) const {
    std::optional<StudioWindow> pending;
    for (std::uint64_t t = 0; t <= until_ms; t += 1000) {
      if (pending && responsive(*pending, t)) {
        watch.Answered(*pending, t - 500);
        pending.reset();
      }
      const StudioWindow seen = window_at(t);
      switch (watch.Check(seen, t, enabled)) {
        case HungVerdict::kHung:
          if (silent) *silent = watch.SilentSeconds(t);
          return t;
        case HungVerdict::kAsk:
          EXPECT_FALSE(pending && *pending == seen) << "a second question while one is on its way, at " << t;
          pending = seen;
          if (questions) ++*questions;
          break;
        case HungVerdict::kOff:
          pending.reset();
          break;
        case HungVerdict::kWaiting:
          break;
      }
    }
    return 0;
  }
};

TEST(HungWatch, CountsSilenceFromTheLastAnswer) {
  auto until = [](std::uint64_t end) { return [end](StudioWindow, std::uint64_t t) { return t < end; }; };
  const struct {
    const char* name;
    StudioRun run;
    std::uint64_t hung_at;  // 0: never within the two minutes
  } cases[] = {
      {"answers every time", StudioRun{}, 0},
      // Last answer at 28.5 s (to the question of 28 s): 10 s later is 38.5 s.
      {"stops answering at 30 s", StudioRun{.responsive = until(30000)}, 39000},
      {"silent for less than the set time", StudioRun{.responsive = [](StudioWindow, std::uint64_t t) {
                                                  return t < 30000 || t >= 37000;
                                                }},
       0},
      {"never answered since it appeared (still starting)",
       StudioRun{.responsive = [](StudioWindow, std::uint64_t) { return false; }}, 0},
      {"restarting a hung studio not asked for", StudioRun{.enabled = false, .responsive = until(30000)}, 0},
      {"silent window replaced by another process's window that never answers",
       StudioRun{.window_at = [](std::uint64_t t) { return t < 35000 ? kFirst : kSecond; },
           .responsive = [](StudioWindow w, std::uint64_t t) { return w == kFirst && t < 30000; }},
       0},
      // The new window's own silence counts from its own last answer, 48.5 s.
      {"replacement answers, then stops at 50 s",
       StudioRun{.window_at = [](std::uint64_t t) { return t < 35000 ? kFirst : kSecond; },
           .responsive = [](StudioWindow w, std::uint64_t t) { return w == kFirst ? t < 30000 : t < 50000; }},
       59000},
      {"same window handle shown by another process counts as new",
       StudioRun{.window_at = [](std::uint64_t t) { return t < 35000 ? kFirst : StudioWindow{kFirst.window, 300}; },
           .responsive = [](StudioWindow w, std::uint64_t t) { return w == kFirst && t < 30000; }},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HungWatch watch(10);
    EXPECT_EQ(c.run.FirstHungTick(watch), c.hung_at);
  }
}

TEST(HungWatch, TellsHowLongTheStudioWasSilent) {
  HungWatch watch(10);
  unsigned silent = 0;
  StudioRun run{.responsive = [](StudioWindow, std::uint64_t t) { return t < 30000; }};
  ASSERT_EQ(run.FirstHungTick(watch, &silent), 39000u);
  EXPECT_EQ(silent, 10u);
}

// A window that answers is asked again a tenth of the set time after the
// question before, one to five seconds apart; its silence still counts from the
// question it left unanswered, so that the studio is never found hung sooner
// than the set time after it, and at most one asking period later than that.
TEST(HungWatch, AsksAnAnsweringWindowATenthOfTheSetTimeApart) {
  const struct {
    unsigned hung_seconds;
    std::uint64_t ask_every_ms;
    int questions_in_two_minutes;
    std::uint64_t hung_at;  // when it stops answering at 30 s
  } cases[] = {
      {10, 1000, 121, 39000},   // the question of 29 s unanswered
      {30, 3000, 41, 60000},    // of 27 s answered, of 30 s not
      {60, 5000, 25, 90000},
      {100, 5000, 25, 130000},
      {3600, 5000, 25, 3630000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hung_seconds);
    HungWatch answering(c.hung_seconds);
    EXPECT_EQ(answering.AskEveryMs(), c.ask_every_ms);
    int questions = 0;
    EXPECT_EQ(StudioRun{}.FirstHungTick(answering, nullptr, &questions), 0u);
    EXPECT_EQ(questions, c.questions_in_two_minutes);
    HungWatch stopping(c.hung_seconds);
    StudioRun run{.responsive = [](StudioWindow, std::uint64_t t) { return t < 30000; }, .until_ms = 4000000};
    EXPECT_EQ(run.FirstHungTick(stopping), c.hung_at);
  }
}

// At the next tick, also when an answered question went out a moment before
// and the next would wait 5 s; and a tick half a second early still asks.
TEST(HungWatch, AsksAgainAfterAQuestionThatCouldNotBeSent) {
  HungWatch watch(10);
  EXPECT_EQ(watch.Check(kFirst, 0, true), HungVerdict::kAsk);
  EXPECT_EQ(watch.Check(kFirst, 1000, true), HungVerdict::kWaiting);
  watch.NotAsked();
  EXPECT_EQ(watch.Check(kFirst, 2000, true), HungVerdict::kAsk);

  HungWatch answered(60);
  ASSERT_EQ(answered.Check(kFirst, 0, true), HungVerdict::kAsk);
  answered.Answered(kFirst, 100);
  EXPECT_EQ(answered.Check(kFirst, 4400, true), HungVerdict::kWaiting);
  EXPECT_EQ(answered.Check(kFirst, 4500, true), HungVerdict::kAsk) << "half a second early";
  answered.NotAsked();
  EXPECT_EQ(answered.Check(kFirst, 5500, true), HungVerdict::kAsk) << "not 5 s after the question refused";
  answered.Answered(kFirst, 5600);
  EXPECT_EQ(answered.Check(kFirst, 6500, true), HungVerdict::kWaiting) << "answered: 5 s again";
}

TEST(HungWatch, SilenceCountsOnlyWhileAQuestionWaits) {
  HungWatch watch(10);
  ASSERT_EQ(watch.Check(kFirst, 0, true), HungVerdict::kAsk);
  watch.Answered(kFirst, 500);
  // The watchdog itself did not tick for a minute: no question was waiting, so
  // the studio was not silent; it is asked again.
  EXPECT_EQ(watch.Check(kFirst, 60000, true), HungVerdict::kAsk);
  EXPECT_EQ(watch.Check(kFirst, 69000, true), HungVerdict::kWaiting) << "counted from the question at 60 s";
  EXPECT_EQ(watch.Check(kFirst, 70000, true), HungVerdict::kHung);
}

TEST(HungWatch, TurningItOffForgetsTheAnswers) {
  HungWatch watch(10);
  ASSERT_EQ(watch.Check(kFirst, 0, true), HungVerdict::kAsk);
  watch.Answered(kFirst, 500);
  EXPECT_EQ(watch.Check(kFirst, 1000, false), HungVerdict::kOff);
  // Back on long after: the old answer does not make the window hung at once.
  EXPECT_EQ(watch.Check(kFirst, 60000, true), HungVerdict::kAsk);
  EXPECT_EQ(watch.Check(kFirst, 90000, true), HungVerdict::kWaiting);
}

}  // namespace
}  // namespace orvanth
