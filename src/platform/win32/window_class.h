// Windows and the objects they belong to. Every window of the program has one
// owner object that destroys it, and that forgets it when the system destroys it
// first (a child goes with its parent). Windows of the program's own classes
// pass their messages to their owner object from their first message on.
#pragma once

#include <windows.h>

#include <string>

namespace orvanth::win32 {

// Owns one window. It watches the window (a subclass) so that it forgets the
// handle when the system destroys the window, and destroys the window itself
// only while it still exists. Not movable: the watch refers to this object.
// A window of the program's own class needs no subclass: its own procedure
// tells the owner (Adopt, then Forgotten at WM_NCDESTROY), which spares every
// message the subclass's detour, the watchdog's timer ticks among them.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  ~OwnedWindow() { reset(); }
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;

  HWND get() const { return window_; }
  explicit operator bool() const { return window_ != nullptr; }
  // Destroys the window held, if any, and takes `window`, watched.
  void reset(HWND window = nullptr);
  // Destroys the window held, if any, and takes `window`, whose procedure calls
  // Forgotten when the system destroys it.
  void Adopt(HWND window);
  // The system is destroying the adopted window (its WM_NCDESTROY).
  void Forgotten() { window_ = nullptr; }

 private:
  static LRESULT CALLBACK Watch(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void Forget();
  HWND window_ = nullptr;
  bool watched_ = false;
};

// Registers a window class of the program's own; a class already registered by
// an earlier call is fine. Throws EOSError with the system's text otherwise.
void RegisterWindowClassOnce(const WNDCLASSEXW& window_class);

// CreateWindowExW for a window the program cannot go without: throws EOSError
// ("Unable to create the window <class>: <system text>") when the system refuses.
HWND CreateWindowOrThrow(DWORD ex_style, const wchar_t* window_class, const wchar_t* title, DWORD style, int x,
                         int y, int width, int height, HWND parent, HMENU menu, void* create_param);

// A window of one of the program's own classes that belongs to an object of type
// Owner, which receives the window's messages through
//   LRESULT Owner::HandleMessage(HWND, UINT, WPARAM, LPARAM).
// The owner is bound at WM_NCCREATE, so it sees the window's creation too.
template <typename Owner>
class BoundWindow {
 public:
  BoundWindow() = default;
  // The owner object is going: unbind first, so that none of the dying window's
  // messages reaches it, then destroy the window.
  ~BoundWindow() {
    if (window_) ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.Adopt(nullptr);
  }
  BoundWindow(const BoundWindow&) = delete;
  BoundWindow& operator=(const BoundWindow&) = delete;

  // Registers the class on first use (its window procedure and instance are
  // filled in here) and creates the window. Throws EOSError when either fails.
  void Create(Owner& owner, WNDCLASSEXW window_class, DWORD ex_style, const wchar_t* title, DWORD style, int x,
              int y, int width, int height, HWND parent) {
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &BoundWindow::Proc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    RegisterWindowClassOnce(window_class);
    owner_ = &owner;
    window_.Adopt(CreateWindowOrThrow(ex_style, window_class.lpszClassName, title, style, x, y, width, height,
                                      parent, nullptr, this));
  }
  HWND get() const { return window_.get(); }
  explicit operator bool() const { return static_cast<bool>(window_); }
  // Destroys the window while the owner is still bound, so that the owner sees
  // WM_DESTROY.
  void Destroy() { window_.Adopt(nullptr); }

 private:
  // The window's user data is this object, from WM_NCCREATE until the window or
  // the object goes.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    }
    auto* bound = reinterpret_cast<BoundWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!bound) return ::DefWindowProcW(hwnd, msg, wp, lp);
    const LRESULT result = bound->owner_->HandleMessage(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      // The last message: the system destroys the window (with its parent, say).
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      bound->window_.Forgotten();
    }
    return result;
  }

  Owner* owner_ = nullptr;
  OwnedWindow window_;
};

}  // namespace orvanth::win32
