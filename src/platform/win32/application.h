// The application object: its hidden window, its error box and the message loop.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "platform/win32/window_class.h"

namespace orvanth::win32 {

class TForm;

class TApplication {
 public:
  // Throws EOSError when its window cannot be made.
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The hidden top-level window: owner of the error boxes and of shell requests,
  // and receiver of the settings-change broadcasts.
  HWND Handle() const { return window_.get(); }
  // The executable's file name without its extension.
  const std::wstring& Title() const { return title_; }
  // The error box: the message with a full stop by the rule, a stop icon and OK,
  // owned by the hidden window. It is modal for the whole program: the other
  // windows take no input until it closes, while the watchdog's timer goes on.
  // As it closes, the window that was active before it (or the main form) is
  // active again, with the focus in the control that had it.
  void ShowException(const std::exception& error);
  // A box of the program's own with `text` (UTF-8), the given icon (MB_ICON...)
  // and OK (or the `buttons` given), owned by the hidden window and modal for
  // the whole program as the error box is (the error box is one of them);
  // returns the button chosen once it is closed (0 when it could not be shown).
  int ShowMessageBox(const std::string& text, UINT icon, UINT buttons = MB_OK);
  // Told the text of each error box as it opens.
  std::function<void(const std::string& text)> OnErrorShown;
  // True while an error box (or another box of ShowMessageBox) shows; the forms
  // take no command and no close then.
  bool ShowsErrorBox() const { return error_boxes_ > 0; }
  // The error box (or another box of ShowMessageBox) on the screen, once the
  // system has made it and until it starts to close; null otherwise.
  HWND ErrorBox() const;
  // Brings the error box to the front once the message in hand is done: a click
  // on a window behind it, or that window's activation, asks for it.
  void BringErrorBoxForward();
  // Called when the system broadcasts a change of its settings or a new taskbar.
  std::function<void()> OnSettingsChange;
  // Shows `main_form` and dispatches messages until it is destroyed.
  int Run(TForm& main_form);
  // The first form created is the main form: a close request to the application
  // closes it, and the application ends with it.
  void SetMainForm(HWND form) {
    if (!main_form_) main_form_ = form;
  }
  bool IsMainForm(HWND form) const { return form && form == main_form_; }

  LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM);

 private:
  class ErrorBoxScope;

  BoundWindow<TApplication> window_;
  std::wstring title_;
  UINT taskbar_created_ = 0;
  HWND main_form_ = nullptr;
  int error_boxes_ = 0;
  ErrorBoxScope* error_box_scope_ = nullptr;  // the innermost box's
};

}  // namespace orvanth::win32
