#include "platform/win32/timer_win32.h"

#include <windows.h>

#include "platform/win32/errors.h"
#include "platform/win32/handles.h"

namespace orvanth::win32 {
namespace {

constexpr wchar_t kClassName[] = L"RestartOrvanthTimerWindow";
constexpr UINT_PTR kTimerId = 1;

class WindowTimer : public TimerBackend {
 public:
  explicit WindowTimer(std::function<void()> tick) : tick_(std::move(tick)) {
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &WindowTimer::WndProc;
      wc.hInstance = ::GetModuleHandleW(nullptr);
      wc.lpszClassName = kClassName;
      return ::RegisterClassExW(&wc);
    }();
    (void)atom;
    window_.reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), this));
  }
  ~WindowTimer() override { Stop(); }

  bool Start(unsigned interval_ms) override {
    return window_ && ::SetTimer(window_.get(), kTimerId, interval_ms, nullptr) != 0;
  }
  void Stop() override {
    if (window_) ::KillTimer(window_.get(), kTimerId);
  }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    } else if (msg == WM_TIMER && wp == kTimerId) {
      if (auto* self = reinterpret_cast<WindowTimer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        Guarded([self] { self->tick_(); });
      }
      return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
  }

  std::function<void()> tick_;
  UniqueWindow window_;
};

}  // namespace

TTimer::BackendFactory WindowTimerBackend() {
  return [](std::function<void()> tick) { return std::make_unique<WindowTimer>(std::move(tick)); };
}

}  // namespace orvanth::win32
