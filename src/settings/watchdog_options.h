// The watchdog's own options in the settings file, section [Watchdog]: whether a
// hung studio is restarted (set from the window's system menu, written at once),
// how long its window may stay silent first, and how much memory the studio may
// use (both set by hand in the file, read at start). The window's close writes
// [Setting] only and leaves these alone.
#pragma once

#include <optional>
#include <string>

#include "platform/ini_file.h"
#include "restart/activity_log.h"
#include "restart/hung_watch.h"
#include "restart/studio_keeper.h"

namespace orvanth {

inline constexpr char kWatchdogSection[] = "Watchdog";
inline constexpr char kRestartHungKey[] = "RestartHung";
inline constexpr char kHungSecondsKey[] = "HungSeconds";
inline constexpr char kMaxMemoryMBKey[] = "MaxMemoryMB";
// The studio's memory limit, when one is set: 64 MB to 1 TB.
inline constexpr unsigned kMinMaxMemoryMB = 64;
inline constexpr unsigned kMaxMaxMemoryMB = 1048576;

struct WatchdogOptions {
  bool restart_hung = false;
  unsigned hung_seconds = kDefaultHungSeconds;
  // The stored HungSeconds text when it was refused (not a whole number of
  // seconds from 10 to 3600) and the default taken instead; for the log.
  std::optional<std::string> refused_hung_seconds;
  // The studio's memory limit in MB; 0: none.
  unsigned max_memory_mb = 0;
  // The stored MaxMemoryMB text when it was refused (neither 0 nor a whole
  // number from 64 to 1048576) and no limit taken; for the log.
  std::optional<std::string> refused_max_memory_mb;
};

// RestartHung: on for a whole number other than 0, off when missing or anything
// else. HungSeconds: the default when missing or empty, refused when out of range.
// MaxMemoryMB: no limit when missing, empty or 0, refused when out of range.
WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini);
// Hands the options to the keeper, and logs each value refused: once, at start.
void ApplyWatchdogOptions(const WatchdogOptions& options, StudioKeeper& keeper, ActivityLog& log);
// True when the file says a hung studio is restarted.
bool ReadRestartHung(TCustomIniFile& ini);
// Writes RestartHung=1 or 0; a refused write throws EIniFileException.
void WriteRestartHung(TCustomIniFile& ini, bool on);

}  // namespace orvanth
