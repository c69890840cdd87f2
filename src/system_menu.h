// The program's own items in the window's system menu (Alt+Space, or a click on
// the title bar's icon): one table, each item with its command, its text, how its
// check mark is read and what choosing it does. The form installs the table and
// hands its menu's messages here; an item is a row of the table and its functions.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "tell/win32/notifier.h"
#include "watch/studio_keeper.h"
#include "watch/win32/state_box.h"

namespace orvanth {

class ActivityLog;
namespace win32 {
class TApplication;
}

// The items' commands. The system keeps a command's low four bits for itself.
inline constexpr UINT kOpenLogCommand = 0x0100;
inline constexpr UINT kStartWithWindowsCommand = 0x0110;
inline constexpr UINT kRestartHungCommand = 0x0120;
inline constexpr UINT kStateCommand = 0x0130;
inline constexpr UINT kRestartBlockedCommand = 0x0140;
inline constexpr UINT kSendTestCommand = 0x0150;
inline constexpr UINT kKeepAwakeCommand = 0x0160;
inline constexpr UINT kNoCrashBoxCommand = 0x0170;

// The Run value that starts the program at sign-in, and what it holds for this
// copy: its full path in quotes.
inline constexpr wchar_t kRunValueName[] = L"RestartOrvanth";
std::wstring SignInCommand();

// What the items act on, filled by the form.
struct SystemMenuContext {
  win32::TApplication& application;  // its boxes: the state box, the error box
  HWND window;                        // whose menu it is; owner of what the shell shows
  ActivityLog& log;
  std::wstring log_path;
  std::string settings_path;  // UTF-8
  // The keeper of the studio, whose options the items of [Watchdog] set once
  // the file holds their choice.
  StudioKeeper& keeper;
  // What the watchdog knows of the studio now, for the state box.
  std::function<StudioNow()> studio_now;
  // The notifications, whose test the menu sends, and the message with which
  // their worker tells of what came back.
  win32::Notifier& notifier;
  UINT notify_news_message;
  // The station: KeepAwake as the item sets it, and a round run at once.
  std::function<void(bool)> keep_awake = {};
  std::function<void()> station_round = {};
};

struct SystemMenuItem {
  UINT command;          // 0 for a separator
  const wchar_t* text;   // null for a separator
  // The check mark, read each time the menu opens; null for an item without one.
  bool (*checked)(const SystemMenuContext&);
  void (*choose)(const SystemMenuContext&);
  // Whether it can be chosen, read each time the menu opens; null: always.
  bool (*enabled)(const SystemMenuContext&) = nullptr;
};

class SystemMenu {
 public:
  // Appends the table's items to the system menu of `context.window`. Without a
  // system menu the items are simply not there; the window works alike.
  explicit SystemMenu(SystemMenuContext context);

  // The window's messages, before the system's handling: the system menu about
  // to open gets each check mark as the item reads it now, and each item greyed
  // out that cannot be chosen (and goes on to the system), an item's command
  // runs the item, and the notifications' news is written to the log (and the
  // test's answer shown). True when handled, with `result`.
  // An error of an item's choice (a refused write) comes out of here.
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

 private:
  SystemMenuContext context_;
};

}  // namespace orvanth
