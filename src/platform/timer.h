// TTimer: a periodic event on the GUI thread with the property rules that the
// watchdog relies on. The platform part (a window timer) sits behind TimerBackend.
#pragma once

#include <functional>
#include <memory>

namespace orvanth {

class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  // Starts a new count of `interval_ms`; after each period the backend calls the
  // tick callback it was made with. False when the system refuses a timer.
  virtual bool Start(unsigned interval_ms) = 0;
  virtual void Stop() = 0;
};

class TTimer {
 public:
  // `make_backend` receives the function that the backend calls at each period.
  using BackendFactory = std::function<std::unique_ptr<TimerBackend>(std::function<void()> tick)>;
  explicit TTimer(const BackendFactory& make_backend);
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  ~TTimer();

  bool Enabled() const { return enabled_; }
  unsigned Interval() const { return interval_; }
  // Assigning a different value stops the running count and, when the timer is
  // still to run, starts a new one a full interval long. Assigning the current
  // value changes nothing. Throws EOutOfResources ("Not enough timers available")
  // when the system refuses the timer; the timer then stays stopped.
  void SetEnabled(bool enabled);
  void SetInterval(unsigned interval_ms);
  void SetOnTimer(std::function<void()> on_timer);

 private:
  void Update();
  void Tick();

  bool enabled_ = true;
  unsigned interval_ = 1000;
  std::function<void()> on_timer_;
  std::unique_ptr<TimerBackend> backend_;
};

}  // namespace orvanth
