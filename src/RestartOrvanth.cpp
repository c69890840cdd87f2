// RestartOrvanth: keeps the Orvanth studio program running and restarts it once
// a day at the time the user sets.
#include <windows.h>

#include "Unit1.h"
#include "platform/win32/forms.h"
#include "platform/win32/locale_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace orvanth;
  win32::TApplication application;
  // The time texts follow the locale: read now, and again when the user changes it.
  win32::CurrentTimeFormat();
  application.OnSettingsChange = [] { win32::ReloadTimeFormatFromUserDefault(); };

  TForm1 form;
  Form1 = &form;
  form.Create();
  const int code = application.Run(form);
  // The target is left running; the timer stops with the window.
  Form1 = nullptr;
  return code;
}
