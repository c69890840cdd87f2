#include "settings/notify_options.h"

#include <string>
#include <vector>

#include "settings/option_text.h"

namespace orvanth {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
  std::string lowered;
  for (const char c : text) lowered += Lower(c);
  return lowered;
}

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
    const std::string word = Lowered(Trimmed(rest.substr(0, comma)));
    if (word == "error") {
      levels.error = any = true;
    } else if (word == "warning") {
      levels.warning = any = true;
    } else if (word == "information") {
      levels.information = any = true;
    } else if (!word.empty()) {
      unknown.push_back(std::string(Trimmed(rest.substr(0, comma))));
    }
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
  if (!Trimmed(minutes_text).empty()) {
    const std::optional<long long> minutes = WholeNumber(minutes_text);
    if (minutes && *minutes >= kMinHeartbeatMinutes && *minutes <= kMaxHeartbeatMinutes) {
      options.heartbeat_minutes = static_cast<unsigned>(*minutes);
    } else {
      log.Write(Stored(kHeartbeatMinutesKey, minutes_text) + " is not a whole number from " +
                std::to_string(kMinHeartbeatMinutes) + " to " + std::to_string(kMaxHeartbeatMinutes) +
                ": no heartbeat is sent");
      options.heartbeat_url.clear();
    }
  }
  return options;
}

}  // namespace orvanth
