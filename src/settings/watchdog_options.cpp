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
  const std::string stored = ini.ReadString(kWatchdogSection, kHungSecondsKey, "");
  if (Trimmed(stored).empty()) return options;
  const std::optional<long long> seconds = WholeNumber(stored);
  if (seconds && *seconds >= kMinHungSeconds && *seconds <= kMaxHungSeconds) {
    options.hung_seconds = static_cast<unsigned>(*seconds);
  } else {
    options.refused_hung_seconds = stored;
  }
  return options;
}

void WriteRestartHung(TCustomIniFile& ini, bool on) {
  ini.WriteString(kWatchdogSection, kRestartHungKey, on ? "1" : "0");
}

}  // namespace orvanth
