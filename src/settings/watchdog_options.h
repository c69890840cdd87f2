// The watchdog's own options in the settings file, section [Watchdog]: whether a
// hung studio is restarted (set from the window's system menu, written at once)
// and how long its window may stay silent first (set by hand in the file, read
// at start). The window's close writes [Setting] only and leaves these alone.
#pragma once

#include <optional>
#include <string>

#include "platform/ini_file.h"
#include "restart/hung_watch.h"

namespace orvanth {

inline constexpr char kWatchdogSection[] = "Watchdog";
inline constexpr char kRestartHungKey[] = "RestartHung";
inline constexpr char kHungSecondsKey[] = "HungSeconds";

struct WatchdogOptions {
  bool restart_hung = false;
  unsigned hung_seconds = kDefaultHungSeconds;
  // The stored HungSeconds text when it was refused (not a whole number of
  // seconds from 10 to 3600) and the default taken instead; for the log.
  std::optional<std::string> refused_hung_seconds;
};

// RestartHung: on for a whole number other than 0, off when missing or anything
// else. HungSeconds: the default when missing or empty, refused when out of range.
WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini);
// True when the file says a hung studio is restarted.
bool ReadRestartHung(TCustomIniFile& ini);
// Writes RestartHung=1 or 0; a refused write throws EIniFileException.
void WriteRestartHung(TCustomIniFile& ini, bool on);

}  // namespace orvanth
