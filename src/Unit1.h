// The program's one window: the target path, the daily restart time and the
// restart-now button, with the watchdog that keeps the studio program running.
#pragma once

#include <memory>

#include "RXSpin/win32/RXSpin.h"
#include "platform/timer.h"
#include "platform/win32/filename_edit.h"
#include "platform/win32/form.h"
#include "platform/win32/std_controls.h"
#include "restart/moment.h"
#include "restart/scheduler.h"
#include "restart/win32/clock.h"

namespace orvanth {

class TForm1 : public win32::TForm, private WatchdogHost {
 public:
  explicit TForm1(win32::TApplication& application);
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
  void Timer1Timer();
  void Button1Click();
  void FormClose();
  void RS_TimeChange();

  void LoadSettings();
  void SaveSettings();

 protected:
  void DoCreate() override { FormCreate(); }
  void DoClose() override { FormClose(); }
  void DoSessionEnd() override;

 private:
  double RestartTime() override;
  bool TargetWindowExists() override;
  void SetTimerInterval(unsigned milliseconds) override;

  LocalClock clock_;
};

// The one window, and the moment after which the next tick restarts the target.
extern TForm1* Form1;
extern Moment NextRestart;

}  // namespace orvanth
