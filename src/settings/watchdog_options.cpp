#include "settings/watchdog_options.h"

#include "restart/hung_watch.h"
#include "settings/option_text.h"

namespace orvanth {
namespace {

// A whole number from `low` to `high` (or 0, when `zero` is allowed) stored
// under `key`: the value, or nothing when missing or empty (the caller keeps
// its default); `refused` gets the stored text when it is anything else.
std::optional<unsigned> NumberInRange(TCustomIniFile& ini, const char* key, long long low, long long high,
                                      bool zero, std::optional<std::string>& refused) {
  const std::string text = ini.ReadString(kWatchdogSection, key, "");
  if (Trimmed(text).empty()) return std::nullopt;
  const std::optional<long long> value = WholeNumber(text);
  if (value && ((zero && *value == 0) || (*value >= low && *value <= high))) return static_cast<unsigned>(*value);
  refused = text;
  return std::nullopt;
}

}  // namespace

bool ReadWatchdogSwitch(TCustomIniFile& ini, const char* key) {
  const std::optional<long long> value = WholeNumber(ini.ReadString(kWatchdogSection, key, ""));
  return value && *value != 0;
}

WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini) {
  WatchdogOptions options;
  options.restart_hung = ReadWatchdogSwitch(ini, kRestartHungKey);
  options.hung_seconds = NumberInRange(ini, kHungSecondsKey, kMinHungSeconds, kMaxHungSeconds, false,
                                       options.refused_hung_seconds)
                             .value_or(kDefaultHungSeconds);
  options.max_memory_mb = NumberInRange(ini, kMaxMemoryMBKey, kMinMaxMemoryMB, kMaxMaxMemoryMB, true,
                                        options.refused_max_memory_mb)
                              .value_or(0);
  options.restart_blocked = ReadWatchdogSwitch(ini, kRestartBlockedKey);
  options.blocked_minutes = NumberInRange(ini, kBlockedMinutesKey, kMinBlockedMinutes, kMaxBlockedMinutes, false,
                                          options.refused_blocked_minutes)
                                .value_or(kDefaultBlockedMinutes);
  return options;
}

void ApplyWatchdogOptions(const WatchdogOptions& options, StudioKeeper& keeper, ActivityLog& log) {
  keeper.SetHungOptions(options.restart_hung, options.hung_seconds);
  keeper.SetMaxMemoryMB(options.max_memory_mb);
  keeper.SetBlockedOptions(options.restart_blocked, options.blocked_minutes);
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
  ini.WriteString(kWatchdogSection, key, on ? "1" : "0");
}

}  // namespace orvanth
