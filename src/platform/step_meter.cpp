/*
 * Sums runs and nanoseconds per step name from scope guards that read the clock when built and
 * when destroyed. A step is filed by whether a round is open when it ends, so its guard must go
 * before the round's. The meter must outlive both.
 */
#include "platform/step_meter.h"

#include <cstring>

namespace orvanth {

StepMeter::Timed::Timed(StepMeter* meter, const char* name) : meter_(meter), name_(name) {
  if (meter_) start_ = meter_->now_ns_();
}

StepMeter::Timed::~Timed() {
  if (meter_) meter_->Add(name_, meter_->now_ns_() - start_);
}

StepMeter::Round::Round(StepMeter* meter) : meter_(meter) {
  // A round inside a round (a tick run from within a tick's message wait) is
  // the outer one's.
  if (meter_ && meter_->in_round_) meter_ = nullptr;
  if (!meter_) return;
  meter_->in_round_ = true;
  start_ = meter_->now_ns_();
}

StepMeter::Round::~Round() {
  if (!meter_) return;
  meter_->rounds_ns_ += meter_->now_ns_() - start_;
  ++meter_->rounds_;
  meter_->in_round_ = false;
  // Called last, so the callback's table already includes this round.
  if (meter_->on_round_) meter_->on_round_(*meter_);
}

void StepMeter::Add(const char* name, std::uint64_t ns) {
  for (Step& step : steps_) {
    // Compares the text, so equal literals at different addresses share a row.
    if (std::strcmp(step.name, name) == 0 && step.in_round == in_round_) {
      ++step.runs;
      step.total_ns += ns;
      return;
    }
  }
  steps_.push_back(Step{name, in_round_, 1, ns});
}

std::string StepMeter::Table() const {
  std::string table;
  auto add = [&table](const std::string& name, std::uint64_t runs, std::uint64_t total_ns) {
    table += std::to_string(runs) + ' ' + std::to_string(total_ns) + ' ' + name + '\n';
  };
  add("round", rounds_, rounds_ns_);
  std::uint64_t steps_in_rounds_ns = 0;
  for (const Step& step : steps_) {
    add(step.in_round ? std::string(step.name) : std::string(step.name) + " (between rounds)", step.runs,
        step.total_ns);
    if (step.in_round) steps_in_rounds_ns += step.total_ns;
  }
  // Rounds of 200000 ns with 80000 in steps leave 120000. Nested steps count twice and may exceed
  // the rounds; zero then replaces an unsigned wrap.
  add("round outside its steps", rounds_, rounds_ns_ > steps_in_rounds_ns ? rounds_ns_ - steps_in_rounds_ns : 0);
  return table;
}

}  // namespace orvanth
