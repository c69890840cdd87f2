#include "platform/win32/window_timer.h"

#include <windows.h>

#include "platform/win32/errors.h"
#include "platform/win32/window_class.h"

namespace orvanth::win32 {
namespace {

constexpr wchar_t kClassName[] = L"RestartOrvanthTimerWindow";
constexpr UINT_PTR kTimerId = 1;

class WindowTimer : public TimerBackend {
 public:
  explicit WindowTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    WNDCLASSEXW wc{};
    wc.lpszClassName = kClassName;
    window_.Create(*this, wc, 0, L"", 0, 0, 0, 0, 0, HWND_MESSAGE);
  }
  ~WindowTimer() override { Stop(); }

  // False when the system has no timer to give, which the timer reports.
  bool Start(unsigned interval_ms) override { return ::SetTimer(window_.get(), kTimerId, interval_ms, nullptr) != 0; }
  // Fails only when no count runs, which is what stopping wants.
  void Stop() override { ::KillTimer(window_.get(), kTimerId); }

  LRESULT HandleMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
      Guarded([this] { tick_(); });
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }

 private:
  std::function<void()> tick_;
  BoundWindow<WindowTimer> window_;
};

}  // namespace

TTimer::BackendFactory WindowTimerBackend() {
  return [](std::function<void()> tick) { return std::make_unique<WindowTimer>(std::move(tick)); };
}

}  // namespace orvanth::win32
