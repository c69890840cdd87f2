/*
 * Ties a child window to its C++ object. The constructor records the design rectangle and
 * registers with the form; a derived class then calls CreateHandle, which stores the object's
 * address in the window's user data, read by FromHandle, and in the subclass, read by
 * SubclassProc. Messages other than WM_NCDESTROY go to ControlMessage first, and on to the
 * window's own handling when it declines them. ApplyLayout can run again whenever the form's DPI
 * changes.
 */
#include "platform/win32/control.h"

#include <commctrl.h>

#include "platform/win32/errors.h"
#include "platform/win32/form.h"

namespace orvanth::win32 {
namespace {

constexpr UINT_PTR kControlSubclass = 1;

// The counter is shared by all forms, so the first control made gets 101 and the next 102,
// whichever form it is on.
int NextControlId() {
  static int id = 100;
  return ++id;
}

}  // namespace

TControl::TControl(TForm& owner, int left, int top, int width, int height) : owner_(owner) {
  SetDesignBounds(left, top, width, height);
  owner.Register(*this);
}

TControl::~TControl() {
  owner_.Unregister(*this);
  // No message of the dying window may reach this object any more.
  if (window_) {
    ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    ::RemoveWindowSubclass(window_.get(), &TControl::SubclassProc, kControlSubclass);
  }
  window_.reset();
}

void TControl::SetDesignBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, left + width, top + height};
}

RECT TControl::Bounds() const {
  RECT r{};
  ::GetWindowRect(Handle(), &r);
  ::MapWindowPoints(nullptr, ::GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void TControl::CreateHandle(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style) {
  window_.reset(CreateWindowOrThrow(ex_style, window_class, text.c_str(), style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                    owner_.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                                    nullptr));
  // The system's control classes leave the user data to the program: it names the
  // control, for the form's notifications. The subclass cannot fail for a window
  // of this thread.
  ::SetWindowLongPtrW(Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowSubclass(Handle(), &TControl::SubclassProc, kControlSubclass, reinterpret_cast<DWORD_PTR>(this));
  // The window was made at 0,0 with no size; this gives it its place and font.
  ApplyLayout();
}

void TControl::ApplyLayout() {
  // A control is registered with its form before it has a window, so a layout may come too early
  // to place anything.
  if (!Handle()) return;
  ::MoveWindow(Handle(), owner_.Scale(bounds_.left), owner_.Scale(bounds_.top),
               owner_.Scale(bounds_.right - bounds_.left), owner_.Scale(bounds_.bottom - bounds_.top), TRUE);
  ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(owner_.Font()), TRUE);
}

TControl* TControl::FromHandle(HWND handle) {
  return handle ? reinterpret_cast<TControl*>(::GetWindowLongPtrW(handle, GWLP_USERDATA)) : nullptr;
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) { return ::DefSubclassProc(Handle(), msg, wp, lp); }

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  // The window's last message: the links to the object are cut here, and ControlMessage is not
  // asked.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ::RemoveWindowSubclass(hwnd, &TControl::SubclassProc, kControlSubclass);
    return ::DefSubclassProc(hwnd, msg, wp, lp);
  }
  auto* self = reinterpret_cast<TControl*>(data);
  LRESULT result = 0;
  bool handled = false;
  // When ControlMessage throws, handled stays false and the message still gets the window's own
  // handling.
  Guarded([&] { handled = self->ControlMessage(msg, wp, lp, result); });
  return handled ? result : ::DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace orvanth::win32
