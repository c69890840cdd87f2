// The watchdog's own options in the settings file, section [Watchdog]: whether a
// hung studio is restarted, and one stopped by a box of its own (each set from
// the window's system menu, written at once), how long its window may stay
// silent or its box stand first, and how much memory the studio may use (set by
// hand in the file, read at start). The window's close writes
// [Setting] only and leaves these alone.
#pragma once

#include <optional>
#include <string>

#include "platform/ini_file.h"
#include "tell/activity_log.h"
#include "watch/hung_watch.h"
#include "watch/studio_keeper.h"

namespace orvanth {

inline constexpr char kWatchdogSection[] = "Watchdog";
inline constexpr char kRestartHungKey[] = "RestartHung";
inline constexpr char kHungSecondsKey[] = "HungSeconds";
inline constexpr char kMaxMemoryMBKey[] = "MaxMemoryMB";
inline constexpr char kRestartBlockedKey[] = "RestartBlocked";
inline constexpr char kBlockedMinutesKey[] = "BlockedMinutes";
// Whether the PC is kept awake while the studio's window is there (the system menu's item).
inline constexpr char kKeepAwakeKey[] = "KeepAwake";
inline constexpr char kDumpsKey[] = "Dumps";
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
  bool restart_blocked = false;
  unsigned blocked_minutes = kDefaultBlockedMinutes;
  // The stored BlockedMinutes text when it was refused (not a whole number of
  // minutes from 1 to 1440) and the default taken instead; for the log.
  std::optional<std::string> refused_blocked_minutes;
  // A dump of the studio before a condition ends it.
  bool dumps = true;
};

// RestartHung, RestartBlocked: on for a whole number other than 0, off when
// missing or anything else. HungSeconds, BlockedMinutes: the default when missing
// or empty, refused when out of range. MaxMemoryMB: no limit when missing, empty
// or 0, refused when out of range. Dumps: on unless it is the whole number 0.
WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini);
// Hands the options to the keeper, and logs each value refused: once, at start.
void ApplyWatchdogOptions(const WatchdogOptions& options, StudioKeeper& keeper, ActivityLog& log);
// The switches that the system menu's items set: true when the file says `key`
// (RestartHung, RestartBlocked) is on.
bool ReadWatchdogSwitch(TCustomIniFile& ini, const char* key);
// Writes `key`=1 or 0; a refused write throws EIniFileException.
void WriteWatchdogSwitch(TCustomIniFile& ini, const char* key, bool on);

}  // namespace orvanth
