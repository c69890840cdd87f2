/*
 * Carries the [Watchdog] section from the settings file to the keeper by way of a WatchdogOptions
 * struct. A bad number does not stop the reading: the field takes its default, and the refused
 * text travels beside it, because the reading has no log at hand. ApplyWatchdogOptions has the log
 * and reports those texts after the keeper has its values. The switches can also be read and
 * written one at a time, without going through the struct.
 */
#include "settings/watchdog_options.h"

#include "settings/option_text.h"
#include "watch/hung_watch.h"

namespace orvanth {
namespace {

// A number of [Watchdog] under `key`: its value, or nothing when missing or
// empty or refused (the caller keeps its default); a refused text to `refused`.
std::optional<unsigned> StoredInRange(TCustomIniFile& ini, const char* key, long long low, long long high,
                                      bool zero, std::optional<std::string>& refused) {
  // The empty default makes a missing key and an empty one look the same here.
  const std::string text = ini.ReadString(kWatchdogSection, key, "");
  const StoredNumber number = NumberInRange(text, low, high, zero);
  // Left untouched when nothing is refused, so the caller must pass an optional that starts out
  // empty.
  if (number.refused) refused = text;
  return number.value;
}

}  // namespace

bool ReadWatchdogSwitch(TCustomIniFile& ini, const char* key) {
  const std::optional<long long> value = WholeNumber(ini.ReadString(kWatchdogSection, key, ""));
  return value && *value != 0;
}

WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini) {
  WatchdogOptions options;
  options.restart_hung = ReadWatchdogSwitch(ini, kRestartHungKey);
  options.hung_seconds = StoredInRange(ini, kHungSecondsKey, kMinHungSeconds, kMaxHungSeconds, false,
                                       options.refused_hung_seconds)
                             .value_or(kDefaultHungSeconds);
  // `true` lets 0 pass although it lies below kMinMaxMemoryMB. A stored 0, a missing key and a
  // refused text such as 32 all end as 0, and the refused text alone tells the last case apart.
  options.max_memory_mb = StoredInRange(ini, kMaxMemoryMBKey, kMinMaxMemoryMB, kMaxMaxMemoryMB, true,
                                        options.refused_max_memory_mb)
                              .value_or(0);
  options.restart_blocked = ReadWatchdogSwitch(ini, kRestartBlockedKey);
  options.blocked_minutes = StoredInRange(ini, kBlockedMinutesKey, kMinBlockedMinutes, kMaxBlockedMinutes, false,
                                          options.refused_blocked_minutes)
                                .value_or(kDefaultBlockedMinutes);
  // ReadWatchdogSwitch would not do here: it takes a missing key as off, and dumps are on by
  // default.
  const std::optional<long long> dumps = WholeNumber(ini.ReadString(kWatchdogSection, kDumpsKey, ""));
  options.dumps = !dumps || *dumps != 0;
  return options;
}

void ApplyWatchdogOptions(const WatchdogOptions& options, StudioKeeper& keeper, ActivityLog& log) {
  keeper.SetHungOptions(options.restart_hung, options.hung_seconds);
  keeper.SetMaxMemoryMB(options.max_memory_mb);
  keeper.SetBlockedOptions(options.restart_blocked, options.blocked_minutes);
  keeper.SetDumps(options.dumps);
  // HungSeconds=5 is under the minimum of 10, so hung_seconds already holds the default by now,
  // and the line names the value really in use.
  if (options.refused_hung_seconds) {
    log.Write(std::string(kHungSecondsKey) + "=" + *options.refused_hung_seconds +
              " in the settings file is not a whole number from " + std::to_string(kMinHungSeconds) + " to " +
              std::to_string(kMaxHungSeconds) + ": " + std::to_string(options.hung_seconds) + " s used");
  }
  if (options.refused_max_memory_mb) {
    log.Write(std::string(kMaxMemoryMBKey) + "=" + *options.refused_max_memory_mb +
              " in the settings file is not 0 or a whole number from " + std::to_string(kMinMaxMemoryMB) + " to " +
              std::to_string(kMaxMaxMemoryMB) + ": the studio's memory is not limited");
  }
  if (options.refused_blocked_minutes) {
    log.Write(std::string(kBlockedMinutesKey) + "=" + *options.refused_blocked_minutes +
              " in the settings file is not a whole number from " + std::to_string(kMinBlockedMinutes) + " to " +
              std::to_string(kMaxBlockedMinutes) + ": " + std::to_string(options.blocked_minutes) + " min used");
  }
}

void WriteWatchdogSwitch(TCustomIniFile& ini, const char* key, bool on) {
  // Off is stored as "0" and the key is kept; ReadWatchdogSwitch reads both texts back.
  ini.WriteString(kWatchdogSection, key, on ? "1" : "0");
}

}  // namespace orvanth
