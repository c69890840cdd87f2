// The portable decisions of the watch's conditions that need no studio: the
// studio's memory, read from what the system filled and held against its limit
// on a steady count; and a box of the studio's own that stops its window,
// counted on the same count.
#include "watch/studio_conditions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock_fake.h"
#include "tell/log_fake.h"

namespace orvanth {
namespace {

// The commit charge as each system fills the counters: Windows 8 to 11 hold
// it in both members, Windows 7 leaves PagefileUsage 0, Wine 8 fills only the
// basic structure and leaves PrivateUsage 0.
TEST(CommitBytes, PrivateUsageFirstAndPagefileUsageWhereTheSystemFillsOnlyTheBasicCounters) {
  const struct {
    const char* system;
    bool extended;
    std::uint64_t private_usage, pagefile_usage, expected;
  } cases[] = {
      {"Windows 10", true, 300, 300, 300},
      {"Windows 7", true, 300, 0, 300},
      {"Wine 8", false, 0, 300, 300},
      {"the basic counters with a stray PrivateUsage", false, 999, 300, 300},
      {"extended, PrivateUsage left 0", true, 0, 300, 300},
      {"nothing filled", true, 0, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CommitBytes(c.extended, c.private_usage, c.pagefile_usage), c.expected) << c.system;
}

// The system's answers about the held process's memory, as a test sets them.
struct ScriptedMemory : MemoryQuestions {
  std::optional<std::uint64_t> bytes;
  std::vector<unsigned long> asked;
  std::optional<std::uint64_t> PrivateBytes(unsigned long pid) override {
    asked.push_back(pid);
    return bytes;
  }
};

constexpr std::uint64_t kMB = kBytesPerMB;

// Tick by tick on the steady count: the memory is read every 10 s while a limit
// is set, and the condition holds at the third read in a row above the limit.
TEST(MemoryCondition, HoldsAtTheThirdReadInARowAboveTheLimit) {
  struct Step {
    std::uint64_t ms;
    unsigned long pid;  // of the window the tick found; 0: none
    std::optional<std::uint64_t> bytes;
    bool read;
    bool holds;
  };
  const struct {
    const char* name;
    unsigned limit_mb;
    std::vector<Step> steps;
  } cases[] = {
      {"below", 100, {{0, 4120, 100 * kMB, true, false}, {10000, 4120, 50 * kMB, true, false},
                      {20000, 4120, 100 * kMB + kMB / 2, true, false}, {30000, 4120, 100 * kMB, true, false}}},
      {"above twice", 100, {{0, 4120, 101 * kMB, true, false}, {10000, 4120, 200 * kMB, true, false}}},
      {"above three times", 100,
       {{0, 4120, 101 * kMB, true, false}, {10000, 4120, 200 * kMB, true, false},
        {20000, 4120, 101 * kMB, true, true}}},
      {"read every 10 s, not at every tick", 100,
       {{0, 4120, 200 * kMB, true, false}, {1000, 4120, 200 * kMB, false, false},
        {9999, 4120, 200 * kMB, false, false}, {10000, 4120, 200 * kMB, true, false},
        {19000, 4120, 200 * kMB, false, false}, {20000, 4120, 200 * kMB, true, true}}},
      {"back below: the count starts again", 100,
       {{0, 4120, 200 * kMB, true, false}, {10000, 4120, 200 * kMB, true, false},
        {20000, 4120, 100 * kMB, true, false}, {30000, 4120, 200 * kMB, true, false},
        {40000, 4120, 200 * kMB, true, false}, {50000, 4120, 200 * kMB, true, true}}},
      {"a read the system refuses: the count starts again", 100,
       {{0, 4120, 200 * kMB, true, false}, {10000, 4120, std::nullopt, true, false},
        {20000, 4120, 200 * kMB, true, false}, {30000, 4120, 200 * kMB, true, false},
        {40000, 4120, 200 * kMB, true, true}}},
      {"another process: read at once, its count its own", 100,
       {{0, 4120, 200 * kMB, true, false}, {10000, 4120, 200 * kMB, true, false},
        {15000, 4200, 200 * kMB, true, false}, {25000, 4200, 200 * kMB, true, false},
        {35000, 4200, 200 * kMB, true, true}}},
      {"no window: nothing read, and the count starts again", 100,
       {{0, 4120, 200 * kMB, true, false}, {10000, 4120, 200 * kMB, true, false},
        {20000, 0, 200 * kMB, false, false}, {21000, 4120, 200 * kMB, true, false},
        {31000, 4120, 200 * kMB, true, false}}},
      {"off: nothing read", 0,
       {{0, 4120, 2000 * kMB, false, false}, {10000, 4120, 2000 * kMB, false, false},
        {20000, 4120, 2000 * kMB, false, false}, {30000, 4120, 2000 * kMB, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMemory memory;
    MemoryCondition condition(memory);
    condition.SetLimitMB(c.limit_mb);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ms);
      memory.bytes = step.bytes;
      memory.asked.clear();
      EXPECT_EQ(condition.Holds({{step.pid ? 0x100u : 0u, step.pid}, step.ms}), step.holds);
      EXPECT_EQ(memory.asked, step.read ? std::vector<unsigned long>{step.pid} : std::vector<unsigned long>{});
    }
  }
}

// After an end (of this condition's or another's) the reads begin afresh.
TEST(MemoryCondition, ForgetsItsReadsWhenTheStudioIsEnded) {
  ScriptedMemory memory;
  memory.bytes = 500 * kMB;
  MemoryCondition condition(memory);
  condition.SetLimitMB(64);
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 0}));
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 10000}));
  condition.Forget();
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 11000}));
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 21000}));
  EXPECT_TRUE(condition.Holds({{0x100, 4120}, 31000}));
  EXPECT_EQ(memory.asked.size(), 5u);
}

