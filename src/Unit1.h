// The program's one window: the target path, the daily restart time and the
// restart-now button, with the watchdog that keeps the studio program running.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "RXSpin/win32/RXSpin.h"
#include "platform/moment.h"
#include "platform/timer.h"
#include "platform/win32/activation.h"
#include "platform/win32/clock.h"
#include "platform/win32/filename_edit.h"
#include "platform/win32/form.h"
#include "platform/win32/std_controls.h"
#include "system_menu.h"
#include "tell/activity_log.h"
#include "tell/win32/notifier.h"
#include "watch/scheduler.h"
#include "watch/studio_keeper.h"
#include "watch/win32/studio_system.h"

namespace orvanth {

// Posted by the wait on the studio's process when it ends; wParam is its id.
inline constexpr UINT kStudioEndedMessage = WM_APP + 0x200;
// Posted to run the tick once the message that asked for it is done.
inline constexpr UINT kTickNowMessage = WM_APP + 0x201;
// Posted by the notifications' worker when it has news for the log.
inline constexpr UINT kNotifyNewsMessage = WM_APP + 0x202;
// What the end of the session allows the notifications still waiting.
inline constexpr std::uint32_t kSessionEndNotifyMs = 1500;
// Another start of the program asks the running one to come to the front; it
// finds the window by its class and caption.
inline constexpr wchar_t kActivateMessage[] = L"RestartOrvanth.Activate";
inline constexpr wchar_t kMainWindowClass[] = L"TForm1";
inline constexpr wchar_t kMainWindowCaption[] = L"Перезапуск Orvanth по времени";

class TForm1 : public win32::TForm, private WatchdogHost {
 public:
  // `log` takes what the program does; `log_path` is its file, opened from the
  // system menu; `notifier` sends events off the PC, once started with [Notify].
  TForm1(win32::TApplication& application, ActivityLog& log, std::wstring log_path, win32::Notifier& notifier);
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
  // What the state box tells of the studio now: its window's process followed
  // like the tick's, and that process's start.
  StudioNow StudioForStateBox();
  // [Watchdog] to the keeper, [Notify] to the notifications.
  void LoadWatchdogOptions();

  LocalClock clock_;
  ActivityLog& log_;
  std::wstring log_path_;
  win32::Notifier& notifier_;
  WatchdogTicker ticker_;
  std::string logged_time_;
  std::string logged_path_;
  std::optional<SystemMenu> menu_;
  std::optional<win32::ActivationRequests> activation_;
  // The studio's window and process as the system gives them, and the keeper
  // of the studio on them; the process's wait is stopped with the form, before
  // the window it posts to is destroyed.
  win32::SystemStudio studio_;
  StudioKeeper keeper_;
};

// The one window, and the moment after which the next tick restarts the target.
extern TForm1* Form1;
extern Moment NextRestart;

}  // namespace orvanth
