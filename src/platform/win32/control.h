// The base of every control on a form: a child window that the control owns,
// placed by its 96-DPI design rectangle, whose messages pass through the
// control first.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/window_class.h"

namespace orvanth::win32 {

class TForm;

class TControl {
 public:
  // Destroys the control's window, if the form has not taken it along already.
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return window_.get(); }
  RECT DesignBounds() const { return bounds_; }
  void SetDesignBounds(int left, int top, int width, int height);
  // Where the control is now, in its form's client pixels.
  RECT Bounds() const;
  // Places the control and sets its font for the form's DPI.
  virtual void ApplyLayout();
  // True for controls that size themselves to their caption.
  virtual bool AutoSized() const { return false; }
  // WM_COMMAND notifications that the form passes back to the control.
  virtual void HandleCommand(WORD) {}
  virtual LRESULT HandleNotify(NMHDR*) { return 0; }

  // The control whose window this is; null for any other window.
  static TControl* FromHandle(HWND handle);

 protected:
  TControl(TForm& owner, int left, int top, int width, int height);
  // Creates the child window; `style` gets WS_CHILD | WS_VISIBLE added. Throws
  // EOSError when the system refuses.
  void CreateHandle(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style = 0);
  // The window's messages pass here first; return true when handled, with `result`.
  virtual bool ControlMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // The window's own handling of a message.
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  TForm& owner_;

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);

  OwnedWindow window_;
  RECT bounds_{};
};

}  // namespace orvanth::win32
