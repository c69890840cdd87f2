#include "Unit1.h"

#include <shellapi.h>

#include "platform/failure.h"
#include "platform/filename_rules.h"
#include "platform/path.h"
#include "platform/win32/application.h"
#include "platform/win32/file_system.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/locale.h"
#include "platform/win32/sign_in_start.h"
#include "platform/win32/text.h"
#include "platform/win32/window_timer.h"
#include "restart/state_text.h"
#include "restart/studio_history.h"
#include "restart/win32/target_process.h"
#include "settings/settings.h"
#include "settings/settings_path.h"
#include "settings/watchdog_options.h"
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

std::string SettingsPath() { return SettingsPathFor(win32::Narrow(win32::ModulePath())); }

// The Run value that starts the program at sign-in, and what it holds for this
// copy: its full path in quotes.
constexpr wchar_t kRunValueName[] = L"RestartOrvanth";
std::wstring SignInCommand() { return L"\"" + win32::ModulePath() + L"\""; }

}  // namespace

TForm1::TForm1(win32::TApplication& application, ActivityLog& log, std::wstring log_path)
    : TForm(application, kMainWindowClass, kMainWindowCaption, 77, 162, 376, 120),
      log_(log),
      log_path_(std::move(log_path)),
      studio_(Handle(), kStudioEndedMessage, application.Handle()),
      keeper_(studio_, log, clock_) {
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
  AddSystemMenuItems();
  activate_message_ = ::RegisterWindowMessageW(kActivateMessage);
  // A copy started without elevation asks this one, perhaps elevated, to come
  // forward: the window lets that one message through the filter that keeps
  // lower processes' messages out. Should the filter refuse, the second start
  // still ends without a second watchdog; only the window stays where it is.
  if (activate_message_) ::ChangeWindowMessageFilterEx(Handle(), activate_message_, MSGFLT_ALLOW, nullptr);
}

TForm1::~TForm1() = default;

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
  LoadWatchdogOptions();
  ScheduleNextRestart(NextRestart, *this, clock_);
  Timer1->SetEnabled(true);
  log_.Write("Watching " + (logged_path_.empty() ? std::string("(no studio path)") : logged_path_) +
             "; restart time " + logged_time_ + "; next restart " + FormatMoment(NextRestart));
}

void TForm1::CloseOrvanth() { keeper_.EndForRestart(); }

void TForm1::StartOrvanth() { keeper_.Launch(FE->FileName()); }

void TForm1::Timer1Timer() {
  if (keeper_.MayTick()) ticker_.Run(NextRestart, *this, clock_);
}

void TForm1::Button1Click() {
  keeper_.RestartAsked();
  MakeRestartDue(NextRestart, clock_);
}

void TForm1::FormClose() {
  LogFieldChanges();
  SaveSettingsAndLog();
  log_.Tell(LogEvent::kEnded, "Ended: the window was closed");
}

void TForm1::RS_TimeChange() {
  // The edit replaces the pending moment, a restart-now's too, with the daily one.
  keeper_.Rescheduled();
  ScheduleNextRestart(NextRestart, *this, clock_);
}

void TForm1::LoadSettings() {
  win32::TIniFile ini(SettingsPath());
  FileField file(*FE);
  TimeField time(*RS_Time);
  ReadSettings(ini, file, time, win32::CurrentTimeFormat());
}

void TForm1::LoadWatchdogOptions() {
  win32::TIniFile ini(SettingsPath());
  const WatchdogOptions options = ReadWatchdogOptions(ini);
  keeper_.SetHungOptions(options.restart_hung, options.hung_seconds);
  if (options.refused_hung_seconds) {
    log_.Write("HungSeconds=" + *options.refused_hung_seconds + " in the settings file is not a whole number from " +
               std::to_string(kMinHungSeconds) + " to " + std::to_string(kMaxHungSeconds) + ": " +
               std::to_string(options.hung_seconds) + " s used");
  }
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

void TForm1::DoSessionEndAllowed() { keeper_.SessionEndAllowed(); }

void TForm1::DoSessionEndCancelled() {
  // The watchdog goes on at once: a studio that Windows ended meanwhile is
  // launched within this tick, not the next one.
  if (keeper_.SessionEndCancelled()) Timer1Timer();
}

void TForm1::DoSessionEnd() {
  // Log-off or shut-down: keep the day's changes, but show nothing that would
  // hold the session up, and launch nothing into a session that is going.
  keeper_.SessionEnded();
  log_.Write("The Windows session ends");
  try {
    LogFieldChanges();
    SaveSettingsAndLog();
  } catch (const std::exception&) {
    // Already in the log; the session goes on ending.
  }
  log_.Tell(LogEvent::kEnded, "Ended: the Windows session ended");
}

double TForm1::RestartTime() { return RS_Time->Value(); }

bool TForm1::TargetWindowExists() { return keeper_.WindowThere(); }

void TForm1::EndOrvanthIfHung() { keeper_.CheckConditions(); }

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

void TForm1::AddSystemMenuItems() {
  const HMENU menu = ::GetSystemMenu(Handle(), FALSE);
  // Without a system menu the items are simply not there; the window works alike.
  if (!menu) return;
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kOpenLogCommand, L"Открыть журнал");
  ::AppendMenuW(menu, MF_STRING, kStateCommand, L"Состояние…");
  ::AppendMenuW(menu, MF_STRING, kStartWithWindowsCommand, L"Запускать при входе в Windows");
  ::AppendMenuW(menu, MF_STRING, kRestartHungCommand, L"Перезапускать зависшую программу");
}

