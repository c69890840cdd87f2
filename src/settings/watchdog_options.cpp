#include "settings/watchdog_options.h"

#include "restart/hung_watch.h"
#include "settings/option_text.h"

namespace orvanth {

bool ReadRestartHung(TCustomIniFile& ini) {
  const std::optional<long long> value = WholeNumber(ini.ReadString(kWatchdogSection, kRestartHungKey, ""));
  return value && *value != 0;
}

WatchdogOptions ReadWatchdogOptions(TCustomIniFile& ini) {
  WatchdogOptions options;
  options.restart_hung = ReadRestartHung(ini);
  const std::string seconds_text = ini.ReadString(kWatchdogSection, kHungSecondsKey, "");
  if (!Trimmed(seconds_text).empty()) {
    const std::optional<long long> seconds = WholeNumber(seconds_text);
    if (seconds && *seconds >= kMinHungSeconds && *seconds <= kMaxHungSeconds) {
      options.hung_seconds = static_cast<unsigned>(*seconds);
    } else {
      options.refused_hung_seconds = seconds_text;
    }
  }
  const std::string memory_text = ini.ReadString(kWatchdogSection, kMaxMemoryMBKey, "");
  if (!Trimmed(memory_text).empty()) {
    const std::optional<long long> mb = WholeNumber(memory_text);
    if (mb && (*mb == 0 || (*mb >= kMinMaxMemoryMB && *mb <= kMaxMaxMemoryMB))) {
      options.max_memory_mb = static_cast<unsigned>(*mb);
    } else {
      options.refused_max_memory_mb = memory_text;
    }
  }
  return options;
}

void ApplyWatchdogOptions(const WatchdogOptions& options, StudioKeeper& keeper, ActivityLog& log) {
  keeper.SetHungOptions(options.restart_hung, options.hung_seconds);
  keeper.SetMaxMemoryMB(options.max_memory_mb);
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
}

void WriteRestartHung(TCustomIniFile& ini, bool on) {
  ini.WriteString(kWatchdogSection, kRestartHungKey, on ? "1" : "0");
}

}  // namespace orvanth
