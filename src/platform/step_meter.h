// StepMeter: how long each step of a piece of work that comes round again and
// again takes (the watchdog's tick), for a benchmark to read. The program makes
// one only when asked to (ORVANTH_TICK_STEPS=1); everywhere else the places that
// time a step hold a null meter, and timing one costs a test of that pointer.
//
// The clock is the caller's, in nanoseconds: the wall time of a step on the
// thread that runs it, which for a step that asks another process includes the
// wait for its answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvanth {

class StepMeter {
 public:
  using NanosecondClock = std::function<std::uint64_t()>;
  explicit StepMeter(NanosecondClock now_ns) : now_ns_(std::move(now_ns)) {}

  // Times the scope it stands in as the step `name` (a literal: the meter keeps
  // the pointer). A null meter times nothing.
  class Timed {
   public:
    Timed(StepMeter* meter, const char* name);
    ~Timed();
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

   private:
    StepMeter* meter_;
    const char* name_;
    std::uint64_t start_ = 0;
  };

  // Times the scope it stands in as one round of the work; the steps timed
  // meanwhile are the round's own. At its end the meter's `on_round` runs.
  class Round {
   public:
    explicit Round(StepMeter* meter);
    ~Round();
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

   private:
    StepMeter* meter_;
    std::uint64_t start_ = 0;
  };

  void SetOnRound(std::function<void(const StepMeter&)> on_round) { on_round_ = std::move(on_round); }
  std::uint64_t Rounds() const { return rounds_; }

  // The totals since the meter was made, a line each: how often it ran, its
  // time in all in ns, its name ("runs total_ns name"). The rounds first
  // ("round"), then each step in the order first timed (one timed between
  // rounds named so: "hung answer (between rounds)"), then the rounds' time
  // outside their steps ("round outside its steps"). Totals, so that a reader
  // takes the difference of two tables for the time between them.
  std::string Table() const;

 private:
  struct Step {
    const char* name;
    bool in_round;  // timed inside a round
    std::uint64_t runs = 0;
    std::uint64_t total_ns = 0;
  };
  void Add(const char* name, std::uint64_t ns);

  NanosecondClock now_ns_;
  std::function<void(const StepMeter&)> on_round_;
  std::vector<Step> steps_;
  bool in_round_ = false;
  std::uint64_t rounds_ = 0;
  std::uint64_t rounds_ns_ = 0;
};

}  // namespace orvanth