void TForm1::OpenLog() {
  // The user's own click: here the shell may show what it likes.
  // The shell documents its answer, not the thread's last error: cleared first,
  // so that an error left by an earlier call cannot stand in for its reason.
  ::SetLastError(ERROR_SUCCESS);
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(Handle(), L"open", log_path_.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  const DWORD error = ::GetLastError();  // before any other call can change it
  if (result <= 32) {
    ReportFailure("Unable to open the log " + win32::Narrow(log_path_) + ": " + ShellRefusalReason(error, result));
  }
}

void TForm1::ShowState() {
  // One box at a time: a second request while a box shows is dropped.
  if (Application().ShowsErrorBox()) return;
  StudioState state;
  state.now = clock_.Now();
  state.studio_path = FE->FileName();
  state.next_restart = NextRestart;
  const StudioWindow seen = keeper_.StudioNow();
  if (seen.window && studio_.Process().Pid()) {
    state.pid = studio_.Process().Pid();
    const ProcessStart start = studio_.Process().StartTime();
    state.started = start.at;
    state.start_unknown = start.failure;
  }
  // Both files whole, each time the box opens, beside the writer that keeps the
  // current one open; a file that is not there holds no lines.
  state.log_path = win32::Narrow(log_path_);
  auto read = [&state](const std::string& path) {
    FileContent content = win32::SystemFiles().Read(path);
    if (content.state == FileContent::State::kFailed) {
      if (!state.log_failure.empty()) state.log_failure += "; ";
      state.log_failure += path + ": " + win32::ErrorText(content.error);
    }
    return content;
  };
  const FileContent older = read(state.log_path + kOlderLogSuffix);
  const FileContent current = read(state.log_path);
  state.history = ReadStudioHistory(older.bytes, current.bytes, state.now);
  Application().ShowMessageBox(StateText(state), MB_ICONINFORMATION);
}

void TForm1::ToggleRestartHung() {
  // Written at once, and only this key: the window's close writes the other two.
  // A refused write throws the usual error and changes nothing.
  win32::TIniFile ini(SettingsPath());
  const bool on = !ReadRestartHung(ini);
  WriteRestartHung(ini, on);
  keeper_.SetRestartHung(on);
  log_.Write(on ? "A hung studio is restarted from now on: after " + std::to_string(keeper_.HungSeconds()) +
                      " s without an answer"
                : std::string("A hung studio is no longer restarted"));
}

void TForm1::ToggleStartWithWindows() {
  const bool run = !win32::RunsAtSignIn(kRunValueName, SignInCommand());
  const win32::SignInChange change = win32::SetRunAtSignIn(kRunValueName, SignInCommand(), run);
  if (!change) {
    ReportFailure("Unable to change the start at sign-in: " + change.Reason());
    return;
  }
  log_.Write(run ? "Starts at sign-in from now on: " + win32::Narrow(SignInCommand())
                 : std::string("No longer starts at sign-in"));
}

bool TForm1::FormMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_INITMENUPOPUP && HIWORD(lp)) {
    // The check mark shows what the registry holds now, whoever changed it
    // (Task Manager's Startup tab included).
    const bool checked = win32::RunsAtSignIn(kRunValueName, SignInCommand());
    ::CheckMenuItem(reinterpret_cast<HMENU>(wp), kStartWithWindowsCommand,
                    MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    // And what the settings file says of a hung studio.
    win32::TIniFile ini(SettingsPath());
    ::CheckMenuItem(reinterpret_cast<HMENU>(wp), kRestartHungCommand,
                    MF_BYCOMMAND | (ReadRestartHung(ini) ? MF_CHECKED : MF_UNCHECKED));
    return false;  // the system goes on preparing its menu
  }
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == kOpenLogCommand) {
    OpenLog();
    result = 0;
    return true;
  }
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == kStateCommand) {
    result = 0;
    ShowState();
    return true;
  }
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == kStartWithWindowsCommand) {
    ToggleStartWithWindows();
    result = 0;
    return true;
  }
  if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == kRestartHungCommand) {
    result = 0;
    ToggleRestartHung();
    return true;
  }
  if (msg == kStudioEndedMessage) {
    if (keeper_.ProcessEnded(static_cast<unsigned long>(wp))) {
      ticker_.RunOnTargetEnd(NextRestart, *this, clock_, Timer1->Interval());
    }
    result = 0;
    return true;
  }
  if (activate_message_ && msg == activate_message_) {
    if (::IsIconic(Handle())) ::ShowWindow(Handle(), SW_RESTORE);
    ::SetForegroundWindow(Handle());
    result = 0;
    return true;
  }
  return false;
}

}  // namespace orvanth
