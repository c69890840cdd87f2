#include "settings/metrics_options.h"

#include <string_view>

#include "settings/option_text.h"

namespace orvanth {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\..." or "\\server\share...", with something after the share's two slashes.
bool IsFullPath(std::string_view path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
  return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
}

// The first character of `path` that no Windows path may hold; 0 when none.
char RefusedCharacter(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || std::string_view("<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return static_cast<char>(c);
    }
    if (c == ':' && i != 1) return ':';
  }
  return 0;
}

std::string CharacterShown(char c) {
  if (static_cast<unsigned char>(c) >= 0x20) return std::string(1, c);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(c >> 4) & 0xF] + kDigits[c & 0xF];
}

}  // namespace

MetricsOptions ReadMetricsOptions(TCustomIniFile& ini, ActivityLog& log) {
  const std::string stored = ini.ReadString(kMetricsSection, kMetricsFolderKey, "");
  std::string_view value = Trimmed(stored);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = Trimmed(value.substr(1, value.size() - 2));
  std::string folder(value);
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  // A drive's root keeps its '\': "C:" alone is the drive's current folder.
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  if (folder.empty()) return {};
  const std::string told =
      std::string("[") + kMetricsSection + "] " + kMetricsFolderKey + "=" + stored + " in the settings file ";
  if (const char c = RefusedCharacter(folder)) {
    log.Write(told + "holds a character no folder's path may hold (" + CharacterShown(c) +
              "): no metrics file is written");
    return {};
  }
  if (!IsFullPath(folder)) {
    log.Write(told + "is not a full path, such as C:\\Metrics or \\\\server\\share\\metrics: no metrics file is "
                     "written");
    return {};
  }
  return {folder};
}

}  // namespace orvanth
