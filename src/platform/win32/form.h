// A form: a top-level window holding controls, laid out in 96-DPI design
// pixels and scaled for the DPI of the monitor it is on. Its creation and close
// handlers run through the application's error box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/window_class.h"

namespace orvanth::win32 {

class TApplication;
class TControl;

// Sent by a field to the window that holds it, with Enter (13) or Escape (27) in wParam.
inline constexpr UINT CM_DIALOGKEY = WM_APP + 0x100;

class TForm {
 public:
  // A hidden top-level window at the design position and outer size (96-DPI
  // pixels). The first form of an application is its main form. Throws EOSError
  // when the window cannot be made.
  TForm(TApplication& application, const std::wstring& window_class, const std::wstring& caption, int left, int top,
        int width, int height);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return window_.get(); }
  TApplication& Application() const { return application_; }
  HFONT Font() const { return font_.get(); }
  // A 96-DPI length in pixels of the window's current DPI.
  int Scale(int pixels96) const;
  void Register(TControl& control) { controls_.push_back(&control); }
  void Unregister(TControl& control) { std::erase(controls_, &control); }

  // Runs the creation handler; an error in it is shown, and the rest of it skipped.
  void Create();
  void Show();
  // The close command: runs the close handler; an error in it is shown and the
  // window stays; otherwise the window goes and, for the main form, the message loop ends.
  void Close();

  LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM);

 protected:
  virtual void DoCreate() {}
  virtual void DoClose() {}
  // Windows asks whether the session may end; the form always lets it, and from
  // then on Windows may end the other programs while this one still runs.
  // `close_app`: not the session but this program is asked to close, by the
  // Restart Manager (an installer replacing files it holds).
  virtual void DoSessionEndAllowed(bool /*close_app*/) {}
  // The end that was allowed has been cancelled: the session goes on.
  virtual void DoSessionEndCancelled() {}
  // The Windows session ends, or (`close_app`) this program must close: no box
  // may hold either up.
  virtual void DoSessionEnd(bool /*close_app*/) {}
  // Posts `msg` to the window itself, to be handled once the current message is.
  void PostToSelf(UINT msg);
  // Destroys the window without its close handler (Windows' order to close,
  // which nothing may hold up); the main form's end ends the message loop.
  void Release();
  // Enter or Escape from a field: the form's default and cancel buttons; this
  // form has neither, so nothing happens by default.
  virtual void DialogKey(int) {}
  // The window's messages pass here first; true when handled, with `result`.
  virtual bool FormMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

 private:
  void ApplyDpi(UINT dpi);
  void MakeRoomForCaptions();

  TApplication& application_;
  BoundWindow<TForm> window_;
  UniqueFont font_;
  UINT dpi_ = 96;
  std::vector<TControl*> controls_;
};

}  // namespace orvanth::win32
