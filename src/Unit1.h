// The program's one window: the target path, the daily restart time and the
// restart-now button. It shows the fields and hands its events over to the
// watchdog (watchdog.h), which keeps the studio program running.
#pragma once

#include <memory>
#include <string>

#include "RXSpin/win32/RXSpin.h"
#include "platform/moment.h"
#include "platform/timer.h"
#include "platform/win32/clock.h"
#include "platform/win32/filename_edit.h"
#include "platform/win32/form.h"
#include "platform/win32/std_controls.h"
#include "watch/scheduler.h"
#include "watchdog.h"

namespace orvanth {

// Another start of the program finds the running one's window by its class and
// caption.
inline constexpr wchar_t kMainWindowClass[] = L"TForm1";
inline constexpr wchar_t kMainWindowCaption[] = L"Перезапуск Orvanth по времени";

class TForm1 : public win32::TForm, private WatchdogHost {
 public:
  // `watchdog` is the program's parts, which the window opens once it has its
  // handle and shuts before the handle goes.
  TForm1(win32::TApplication& application, Watchdog& watchdog);
  ~TForm1() override;

  std::unique_ptr<win32::TButton> Button1;
  std::unique_ptr<TTimer> Timer1;
  std::unique_ptr<win32::TFilenameEdit> FE;
  std::unique_ptr<win32::TLabel> Label1;
  std::unique_ptr<TRxSpinEdit> RS_Time;
  std::unique_ptr<win32::TLabel> Label2;

  void FormCreate();
  void CloseOrvanth() override;
  void StartOrvanth() override;
  bool LaunchHeld() override;
  void Timer1Timer();
  void Button1Click();
  void FormClose();
  void RS_TimeChange();

  void LoadSettings();
  void SaveSettings();

 protected:
  void DoCreate() override { FormCreate(); }
  void DoClose() override { FormClose(); }
  void DoSessionEndAllowed(bool close_app) override;
  void DoSessionEndCancelled() override;
  void DoSessionEnd(bool close_app) override;
  bool FormMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  double RestartTime() override;
  bool TargetWindowExists() override;
  void SetTimerInterval(unsigned milliseconds) override;
  void EndOrvanthIfNotWorking() override;

  // Logs a restart time or a path that changed since it was last logged.
  void LogFieldChanges();
  void SaveSettingsAndLog();

  LocalClock clock_;
  Watchdog& watchdog_;
  ActivityLog& log_;
  WatchdogTicker ticker_;
  std::string logged_time_;
  std::string logged_path_;
};

// The one window, and the moment after which the next tick restarts the target.
extern TForm1* Form1;
extern Moment NextRestart;

}  // namespace orvanth