// The boxes a test puts before the studio's window: which one stands (0: the
// window enabled, or no box), and what each says.
struct ScriptedBoxes : BoxQuestions {
  std::uintptr_t standing = 0;
  std::vector<std::uintptr_t> read;
  int looks = 0;
  std::uintptr_t BlockingBox(StudioWindow) override {
    ++looks;
    return standing;
  }
  int disabled_asked = 0;
  bool WindowDisabled(StudioWindow) override {
    ++disabled_asked;
    return standing != 0;
  }
  BoxText ReadBox(std::uintptr_t box) override {
    read.push_back(box);
    if (box == 0x200) return {"Orvanth", "Access violation at address 0040A1B2"};
    return {"Настройки", ""};
  }
};

// The same box counted for the minutes set, item on or off; another box, the box
// gone or the window enabled again (both: no box stands), another process,
// each start the count afresh. Off, the line is told once for each box.
TEST(BlockedCondition, HoldsWhenTheSameBoxHasStoodForTheMinutes) {
  struct Step {
    std::uint64_t ms;
    std::uintptr_t box;     // standing at this tick; 0: none
    bool holds;
    bool reads = false;     // the box's text read at this tick
    unsigned long pid = 4120;
  };
  const std::string told_a = "The studio has shown the box 'Orvanth: Access violation at address 0040A1B2' for 1 min";
  const struct {
    const char* name;
    bool on;
    std::vector<Step> steps;
    std::vector<std::string> lines;
  } cases[] = {
      {"less than the minutes", true,
       {{0, 0x200, false, true}, {30000, 0x200, false}, {59999, 0x200, false}}, {}},
      {"the minutes: on, it holds", true,
       {{0, 0x200, false, true}, {1000, 0x200, false}, {60000, 0x200, true}, {61000, 0x200, true}}, {}},
      {"another box starts the count afresh", true,
       {{0, 0x200, false, true}, {30000, 0x300, false, true}, {60000, 0x300, false}, {90000, 0x300, true}}, {}},
      {"the box gone, or the window enabled again, then back", true,
       {{0, 0x200, false, true}, {30000, 0, false}, {40000, 0x200, false, true}, {60000, 0x200, false},
        {100000, 0x200, true}}, {}},
      {"another process showing the window", true,
       {{0, 0x200, false, true}, {30000, 0x200, false, true, 5000}, {60000, 0x200, false, false, 5000},
        {90000, 0x200, true, false, 5000}}, {}},
      {"off: told once, never holds", false,
       {{0, 0x200, false, true}, {60000, 0x200, false}, {61000, 0x200, false}, {600000, 0x200, false}}, {told_a}},
      {"off: a box that comes back is told again", false,
       // At 61 s the window is enabled again between looks, and at 62 s the same
       // box (a dialog keeps its handle) stands again: counted afresh from the
       // look of 65 s, told again at 125 s.
       {{0, 0x200, false, true}, {60000, 0x200, false}, {61000, 0, false}, {62000, 0x200, false},
        {65000, 0x200, false, true}, {124000, 0x200, false}, {125000, 0x200, false}, {130000, 0x300, false, true},
        {250000, 0x300, false}},
       {told_a, told_a, "The studio has shown the box 'Настройки' for 2 min"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBoxes boxes;
    testing::KindsLog log;
    BlockedCondition condition(boxes, log);
    condition.SetOptions(c.on, 1);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ms);
      boxes.standing = step.box;
      boxes.read.clear();
      EXPECT_EQ(condition.Holds({{0x100, step.pid}, step.ms}), step.holds);
      EXPECT_EQ(boxes.read, step.reads ? std::vector<std::uintptr_t>{step.box} : std::vector<std::uintptr_t>{});
    }
    EXPECT_EQ(log.events, c.lines);
  }
}

