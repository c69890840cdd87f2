#include "settings/metrics_options.h"

#include <string>
#include <string_view>

#include "metrics/metrics_text.h"
#include "settings/option_text.h"

namespace orvanth {
namespace {

// MAX_PATH.
constexpr std::size_t kMaxPathLength = 260;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\..." or "\\server\share...": a drive's path, or a share's with both its
// server and its share named.
bool IsFullPath(std::string_view path) {
  if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') return true;
  if (path.size() <= 2 || path[0] != '\\' || path[1] != '\\' || path[2] == '\\') return false;
  const std::size_t share = path.find('\\', 2);
  return share != std::string_view::npos && share + 1 < path.size() && path[share + 1] != '\\';
}

// "\\.\..." and "\\?\...": the system's device and raw namespaces, where a
// name may open a pipe or a device rather than a file.
bool IsDevicePath(std::string_view path) {
  return path.size() >= 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '.' || path[2] == '?') &&
         path[3] == '\\';
}

// The UTF-16 length of UTF-8 `text`: a character beyond the BMP takes two.
std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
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
  if (IsDevicePath(folder)) {
    log.Write(told + "names a device or the system's raw namespace (\\\\.\\ or \\\\?\\), not a folder: no metrics "
                     "file is written");
    return {};
  }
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
  // Without the long paths that Windows 10 may allow, a path has fewer than
  // MAX_PATH (260) characters; the temporary file's is the longest written.
  if (Utf16Length(folder) + 1 + std::string_view(kMetricsFileName).size() + 4 >= kMaxPathLength) {
    log.Write(told + "is too long: a file's path in it would pass " + std::to_string(kMaxPathLength - 1) +
              " characters: no metrics file is written");
    return {};
  }
  return {folder};
}

}  // namespace orvanth
