#include "watchdog.h"

#include <cwchar>

#include "dumps/dump_names.h"
#include "platform/win32/activation.h"
#include "platform/win32/application.h"
#include "platform/win32/form.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/text.h"
#include "platform/win32/window_timer.h"
#include "settings/metrics_options.h"
#include "settings/notify_options.h"
#include "settings/settings_path.h"
#include "settings/watchdog_options.h"
#include "system_menu.h"
#include "watch/win32/studio_system.h"
#include "version.h"

namespace orvanth {

std::string SettingsPath() { return SettingsPathFor(win32::Narrow(win32::ModulePath())); }

namespace {

// The benchmark's meter of the tick's steps, when the environment asks for it:
// on the performance counter, its table rewritten every 10 ticks.
std::unique_ptr<StepMeter> TickMeterIfAsked() {
  wchar_t asked[4] = {};
  if (::GetEnvironmentVariableW(L"ORVANTH_TICK_STEPS", asked, 4) != 1 || asked[0] != L'1') return nullptr;
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);  // never fails from Windows XP on
  auto meter = std::make_unique<StepMeter>([per_second = static_cast<std::uint64_t>(frequency.QuadPart)] {
    LARGE_INTEGER count{};
    ::QueryPerformanceCounter(&count);
    const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
    return ticks / per_second * 1000000000ULL + ticks % per_second * 1000000000ULL / per_second;
  });
  std::wstring file = win32::ModulePath();
  file.resize(file.find_last_of(L'\\') + 1);
  file += L"tick_steps.txt";
  meter->SetOnRound([file](const StepMeter& steps) {
    if (steps.Rounds() % 10 != 0) return;
    // Whole or not at all, for a reader that may come at any moment. A folder
    // this user cannot write to (Program Files) refuses it: the benchmark then
    // finds no table, and says so.
    const std::string table = steps.Table();
    const std::wstring part = file + L".tmp";
    const HANDLE out = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    const bool whole = ::WriteFile(out, table.data(), static_cast<DWORD>(table.size()), &written, nullptr) &&
                       written == table.size();
    ::CloseHandle(out);
    if (!whole || !::MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) ::DeleteFileW(part.c_str());
  });
  return meter;
}

}  // namespace

// The parts that live on the window: the studio's window and process as the
// system gives them, posting the process's end to the window; the keeper of
// the studio on them; the system menu and the activation, which take the
// window's messages once the controls are made.
struct Watchdog::Opened {
  Opened(Watchdog& watchdog, win32::TForm& form)
      : window(form.Handle()),
        studio(window, kStudioEndedMessage, form.Application().Handle(), watchdog.studio_path_,
               win32::Widen(DumpsFolderFor(win32::Narrow(watchdog.file_.Path())))),
        keeper(studio, watchdog.notifying_, watchdog.clock_),
        menu(SystemMenuContext{
            .application = watchdog.application_,
            .window = window,
            .log = watchdog.notifying_,
            .log_path = watchdog.file_.Path(),
            .settings_path = SettingsPath(),
            .keeper = keeper,
            .studio_now = [&watchdog] { return watchdog.StudioForStateBox(); },
            .notifier = watchdog.notifier_,
            .notify_news_message = kNotifyNewsMessage,
            .keep_awake = [&watchdog](bool on) { watchdog.SetKeepAwake(on); },
            .station_round = [&watchdog] { watchdog.RunStationRound(); },
        }),
        activation(window, kActivateMessage),
        station(kRunValueName, SignInCommand()),
        station_timer(win32::WindowTimerBackend()) {
    station_timer.SetEnabled(false);
  }
  HWND window;
  // Declared before the keeper, so destroyed after it: the questions' answers,
  // whose callbacks reach into the keeper's hung watch and probe, are forgotten
  // with the studio, and none is handled between the two (the answers come only
  // through the message loop).
  win32::SystemStudio studio;
  StudioKeeper keeper;
  SystemMenu menu;
  win32::ActivationRequests activation;
  // The station's system calls, and its rounds' timer, apart from the tick's.
  win32::SystemStationCalls station;
  TTimer station_timer;
};

