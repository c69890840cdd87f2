#include "settings/notify_options.h"

#include <algorithm>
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
  auto add = [&text](std::string_view word) {
    if (!text.empty()) text += ", ";
    text += word;
  };
  for (const EventType type : {EventType::kError, EventType::kWarning, EventType::kInformation}) {
    if (levels.Pass(type)) add(NotifyLevelName(type));
  }
  for (const std::string& name : levels.names) add(name);
  for (const std::string& name : levels.without) add("not " + name);
  return text.empty() ? "nothing" : text;
}

NotifyLevels ReadLevels(TCustomIniFile& ini, ActivityLog& log) {
  const std::string stored = ini.ReadString(kNotifySection, kNotifyEventsKey, "");
  if (Trimmed(stored).empty()) return NotifyLevels{};
  NotifyLevels levels{false, false, false, {}, {}};
  bool any_level = false;
  std::vector<std::string> unknown;
  std::string_view rest = stored;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view word = Trimmed(rest.substr(0, comma));
    const bool leave_out = word.starts_with('-');
    if (leave_out) word = Trimmed(word.substr(1));
    const std::optional<EventType> level = NotifyLevelNamed(word);
    const bool event = !level && IsNotifyEventName(word);
    if (level || event) {
      const std::string name = level ? std::string(NotifyLevelName(*level)) : std::string(word);
      std::vector<std::string>& list = leave_out ? levels.without : levels.names;
      if (std::find(list.begin(), list.end(), name) == list.end()) {
        if (level && !leave_out) {
          any_level = true;
          if (level == EventType::kError) levels.error = true;
          if (level == EventType::kWarning) levels.warning = true;
          if (level == EventType::kInformation) levels.information = true;
        } else {
          list.push_back(name);
        }
      }
    } else if (!word.empty()) {
      unknown.push_back(std::string(rest.substr(0, std::min(comma, rest.size()))));
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Names alone send those events only; a list that only leaves out, or
  // names nothing known, keeps the default levels.
  const bool default_levels = !any_level && levels.names.empty();
  if (default_levels) {
    const NotifyLevels defaults;
    levels.error = defaults.error;
    levels.warning = defaults.warning;
    levels.information = defaults.information;
  }
  if (!unknown.empty()) {
    std::string words;
    for (const std::string& w : unknown) words += (words.empty() ? "" : ", ") + std::string(Trimmed(w));
    log.Write(Stored(kNotifyEventsKey, stored) +
              " has words that name no level (error, warning, information) and no event (" + words +
              "): notifications are sent for " + LevelsText(levels) +
              (default_levels && levels.without.empty() ? " (the default)" : ""));
  }
  return levels;
}

}  // namespace

NotifyOptions ReadNotifyOptions(TCustomIniFile& ini, ActivityLog& log) {
  NotifyOptions options;
  options.url = ReadAddress(ini, kNotifyUrlKey, "no notifications are sent", log);
  options.body = ini.ReadString(kNotifySection, kNotifyBodyKey, "");
  options.levels = ReadLevels(ini, log);
  options.heartbeat_url = ReadAddress(ini, kHeartbeatUrlKey, "no heartbeat is sent while the studio works", log);
  options.heartbeat_down_url =
      ReadAddress(ini, kHeartbeatDownUrlKey, "no heartbeat is sent while the studio does not work", log);
  const std::string minutes_text = ini.ReadString(kNotifySection, kHeartbeatMinutesKey, "");
  const StoredNumber minutes = NumberInRange(minutes_text, kMinHeartbeatMinutes, kMaxHeartbeatMinutes);
  options.heartbeat_minutes = minutes.value.value_or(kDefaultHeartbeatMinutes);
  if (minutes.refused) {
    log.Write(Stored(kHeartbeatMinutesKey, minutes_text) + " is not a whole number from " +
              std::to_string(kMinHeartbeatMinutes) + " to " + std::to_string(kMaxHeartbeatMinutes) +
              ": no heartbeat is sent");
    options.heartbeat_url.clear();
    options.heartbeat_down_url.clear();
  }
  return options;
}

}  // namespace orvanth
