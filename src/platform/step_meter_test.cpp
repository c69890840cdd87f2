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
  unsigned long long total_ns = 0;
};

// The figures of the table's line for `name`.
Row RowOf(const std::string& table, const std::string& name) {
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    Row row;
    int name_at = 0;
    if (std::sscanf(line.c_str(), "%llu %llu %n", &row.runs, &row.total_ns, &name_at) == 2 &&
        line.substr(static_cast<std::size_t>(name_at)) == name) {
      return row;
    }
  }
  ADD_FAILURE() << "no line for " << name << " in\n" << table;
  return {};
}

// Two rounds of 100 µs, each with a search of 30 µs and, in the first, a
// question of 20 µs; an answer of 5 µs after each. The table gives each step's
// runs and time, the answer apart from the rounds' steps, and what the rounds
// did outside their steps; a round begun inside a round is the outer one's.
TEST(StepMeter, TotalsEachStepAndTheRoundsOutsideTheirSteps) {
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
    unsigned long long total_ns;
  } rows[] = {
      {"round", 2, 200000},
      {"search", 2, 60000},
      {"question", 1, 20000},
      {"answer (between rounds)", 2, 10000},
      {"round outside its steps", 2, 120000},
  };
  for (const auto& expected : rows) {
    SCOPED_TRACE(expected.name);
    const Row row = RowOf(table, expected.name);
    EXPECT_EQ(row.runs, expected.runs);
    EXPECT_EQ(row.total_ns, expected.total_ns);
  }
}

}  // namespace
}  // namespace orvanth
