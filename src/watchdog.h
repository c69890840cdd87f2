// The program's parts and how they are wired, apart from the window that shows
// them: the log's chain (the file, then the Windows event log, then the
// notifications), the studio and its keeper, the system menu, a second start's
// request to come forward, and what is flushed at the session's end and at the
// close. RunWatchdog makes it before the window; the window opens it once it
// has its handle and hands it the messages that are not the window's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/moment.h"
#include "platform/step_meter.h"
#include "metrics/metrics_text.h"
#include "metrics/win32/metrics_file.h"
#include "platform/win32/clock.h"
#include "station/station_round.h"
#include "station/win32/station_system.h"
#include "tell/event_report.h"
#include "tell/notify.h"
#include "tell/win32/event_log.h"
#include "tell/win32/log_file.h"
#include "tell/win32/notifier.h"
#include "watch/studio_keeper.h"
#include "watch/win32/state_box.h"

namespace orvanth {

namespace win32 {
class TApplication;
class TForm;
}  // namespace win32

// Posted by the wait on the studio's process when it ends; wParam is its id.
inline constexpr UINT kStudioEndedMessage = WM_APP + 0x200;
// Posted to run the tick once the message that asked for it is done.
inline constexpr UINT kTickNowMessage = WM_APP + 0x201;
// Posted by the notifications' worker when it has news for the log.
inline constexpr UINT kNotifyNewsMessage = WM_APP + 0x202;
// The metrics file is written this often, and at each change of the studio's state.
inline constexpr std::uint64_t kMetricsWriteMs = 15000;
// What the close allows the metrics file's last word, and the session's end.
inline constexpr std::uint32_t kMetricsCloseMs = 1000;
inline constexpr std::uint32_t kSessionEndMetricsMs = 500;
// What the end of the session allows the notifications still waiting.
inline constexpr std::uint32_t kSessionEndNotifyMs = 1500;
// Another start of the program asks the running one to come to the front.
inline constexpr wchar_t kActivateMessage[] = L"RestartOrvanth.Activate";

// The settings file beside the exe (UTF-8).
std::string SettingsPath();

class Watchdog {
 public:
  // `file` is the activity log's file, which also takes what the event log and
  // the notifications have to say of themselves. `awake` keeps the PC awake
  // (the system's SetThreadExecutionState when null).
  Watchdog(win32::TApplication& application, LogFile& file, AwakeCalls* awake = nullptr);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Where what the program does is told: the head of the chain.
  ActivityLog& Log() { return notifying_; }

  // Once `window` has its handle: the studio on it, its keeper, the system
  // menu and the activation. `studio_path` and `next_restart` are the window's
  // fields as they stand, for the notifications and the state box.
  void Open(win32::TForm& window, std::function<std::string()> studio_path, const Moment& next_restart);
  // Before the window is destroyed: the process's wait stops, with the rest.
  void Shut();
  // True from Open to Shut: the parts on the window are there.
  bool IsOpen() const { return opened_ != nullptr; }
  // The keeper of the studio, from Open to Shut.
  StudioKeeper& Keeper();

  // At the window's start: [Watchdog] to the keeper and KeepAwake, [Notify] to
  // the notifications, which start here, and the station's first round, then
  // one every 10 minutes (ORVANTH_STATION_SECONDS, read here once, sets a
  // shorter period for the tests).
  void LoadOptions();
  // [Watchdog] KeepAwake: the PC held awake while the studio's window is there.
  void SetKeepAwake(bool on);
  // A round of the station's checks now: each change told.
  void RunStationRound();
  // The tick's window test: the keeper's; the heartbeat and the metrics hear
  // whether the studio works.
  bool WindowThere();
  // What times the steps of the tick, for the benchmark: made when the
  // environment says ORVANTH_TICK_STEPS=1, its table written every 10 ticks to
  // tick_steps.txt beside the program; null otherwise.
  StepMeter* TickMeter() { return tick_meter_.get(); }
  // The system menu's messages, the notifications' news and a second start's
  // request; true when handled, with `result`. Nothing before Open.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  // The window closes for good: the studio is not watched from now on, which
  // the close's own news says in {status} and {state}.
  void Closing();
  // The end of the session: the events waiting get their time now.
  void FlushAtSessionEnd();
  // After the message loop: the events waiting get their time, and what is left
  // is logged. A request still under way ends the process here with `exit_code`.
  void Close(int exit_code);

 private:
  struct Opened;
  // What the state box tells of the studio now: its window's process followed
  // like the tick's, and that process's start.
  StudioNow StudioForStateBox();
  // The metrics as they stand now; the studio's process read only while its
  // window is there.
  MetricsSnapshot Metrics();
  // The metrics file ([Metrics] Folder): its news to the log, and the file
  // written every kMetricsWriteMs and at each change of the studio's state.
  void WriteMetrics();
  // The metrics file's last word ("stopped"), written and waited for; once.
  void CloseMetrics();

  win32::TApplication& application_;
  LogFile& file_;
  LocalClock clock_;
  win32::EventLog events_;
  ReportingLog reporting_;
  win32::Notifier notifier_;
  NotifyingLog notifying_;
  std::function<std::string()> studio_path_;
  win32::SystemAwakeCalls system_awake_;
  KeepAwake keep_awake_;
  StationRound station_;
  const Moment* next_restart_ = nullptr;
  std::unique_ptr<StepMeter> tick_meter_;
  std::unique_ptr<win32::MetricsFile> metrics_;
  std::optional<WorkReason> metrics_reason_;  // the state the file says
  bool metrics_closed_ = false;
  std::uint64_t metrics_written_ms_ = 0;      // when, on the steady count
  std::unique_ptr<Opened> opened_;
};

}  // namespace orvanth
