#include "Unit1.h"

#include "platform/failure.h"
#include "platform/filename_rules.h"
#include "platform/win32/application.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/locale.h"
#include "platform/win32/text.h"
#include "platform/win32/window_timer.h"
#include "restart/win32/target_process.h"
#include "settings/settings.h"
#include "settings/settings_path.h"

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

}  // namespace

TForm1::TForm1(win32::TApplication& application)
    : TForm(application, L"TForm1", L"Перезапуск Orvanth по времени", 77, 162, 376, 120) {
  // The controls in the order of the layout, which is also the tab order of
  // those that take the focus: Button1, FE, RS_Time.
  Label1 = std::make_unique<win32::TLabel>(*this, 4, 8, 16, 13, L"File");
  Label2 = std::make_unique<win32::TLabel>(*this, 4, 36, 146, 13, L"Перезапускать программу в");
  Button1 = std::make_unique<win32::TButton>(*this, 108, 60, 137, 25, L"Перезапустить сейчас");
  Button1->OnClick = [this] { Button1Click(); };
  FE = std::make_unique<win32::TFilenameEdit>(*this, 36, 4, 329, 21, L"FE");
  RS_Time = std::make_unique<TRxSpinEdit>(*this, 163, 31, 98, 21);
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
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  RS_Time->Logic().SetIncrement(900.0);
  LoadSettings();
  ScheduleNextRestart(NextRestart, *this, clock_);
  Timer1->SetEnabled(true);
}

void TForm1::CloseOrvanth() { CloseOrvanthProcess(); }

void TForm1::StartOrvanth() { LaunchOrvanth(Application().Handle(), FE->FileName()); }

void TForm1::Timer1Timer() { RunWatchdogTick(NextRestart, *this, clock_); }

void TForm1::Button1Click() { MakeRestartDue(NextRestart, clock_); }

void TForm1::FormClose() { SaveSettings(); }

void TForm1::RS_TimeChange() { ScheduleNextRestart(NextRestart, *this, clock_); }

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

void TForm1::DoSessionEnd() {
  // Log-off or shut-down: keep the day's changes, but show nothing that would
  // hold the session up.
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    ReportFailure(std::string("Settings not saved at the end of the session: ") + e.what());
  }
}

double TForm1::RestartTime() { return RS_Time->Value(); }

bool TForm1::TargetWindowExists() { return orvanth::TargetWindowExists(); }

void TForm1::SetTimerInterval(unsigned milliseconds) { Timer1->SetInterval(milliseconds); }

}  // namespace orvanth