// The box is looked for every five seconds, not at every tick; the tick at
// which it would be acted on looks again first, so that a box closed since the
// last look does not end the studio, and one that still stands ends it on time.
TEST(BlockedCondition, LooksEveryFiveSecondsAndAgainBeforeItActs) {
  const struct {
    const char* name;
    std::uint64_t closed_at;  // the box stands from 0 until then
    std::uint64_t holds_at;   // 0: never, within 70 s
    int looks;
  } cases[] = {
      // At 0, 5, ..., 55 s; at 60 s, where it would act, it finds none.
      {"closed at 58 s", 58000, 0, 15},
      {"still there at 60 s", 1000000, 60000, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedBoxes boxes;
    testing::KindsLog log;
    BlockedCondition condition(boxes, log);
    condition.SetOptions(true, 1);
    std::uint64_t held = 0;
    for (std::uint64_t ms = 0; ms <= 70000 && !held; ms += 1000) {
      boxes.standing = ms < c.closed_at ? 0x200 : 0;
      if (condition.Holds({{0x100, 4120}, ms})) held = ms;
    }
    EXPECT_EQ(held, c.holds_at);
    EXPECT_EQ(boxes.looks, c.looks);
  }

  // The item turned on or off looks at the next tick.
  ScriptedBoxes boxes;
  testing::KindsLog log;
  BlockedCondition condition(boxes, log);
  condition.SetOptions(false, 1);
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 0}));
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 1000}));
  EXPECT_EQ(boxes.looks, 1);
  condition.SetOn(true);
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 2000}));
  EXPECT_EQ(boxes.looks, 2);
}

// Without a window there is no box to look for; the line of an end says what
// the box said and how long it stood, after the keeper had the condition forget.
TEST(BlockedCondition, AsksNothingWithoutAWindowAndTellsTheBoxItEnded) {
  ScriptedBoxes boxes;
  boxes.standing = 0x200;
  testing::KindsLog log;
  BlockedCondition condition(boxes, log);
  condition.SetOptions(true, 10);
  EXPECT_FALSE(condition.Holds({{}, 0}));
  EXPECT_EQ(boxes.looks, 0);
  EXPECT_FALSE(condition.Holds({{0x100, 4120}, 1000}));
  EXPECT_TRUE(condition.Holds({{0x100, 4120}, 1000 + 10 * 60000 + 59000}));
  condition.Forget();
  FakeClock clock;
  WatchdogJournal journal(log, clock);
  condition.TellEnded(journal, {{0x100, 4120}, 0}, "");
  EXPECT_EQ(log.events, (std::vector<std::string>{"The studio has shown the box 'Orvanth: Access violation at "
                                                 "address 0040A1B2' for 10 min: ending process 4120"}));
}

}  // namespace
}  // namespace orvanth
