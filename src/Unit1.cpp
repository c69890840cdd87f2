#include "Unit1.h"

#include "platform/filename_rules.h"
#include "platform/win32/application.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/locale.h"
#include "platform/win32/window_timer.h"
#include "settings/settings.h"
#include "version.h"

namespace orvanth {

TForm1* Form1 = nullptr;
Moment NextRestart = 0;

namespace {

// The window's two fields as the settings file sees them.
class FileField : public FileNameField {
 public:
  explicit FileField(win32::TFilenameEdit& edit) : edit_(edit) {}
  std::string FileName() override { return edit_.FileName(); }
  void SetFileName(const std::string& name) override { edit_.SetFileName(name); }
  void KeepRefusedFileName(const std::string& name) override { edit_.SetText(QuotedIfSpaced(name)); }

 private:
  win32::TFilenameEdit& edit_;
};

class TimeField : public TimeValueField {
 public:
  explicit TimeField(TRxSpinEdit& edit) : edit_(edit) {}
  double Value() override { return edit_.Value(); }
  void SetValue(double value) override { edit_.SetValue(value); }

 private:
  TRxSpinEdit& edit_;
};

}  // namespace

TForm1::TForm1(win32::TApplication& application, Watchdog& watchdog)
    : TForm(application, kMainWindowClass, kMainWindowCaption, 77, 162, 376, 120),
      watchdog_(watchdog),
      log_(watchdog.Log()) {
  // The controls in the order of the layout, which is also the tab order of
  // those that take the focus: Button1, FE, RS_Time.
  Label1 = std::make_unique<win32::TLabel>(*this, 4, 8, 16, 13, L"File");
  Label2 = std::make_unique<win32::TLabel>(*this, 4, 36, 146, 13, L"Перезапускать программу в");
  Button1 = std::make_unique<win32::TButton>(*this, 108, 60, 137, 25, L"Перезапустить сейчас");
  Button1->OnClick = [this] { Button1Click(); };
  FE = std::make_unique<win32::TFilenameEdit>(*this, 36, 4, 329, 21, L"FE");
  FE->OnExit = [this] { LogFieldChanges(); };
  RS_Time = std::make_unique<TRxSpinEdit>(*this, 163, 31, 98, 21);
  RS_Time->OnExit = [this] { LogFieldChanges(); };
  // MaxValue and TimeEcho before ValueType, and OnChange last, so that no change
  // handler runs while the layout is applied.
  RxSpinEditLogic& time = RS_Time->Logic();
  time.SetMaxValue(1.0);
  time.SetTimeEcho(vtHourMinSec);
  time.SetValueType(vtTime);
  time.OnChange = [this] { RS_TimeChange(); };
  Timer1 = std::make_unique<TTimer>(win32::WindowTimerBackend());
  Timer1->SetEnabled(false);
  Timer1->SetOnTimer([this] { Timer1Timer(); });
  // The studio, its keeper, the system menu and the activation, once the
  // controls are: the messages before them are not theirs.
  watchdog_.Open(*this, [this] { return FE->FileName(); }, NextRestart);
}

// The process's wait is stopped before the window it posts to is destroyed.
TForm1::~TForm1() { watchdog_.Shut(); }

void TForm1::FormCreate() {
  log_.Tell(LogEvent::kStarted, "RestartOrvanth " ORVANTH_VERSION " started; settings file " + SettingsPath());
  RS_Time->Logic().SetIncrement(900.0);
  // What the fields hold after the load is what later changes are told against,
  // also when the load fails with the stored values kept.
  auto remember_fields = [this] {
    logged_path_ = FE->FileName();
    logged_time_ = RS_Time->Text();
  };
  try {
    LoadSettings();
  } catch (...) {
    remember_fields();
    throw;
  }
  remember_fields();
  watchdog_.LoadOptions();
  ScheduleNextRestart(NextRestart, *this, clock_);
  Timer1->SetEnabled(true);
  log_.Write("Watching " + (logged_path_.empty() ? std::string("(no studio path)") : logged_path_) +
             "; restart time " + logged_time_ + "; next restart " + FormatMoment(NextRestart));
}

void TForm1::CloseOrvanth() { watchdog_.Keeper().EndForRestart(); }

void TForm1::StartOrvanth() { watchdog_.Keeper().Launch(FE->FileName()); }

bool TForm1::LaunchHeld() { return watchdog_.Keeper().LaunchHeld(); }

void TForm1::Timer1Timer() {
  const StepMeter::Round timed(watchdog_.TickMeter());
  if (watchdog_.Keeper().MayTick()) ticker_.Run(NextRestart, *this, clock_);
}

void TForm1::Button1Click() {
  watchdog_.Keeper().RestartAsked();
  MakeRestartDue(NextRestart, clock_);
}

void TForm1::FormClose() {
  LogFieldChanges();
  SaveSettingsAndLog();
  // The commonest reason that nothing watches the studio any more: a warning,
  // which the notifications send by default, unlike the session's end.
  watchdog_.Closing();
  log_.Tell(LogEvent::kClosed, "Ended: the window was closed; the studio is not watched any more");
}

void TForm1::RS_TimeChange() {
  // The edit replaces the pending moment, a restart-now's too, with the daily one.
  watchdog_.Keeper().Rescheduled();
  ScheduleNextRestart(NextRestart, *this, clock_);
}

void TForm1::LoadSettings() {
  win32::TIniFile ini(SettingsPath());
  FileField file(*FE);
  TimeField time(*RS_Time);
  ReadSettings(ini, file, time, win32::CurrentTimeFormat());
}

void TForm1::SaveSettings() {
  win32::TIniFile ini(SettingsPath());
  FileField file(*FE);
  TimeField time(*RS_Time);
  WriteSettings(ini, file, time, win32::CurrentTimeFormat());
}

void TForm1::SaveSettingsAndLog() {
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    log_.Tell(LogEvent::kSettingsNotSaved, std::string("Settings not saved: ") + e.what());
    throw;
  }
  log_.Write("Settings saved: studio " + FE->FileName() + "; restart time " + RS_Time->Text());
}

