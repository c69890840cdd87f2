#include "settings/metrics_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fakes.h"

namespace orvanth {
namespace {

struct LinesLog : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
};

constexpr char kOff[] = ": no metrics file is written";

TEST(MetricsOptions, NothingStoredIsOffAndToldNothing) {
  FakeIni ini;
  LinesLog log;
  EXPECT_FALSE(ReadMetricsOptions(ini, log).On());
  EXPECT_TRUE(log.lines.empty());
}

TEST(MetricsOptions, AFullPathIsTakenAndAnythingElseIsOffAndToldOnce) {
  const std::string not_full = " in the settings file is not a full path, such as C:\\Metrics or "
                               "\\\\server\\share\\metrics";
  const std::string refused = " in the settings file holds a character no folder's path may hold (";
  const std::string device =
      " in the settings file names a device or the system's raw namespace (\\\\.\\ or \\\\?\\), not a folder";
  const std::string longest = "C:\\" + std::string(232, 'a');
  const std::string too_long = " in the settings file is too long: a file's path in it would pass 259 characters";
  const struct {
    std::optional<std::string> stored;
    const char* folder;
    std::string line;  // empty: none
  } cases[] = {
      {std::nullopt, "", ""},
      {"", "", ""},
      {" \t ", "", ""},
      {"\"\"", "", ""},
      {"C:\\Metrics", "C:\\Metrics", ""},
      {"  C:\\Program Files\\windows_exporter\\textfile_inputs\\  ", "C:\\Program Files\\windows_exporter\\textfile_inputs", ""},
      {"\"C:\\Program Files\\metrics\"", "C:\\Program Files\\metrics", ""},
      {"d:/metrics/studio//", "d:\\metrics\\studio", ""},
      {"C:\\", "C:\\", ""},
      {"C:\\\\\\", "C:\\", ""},
      {"\\\\server\\share\\metrics", "\\\\server\\share\\metrics", ""},
      {"C:\\Метрики", "C:\\Метрики", ""},
      {"metrics", "", "[Metrics] Folder=metrics" + not_full + kOff},
      {".\\metrics", "", "[Metrics] Folder=.\\metrics" + not_full + kOff},
      {"C:metrics", "", "[Metrics] Folder=C:metrics" + not_full + kOff},
      {"\\metrics", "", "[Metrics] Folder=\\metrics" + not_full + kOff},
      {"\\\\", "", "[Metrics] Folder=\\\\" + not_full + kOff},
      {"C:\\a|b", "", "[Metrics] Folder=C:\\a|b" + refused + "|)" + kOff},
      {"C:\\a\\b:c", "", "[Metrics] Folder=C:\\a\\b:c" + refused + ":)" + kOff},
      {"C:\\what?", "", "[Metrics] Folder=C:\\what?" + refused + "?)" + kOff},
      {"C:\\a\"b", "", "[Metrics] Folder=C:\\a\"b" + refused + "\")" + kOff},
      {"C:\\a\x01", "", "[Metrics] Folder=C:\\a\x01" + refused + "0x01)" + kOff},
      // A share needs its server and its share; the device namespaces are no folder.
      {"\\\\server", "", "[Metrics] Folder=\\\\server" + not_full + kOff},
      {"\\\\server\\\\x", "", "[Metrics] Folder=\\\\server\\\\x" + not_full + kOff},
      {"\\\\.\\pipe\\metrics", "", "[Metrics] Folder=\\\\.\\pipe\\metrics" + device + kOff},
      {"//./GLOBALROOT/Device/x", "", "[Metrics] Folder=//./GLOBALROOT/Device/x" + device + kOff},
      {"\\\\?\\C:\\metrics", "", "[Metrics] Folder=\\\\?\\C:\\metrics" + device + kOff},
      // MAX_PATH: the temporary file's path, 24 characters past the folder's, stays under 260.
      {longest, longest.c_str(), ""},
      {"C:\\" + std::string(233, 'a'), "", "[Metrics] Folder=C:\\" + std::string(233, 'a') + too_long + kOff},
      // A character beyond the BMP counts two.
      {"C:\\" + std::string(231, 'a') + "\xF0\x9F\x98\x80", "",
       "[Metrics] Folder=C:\\" + std::string(231, 'a') + "\xF0\x9F\x98\x80" + too_long + kOff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    FakeIni ini;
    if (c.stored) ini.values["Metrics/Folder"] = *c.stored;
    LinesLog log;
    const MetricsOptions options = ReadMetricsOptions(ini, log);
    EXPECT_EQ(options.folder, c.folder);
    EXPECT_EQ(options.On(), !std::string(c.folder).empty());
    if (c.line.empty()) {
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
    }
  }
}

}  // namespace
}  // namespace orvanth
