#include "platform/win32/window_class.h"

#include <commctrl.h>

#include "platform/exceptions.h"
#include "platform/win32/text.h"

namespace orvanth::win32 {

void OwnedWindow::reset(HWND window) {
  if (window_) {
    const HWND old = window_;
    Forget();
    // Fails only for a window that is already gone, which the watch rules out.
    ::DestroyWindow(old);
  }
  window_ = window;
  watched_ = window_ != nullptr;
  // Without the watch, a window destroyed with its parent would leave a stale
  // handle here; the subclass cannot fail for a window of this thread.
  if (window_) ::SetWindowSubclass(window_, &OwnedWindow::Watch, reinterpret_cast<UINT_PTR>(this), 0);
}

void OwnedWindow::Adopt(HWND window) {
  reset();
  window_ = window;
}

void OwnedWindow::Forget() {
  if (watched_) ::RemoveWindowSubclass(window_, &OwnedWindow::Watch, reinterpret_cast<UINT_PTR>(this));
  watched_ = false;
  window_ = nullptr;
}

LRESULT CALLBACK OwnedWindow::Watch(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  // WM_NCDESTROY is the last message a window gets: the system is destroying it.
  if (msg == WM_NCDESTROY) reinterpret_cast<OwnedWindow*>(id)->Forget();
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

void RegisterWindowClassOnce(const WNDCLASSEXW& window_class) {
  if (::RegisterClassExW(&window_class)) return;
  const DWORD error = ::GetLastError();
  if (error == ERROR_CLASS_ALREADY_EXISTS) return;
  throw EOSError("Unable to register the window class " + Narrow(window_class.lpszClassName) + ": " +
                 ErrorText(error));
}

HWND CreateWindowOrThrow(DWORD ex_style, const wchar_t* window_class, const wchar_t* title, DWORD style, int x,
                         int y, int width, int height, HWND parent, HMENU menu, void* create_param) {
  const HWND window = ::CreateWindowExW(ex_style, window_class, title, style, x, y, width, height, parent, menu,
                                        ::GetModuleHandleW(nullptr), create_param);
  if (!window) {
    throw EOSError("Unable to create the window " + Narrow(window_class) + ": " + ErrorText(::GetLastError()));
  }
  return window;
}

}  // namespace orvanth::win32
