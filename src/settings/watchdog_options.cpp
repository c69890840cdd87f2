#include "settings/watchdog_options.h"

#include <charconv>

#include "restart/hung_watch.h"

namespace orvanth {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole decimal number and nothing else.
std::optional<long long> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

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
