#include "platform/step_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

namespace orvanth {
namespace {

struct Row {
  unsigned long long runs = 0;
  double per_run = -1;
  double per_round = -1;
};

// The figures of the table's line for `name` (the name, then two spaces or more).
Row RowOf(const std::string& table, const std::string& name) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "  ", 0) != 0) continue;
    Row row;
    std::sscanf(line.c_str() + name.size(), " %llu runs %lf us/run %lf us/round", &row.runs, &row.per_run,
                &row.per_round);
    return row;
  }
  ADD_FAILURE() << "no line for " << name << " in\n" << table;
  return {};
}

// Two rounds of 100 µs, each with a search of 30 µs and, in the first, a
// question of 20 µs; an answer of 5 µs after each. The table gives each step
// per run and per round, the answer apart from the rounds' steps, and what the
// rounds did outside their steps; a round begun inside a round is the outer one's.
TEST(StepMeter, TimesEachStepPerRunAndPerRound) {
  std::uint64_t now = 0;
  StepMeter meter([&now] { return now; });
  int reported = 0;
  meter.SetOnRound([&](const StepMeter& m) { reported = static_cast<int>(m.Rounds()); });
  for (int round = 0; round < 2; ++round) {
    {
      const StepMeter::Round timed(&meter);
      {
        const StepMeter::Timed search(&meter, "search");
        now += 30000;
      }
      if (round == 0) {
        const StepMeter::Timed question(&meter, "question");
        now += 20000;
      }
      const StepMeter::Round inner(&meter);
      now += round == 0 ? 50000 : 70000;
    }
    EXPECT_EQ(reported, round + 1);
    const StepMeter::Timed answer(&meter, "answer");
    now += 5000;
  }
  const std::string table = meter.Table();
  const struct {
    const char* name;
    unsigned long long runs;
    double per_run;
    double per_round;
  } rows[] = {
      {"round", 2, 100.0, 100.0},
      {"search", 2, 30.0, 30.0},
      {"question", 1, 20.0, 10.0},
      {"answer (between rounds)", 2, 5.0, 5.0},
      {"round outside its steps", 2, 60.0, 60.0},
  };
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.name);
    const Row row = RowOf(table, expected.name);
    EXPECT_EQ(row.runs, expected.runs);
    EXPECT_DOUBLE_EQ(row.per_run, expected.per_run);
    EXPECT_DOUBLE_EQ(row.per_round, expected.per_round);
  }
}

}  // namespace
}  // namespace orvanth
