/*
 * Keeps the backend's count in step with the enabled state, the interval and the handler: each
 * effective change ends in Update, which stops the count and restarts it only when all three
 * permit.
 */
#include "platform/timer.h"

#include "platform/exceptions.h"

namespace orvanth {

TTimer::TTimer(const BackendFactory& make_backend) : backend_(make_backend([this] { Tick(); })) {}

TTimer::~TTimer() { backend_->Stop(); }

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(unsigned interval_ms) {
  if (interval_ms == interval_) return;
  interval_ = interval_ms;
  Update();
}

// Handlers are not compared, so assigning one always restarts the count.
void TTimer::SetOnTimer(std::function<void()> on_timer) {
  on_timer_ = std::move(on_timer);
  Update();
}

void TTimer::Update() {
  backend_->Stop();
  if (enabled_ && interval_ != 0 && on_timer_) {
    if (!backend_->Start(interval_)) throw EOutOfResources("Not enough timers available");
  }
}

void TTimer::Tick() {
  // A period that the system delivers after the timer was stopped is dropped.
  if (enabled_ && interval_ != 0 && on_timer_) on_timer_();
}

}  // namespace orvanth
