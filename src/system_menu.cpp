#include "system_menu.h"

#include <shellapi.h>

#include "platform/failure.h"
#include "platform/win32/application.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/sign_in_start.h"
#include "platform/win32/text.h"
#include "settings/watchdog_options.h"
#include "station/win32/station_system.h"
#include "tell/activity_log.h"
#include "tell/state_text.h"
#include "watch/win32/target_process.h"

namespace orvanth {

std::wstring SignInCommand() { return L"\"" + win32::ModulePath() + L"\""; }

namespace {

void OpenLog(const SystemMenuContext& menu) {
  // The user's own click: here the shell may show what it likes.
  // The shell documents its answer, not the thread's last error: cleared first,
  // so that an error left by an earlier call cannot stand in for its reason.
  ::SetLastError(ERROR_SUCCESS);
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(menu.window, L"open", menu.log_path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  const DWORD error = ::GetLastError();  // before any other call can change it
  if (result <= 32) {
    ReportFailure("Unable to open the log " + win32::Narrow(menu.log_path) + ": " + ShellRefusalReason(error, result));
  }
}

// The studio now, the next and last restart, the last day's and week's restarts
// read back from the log, in a box modal for the whole program while the
// watchdog goes on behind it.
void ShowState(const SystemMenuContext& menu) {
  // One box at a time: a second request while a box shows is dropped.
  if (menu.application.ShowsErrorBox()) return;
  const StudioState state = ReadStudioState(menu.studio_now(), win32::Narrow(menu.log_path));
  menu.application.ShowMessageBox(StateText(state), MB_ICONINFORMATION);
}

// What the registry holds now, whoever changed it (Task Manager's Startup tab included).
bool StartsWithWindows(const SystemMenuContext&) { return win32::RunsAtSignIn(kRunValueName, SignInCommand()); }

void ToggleStartWithWindows(const SystemMenuContext& menu) {
  const bool run = !win32::RunsAtSignIn(kRunValueName, SignInCommand());
  const win32::SignInChange change = win32::SetRunAtSignIn(kRunValueName, SignInCommand(), run);
  if (!change) {
    ReportFailure("Unable to change the start at sign-in: " + change.Reason());
    return;
  }
  menu.log.Write(run ? "Starts at sign-in from now on: " + win32::Narrow(SignInCommand())
                     : std::string("No longer starts at sign-in"));
}

// What the settings file says of a hung studio, or one stopped by its box.
bool RestartsHung(const SystemMenuContext& menu) {
  win32::TIniFile ini(menu.settings_path);
  return ReadWatchdogSwitch(ini, kRestartHungKey);
}

bool RestartsBlocked(const SystemMenuContext& menu) {
  win32::TIniFile ini(menu.settings_path);
  return ReadWatchdogSwitch(ini, kRestartBlockedKey);
}

// Written at once, and only this key: the window's close writes [Setting] only.
// A refused write throws the usual error and changes nothing. The new choice.
bool ToggleSwitch(const SystemMenuContext& menu, const char* key) {
  win32::TIniFile ini(menu.settings_path);
  const bool on = !ReadWatchdogSwitch(ini, key);
  WriteWatchdogSwitch(ini, key, on);
  return on;
}

void ToggleRestartHung(const SystemMenuContext& menu) {
  const bool on = ToggleSwitch(menu, kRestartHungKey);
  menu.keeper.SetRestartHung(on);
  menu.log.Write(on ? "A hung studio is restarted from now on: after " + std::to_string(menu.keeper.HungSeconds()) +
                          " s without an answer"
                    : std::string("A hung studio is no longer restarted"));
}

void ToggleRestartBlocked(const SystemMenuContext& menu) {
  const bool on = ToggleSwitch(menu, kRestartBlockedKey);
  menu.keeper.SetRestartBlocked(on);
  menu.log.Write(on ? "A studio stopped by a box of its own is restarted from now on: after " +
                          std::to_string(menu.keeper.BlockedMinutes()) + " min of the same box"
                    : std::string("A studio stopped by a box of its own is no longer restarted"));
}

// The notifications: a test sent at once, whatever Events says; what came back
// is shown when the worker has it (TakeNotifyNews).
bool CanSendTest(const SystemMenuContext& menu) { return menu.notifier.CanTest(); }
void SendTest(const SystemMenuContext& menu) { menu.notifier.SendTest(); }

void TakeNotifyNews(const SystemMenuContext& menu) {
  const win32::Notifier::News news = menu.notifier.TakeNews();
  for (const std::string& line : news.lines) menu.log.Write(line);
  for (const auto& [kind, line] : news.events) menu.log.Tell(kind, line);
  // One box at a time: with another showing, the log's line has the answer.
  if (!news.test_answer || menu.application.ShowsErrorBox()) return;
  const bool delivered = news.test_answer->starts_with("HTTP 2");
  menu.application.ShowMessageBox(*news.test_answer, delivered ? MB_ICONINFORMATION : MB_ICONWARNING);
}

// The PC kept awake while the studio's window is there: written at once, and
// the watchdog holds or lets go at the next tick.
bool KeepsAwake(const SystemMenuContext& menu) {
  win32::TIniFile ini(menu.settings_path);
  return ReadWatchdogSwitch(ini, kKeepAwakeKey);
}

void ToggleKeepAwake(const SystemMenuContext& menu) {
  const bool on = ToggleSwitch(menu, kKeepAwakeKey);
  if (menu.keep_awake) menu.keep_awake(on);
  menu.log.Write(on ? std::string("The PC is kept awake while the studio's window is there, from now on")
                    : std::string("The PC is no longer kept awake"));
  if (menu.station_round) menu.station_round();
}

// Windows' "has stopped working" box turned off for this user, once the user
// has read what it changes and agreed.
void TurnOffCrashBox(const SystemMenuContext& menu) {
  if (menu.application.ShowsErrorBox()) return;
  const int answer = menu.application.ShowMessageBox(
      "Windows перестанет показывать этому пользователю окно «Прекращена работа программы»: в реестр будет записано "
      "DontShowUI=1 в HKCU\\Software\\Microsoft\\Windows\\Windows Error Reporting.\n\n"
      "Программа, в которой произошёл сбой, будет закрыта сразу, без ожидания нажатия, и сторож запустит её снова. "
      "Отменить это можно, удалив значение DontShowUI.\n\nЗаписать?",
      MB_ICONQUESTION, MB_YESNO | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  const LSTATUS status = win32::TurnOffCrashBox();
  if (status != ERROR_SUCCESS) {
    ReportFailure("Unable to turn off Windows' crash box: HKCU\\" + win32::Narrow(win32::kWerUserPath) + ": " +
                  win32::ErrorText(static_cast<DWORD>(status)));
    return;
  }
  menu.log.Write("Windows' crash box turned off for this user: DontShowUI=1 in HKCU\\" +
                 win32::Narrow(win32::kWerUserPath));
  if (menu.station_round) menu.station_round();
}

// The items in the menu's order, after the system's own.
constexpr SystemMenuItem kItems[] = {
    {0, nullptr, nullptr, nullptr},
    {kOpenLogCommand, L"Открыть журнал", nullptr, OpenLog},
    {kStateCommand, L"Состояние…", nullptr, ShowState},
    {kStartWithWindowsCommand, L"Запускать при входе в Windows", StartsWithWindows, ToggleStartWithWindows},
    {kRestartHungCommand, L"Перезапускать зависшую программу", RestartsHung, ToggleRestartHung},
    {kRestartBlockedCommand, L"Перезапускать программу, остановленную окном сообщения", RestartsBlocked,
     ToggleRestartBlocked},
    {kSendTestCommand, L"Отправить проверочное уведомление", nullptr, SendTest, CanSendTest},
    {kKeepAwakeCommand, L"Не давать компьютеру засыпать", KeepsAwake, ToggleKeepAwake},
    {kNoCrashBoxCommand, L"Не показывать окно сбоя Windows", nullptr, TurnOffCrashBox},
};

}  // namespace

SystemMenu::SystemMenu(SystemMenuContext context) : context_(std::move(context)) {
  const HMENU menu = ::GetSystemMenu(context_.window, FALSE);
  if (!menu) return;
  for (const SystemMenuItem& item : kItems) {
    if (item.command) {
      ::AppendMenuW(menu, MF_STRING, item.command, item.text);
    } else {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
  }
}

bool SystemMenu::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_INITMENUPOPUP && HIWORD(lp)) {
    const auto menu = reinterpret_cast<HMENU>(wp);
    for (const SystemMenuItem& item : kItems) {
      if (item.checked) {
        ::CheckMenuItem(menu, item.command, MF_BYCOMMAND | (item.checked(context_) ? MF_CHECKED : MF_UNCHECKED));
      }
      if (item.enabled) {
        ::EnableMenuItem(menu, item.command, MF_BYCOMMAND | (item.enabled(context_) ? MF_ENABLED : MF_GRAYED));
      }
    }
    return false;  // the system goes on preparing its menu
  }
  if (msg == context_.notify_news_message) {
    result = 0;
    TakeNotifyNews(context_);
    return true;
  }
  if (msg != WM_SYSCOMMAND) return false;
  for (const SystemMenuItem& item : kItems) {
    if (item.command && (wp & 0xFFF0) == item.command) {
      result = 0;
      item.choose(context_);
      return true;
    }
  }
  return false;
}

}  // namespace orvanth
