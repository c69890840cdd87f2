#include "settings/notify_options.h"

#include <string>
#include <vector>

#include "settings/option_text.h"

namespace orvanth {
namespace {

// "[Notify] Url=https://example.org/path in the settings file".
std::string Stored(const char* key, std::string_view shown) {
  return std::string("[") + kNotifySection + "] " + key + "=" + std::string(shown) + " in the settings file";
}

// An address from the file: empty when missing, refused (and told) when no web address.
std::string ReadAddress(TCustomIniFile& ini, const char* key, const char* off, ActivityLog& log) {
  const std::string url(Trimmed(ini.ReadString(kNotifySection, key, "")));
  if (url.empty() || IsWebAddress(url)) return url;
  log.Write(Stored(key, AddressForLog(url)) + " is not an http:// or https:// address with a host: " + off);
  return "";
}

std::string LevelsText(const NotifyLevels& levels) {
  std::string text;
  for (const EventType type : {EventType::kError, EventType::kWarning, EventType::kInformation}) {
    if (!levels.Pass(type)) continue;
    if (!text.empty()) text += ", ";
    text += NotifyLevelName(type);
  }
  return text;
}

NotifyLevels ReadLevels(TCustomIniFile& ini, ActivityLog& log) {
  const std::string stored = ini.ReadString(kNotifySection, kNotifyEventsKey, "");
  if (Trimmed(stored).empty()) return NotifyLevels{};
  NotifyLevels levels{false, false, false};
  bool any = false;
  std::vector<std::string> unknown;
  std::string_view rest = stored;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = Trimmed(rest.substr(0, comma));
    const std::optional<EventType> level = NotifyLevelNamed(word);
    if (level == EventType::kError) levels.error = true;
    if (level == EventType::kWarning) levels.warning = true;
    if (level == EventType::kInformation) levels.information = true;
    any = any || level.has_value();
    if (!level && !word.empty()) unknown.push_back(std::string(word));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (!any) levels = NotifyLevels{};
  if (!unknown.empty()) {
    std::string words;
    for (const std::string& w : unknown) words += (words.empty() ? "" : ", ") + w;
    log.Write(Stored(kNotifyEventsKey, stored) + " has words other than error, warning, information (" + words +
              "): notifications are sent for " + LevelsText(levels) + (any ? "" : " (the default)"));
  }
  return levels;
}

}  // namespace

NotifyOptions ReadNotifyOptions(TCustomIniFile& ini, ActivityLog& log) {
  NotifyOptions options;
  options.url = ReadAddress(ini, kNotifyUrlKey, "no notifications are sent", log);
  options.body = ini.ReadString(kNotifySection, kNotifyBodyKey, "");
  options.levels = ReadLevels(ini, log);
  options.heartbeat_url = ReadAddress(ini, kHeartbeatUrlKey, "no heartbeat is sent", log);
  const std::string minutes_text = ini.ReadString(kNotifySection, kHeartbeatMinutesKey, "");
  const StoredNumber minutes = NumberInRange(minutes_text, kMinHeartbeatMinutes, kMaxHeartbeatMinutes);
  options.heartbeat_minutes = minutes.value.value_or(kDefaultHeartbeatMinutes);
  if (minutes.refused) {
    log.Write(Stored(kHeartbeatMinutesKey, minutes_text) + " is not a whole number from " +
              std::to_string(kMinHeartbeatMinutes) + " to " + std::to_string(kMaxHeartbeatMinutes) +
              ": no heartbeat is sent");
    options.heartbeat_url.clear();
  }
  return options;
}

}  // namespace orvanth