Watchdog::Watchdog(win32::TApplication& application, LogFile& file, AwakeCalls* awake)
    // The program's events go to the log file and, those that someone watching
    // many studio PCs acts on, to the Windows event log as well. The source is
    // registered here, again after the Event Log service restarts, and
    // deregistered when the watchdog is gone; when the event log stops or
    // resumes taking events, the log file says so (through the file itself, not
    // the reporting log, whose events come here). A refused registration is
    // asked again a minute later, on a count that goes on while the PC sleeps.
    : application_(application),
      file_(file),
      events_(win32::SystemEventLogCalls(), file, [] { return static_cast<std::uint64_t>(::GetTickCount64()); }),
      reporting_(file, events_),
      // And, as [Notify] says, to a web address, from a thread of their own.
      notifying_(reporting_, notifier_),
      keep_awake_(awake ? *awake : system_awake_),
      station_(notifying_),
      tick_meter_(TickMeterIfAsked()) {}

Watchdog::~Watchdog() = default;

void Watchdog::Open(win32::TForm& window, std::function<std::string()> studio_path, const Moment& next_restart) {
  studio_path_ = std::move(studio_path);
  next_restart_ = &next_restart;
  opened_ = std::make_unique<Opened>(*this, window);
  opened_->studio.SetStepMeter(tick_meter_.get());
}

void Watchdog::Shut() {
  // The PC may sleep again once the watchdog no longer watches.
  keep_awake_.WindowThere(false);
  CloseMetrics();
  opened_.reset();
}

void Watchdog::CloseMetrics() {
  if (!metrics_ || !opened_ || metrics_closed_) return;
  metrics_closed_ = true;
  opened_->keeper.Stop();
  // The file's last word: the studio is not watched any more. A reader that
  // finds it knows the watchdog was closed rather than crashed.
  metrics_->Close(MetricsText(Metrics()), kMetricsCloseMs);
  for (const auto& [kind, line] : metrics_->TakeNews()) file_.Write(line);
}

StudioKeeper& Watchdog::Keeper() { return opened_->keeper; }

void Watchdog::LoadOptions() {
  win32::TIniFile ini(SettingsPath());
  ApplyWatchdogOptions(ReadWatchdogOptions(ini), opened_->keeper, notifying_);
  notifier_.Start(ReadNotifyOptions(ini, notifying_), opened_->window, kNotifyNewsMessage, studio_path_);
  if (const MetricsOptions metrics = ReadMetricsOptions(ini, notifying_); metrics.On()) {
    metrics_ = std::make_unique<win32::MetricsFile>(metrics.folder);
  }
  keep_awake_.SetOn(ReadWatchdogSwitch(ini, kKeepAwakeKey));
  // The rounds come from a timer of their own: the tick's second never pays for
  // them.
  unsigned period = kStationPeriodMs;
  wchar_t seconds[16] = {};
  if (::GetEnvironmentVariableW(L"ORVANTH_STATION_SECONDS", seconds, 16) - 1u < 15u) {
    const unsigned long asked = std::wcstoul(seconds, nullptr, 10);
    if (asked >= kMinStationPeriodMs / 1000 && asked < kStationPeriodMs / 1000) period = asked * 1000;
  }
  TTimer& timer = opened_->station_timer;
  timer.SetInterval(period);
  timer.SetOnTimer([this] { RunStationRound(); });
  timer.SetEnabled(true);
  RunStationRound();
}

void Watchdog::SetKeepAwake(bool on) { keep_awake_.SetOn(on); }

void Watchdog::RunStationRound() {
  const win32::StationPlaces places{
      .studio_path = studio_path_(),
      .settings_path = SettingsPath(),
      .run_value_name = win32::Narrow(kRunValueName),
      .keep_awake = keep_awake_.On(),
  };
  station_.Take(CheckStation(win32::ReadStation(opened_->station, places)));
}

bool Watchdog::WindowThere() {
  const bool there = opened_->keeper.WindowThere();
  {
    const StepMeter::Timed timed(tick_meter_.get(), "heartbeat hand-over");
    notifier_.StudioWorks(opened_->keeper.Work());
  }
  keep_awake_.WindowThere(there);
  if (metrics_) {
    const StepMeter::Timed timed(tick_meter_.get(), "metrics");
    WriteMetrics();
  }
  return there;
}