void TForm1::DoSessionEndAllowed(bool close_app) {
  // The Restart Manager's question ends no session: the watchdog goes on until
  // it is told to close.
  if (!close_app) watchdog_.Keeper().SessionEndAllowed();
}

void TForm1::DoSessionEndCancelled() {
  // The watchdog goes on at once, once Windows has its answer: a studio that
  // Windows ended meanwhile is launched at the next message, not the next tick.
  if (watchdog_.Keeper().SessionEndCancelled()) PostToSelf(kTickNowMessage);
}

void TForm1::DoSessionEnd(bool close_app) {
  // Log-off or shut-down: keep the day's changes, but show nothing that would
  // hold the session up, and launch nothing into a session that is going.
  watchdog_.Keeper().SessionEnded();
  log_.Write(close_app ? "Windows asks the program to close" : "The Windows session ends");
  try {
    LogFieldChanges();
    SaveSettingsAndLog();
  } catch (const std::exception&) {
    // Already in the log; the session goes on ending.
  }
  watchdog_.Closing();
  if (!close_app) {
    log_.Tell(LogEvent::kEnded, "Ended: the Windows session ended");
    watchdog_.FlushAtSessionEnd();
    return;
  }
  // The Restart Manager: the program must close now, whatever the save did.
  log_.Tell(LogEvent::kEnded, "Ended: Windows asked the program to close");
  Release();
}

double TForm1::RestartTime() { return RS_Time->Value(); }

bool TForm1::TargetWindowExists() { return watchdog_.WindowThere(); }

void TForm1::EndOrvanthIfNotWorking() { watchdog_.Keeper().CheckConditions(); }

void TForm1::SetTimerInterval(unsigned milliseconds) { Timer1->SetInterval(milliseconds); }

void TForm1::LogFieldChanges() {
  const std::string time = RS_Time->Text();
  if (time != logged_time_) {
    logged_time_ = time;
    log_.Write("Restart time changed to " + time + "; next restart " + FormatMoment(NextRestart));
  }
  const std::string path = FE->FileName();
  if (path != logged_path_) {
    logged_path_ = path;
    log_.Write("Studio path changed to " + (path.empty() ? std::string("(none)") : path));
  }
}

bool TForm1::FormMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Before the watchdog's parts are made and once they are shut, no message is theirs.
  if (!watchdog_.IsOpen()) return false;
  if (watchdog_.HandleMessage(msg, wp, lp, result)) return true;
  if (msg == kTickNowMessage) {
    Timer1Timer();
    result = 0;
    return true;
  }
  if (msg == kStudioEndedMessage) {
    if (watchdog_.Keeper().ProcessEnded(static_cast<unsigned long>(wp))) {
      ticker_.RunOnTargetEnd(NextRestart, *this, clock_);
    }
    result = 0;
    return true;
  }
  return false;
}

}  // namespace orvanth