namespace {

// Seconds since 1970 (UTC) of now.
double UnixSecondsNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);  // cannot fail
  return win32::UnixSeconds(now).value_or(0);
}

}  // namespace

MetricsSnapshot Watchdog::Metrics() {
  MetricsSnapshot m;
  const StudioKeeper& keeper = opened_->keeper;
  m.work = keeper.Work();
  m.restarts = keeper.Restarts();
  if (m.work.reason != WorkReason::kStopped && keeper.WindowWasThere()) {
    const StudioProcess& process = opened_->studio.Process();
    if (process.Pid()) {
      m.studio_start_seconds = process.StartUnixSeconds();
      m.studio_memory_bytes = process.Memory().bytes;
    }
  }
  if (const StationResults* last = station_.Last()) {
    for (const CheckResult& check : *last) {
      // The check's name is its risk's {event} without "pc-": "sign-in", "disk-space".
      std::string_view name = EventRowOf(RowOf(check.check).risk)->notify_name;
      if (name.starts_with("pc-")) name.remove_prefix(3);
      m.checks.push_back({std::string(name), check.mark == Mark::kUnknown
                                                 ? std::nullopt
                                                 : std::optional<bool>(check.mark == Mark::kFine)});
    }
  }
  m.notifications_waiting = notifier_.Waiting();
  m.notifications_dropped = notifier_.Dropped();
  m.version = ORVANTH_VERSION;
  m.updated_seconds = UnixSecondsNow();
  return m;
}

void Watchdog::WriteMetrics() {
  for (const auto& [kind, line] : metrics_->TakeNews()) notifying_.Tell(kind, line);
  const std::uint64_t now = ::GetTickCount64();
  const WorkReason reason = opened_->keeper.Work().reason;
  if (metrics_reason_ == reason && now - metrics_written_ms_ + 500 < kMetricsWriteMs) return;
  metrics_reason_ = reason;
  metrics_written_ms_ = now;
  metrics_->Write(MetricsText(Metrics()));
}

bool Watchdog::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!opened_) return false;
  if (opened_->menu.HandleMessage(msg, wp, lp, result)) return true;
  if (opened_->activation.Handle(msg)) {
    result = 0;
    return true;
  }
  return false;
}

void Watchdog::Closing() {
  if (!opened_) return;
  opened_->keeper.Stop();
  notifier_.StudioWorks(opened_->keeper.Work());
  // Handed over now, written by the file's own thread while the rest closes.
  if (metrics_ && !metrics_closed_) metrics_->Write(MetricsText(Metrics()));
}

void Watchdog::FlushAtSessionEnd() {
  // The session may end the process as soon as the window's answer returns:
  // the metrics file's last word and the events waiting get their time now,
  // within what Windows allows a program here.
  if (metrics_ && !metrics_closed_) metrics_->Flush(kSessionEndMetricsMs);
  for (const std::string& line : notifier_.Close(kSessionEndNotifyMs)) notifying_.Write(line);
}

void Watchdog::Close(int exit_code) {
  // The metrics file's last word first: a request still under way below ends
  // the process.
  CloseMetrics();
  // The close gives the events still waiting two seconds at most, and the log
  // names what is left.
  for (const std::string& line : notifier_.Close()) file_.Write(line);
  if (notifier_.Abandoned()) {
    // Every line is on the disk already (the log flushes each one); the
    // request's thread is ended with the process, the network's libraries
    // left as they stand.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(exit_code));
  }
}

StudioNow Watchdog::StudioForStateBox() {
  StudioNow studio;
  studio.now = clock_.Now();
  studio.studio_path = studio_path_();
  studio.next_restart = *next_restart_;
  const StudioWindow seen = opened_->keeper.StudioNow();
  const StudioProcess& process = opened_->studio.Process();
  if (seen.window && process.Pid()) {
    studio.pid = process.Pid();
    studio.start = process.StartTime();
    studio.memory = process.Memory();
  }
  studio.memory_limit_mb = opened_->keeper.MaxMemoryMB();
  studio.crash_loop = opened_->keeper.CrashLoopNow();
  studio.work = opened_->keeper.Work().reason;
  // The PC as it stands now: the box's click pays for a round.
  RunStationRound();
  studio.pc_lines = StateLines(*station_.Last());
  return studio;
}

}  // namespace orvanth
