#include "settings/settings_path.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

TEST(SettingsPathFor, ReplacesOnlyTheFileNamesExtension) {
  const struct {
    const char* exe;
    const char* ini;
  } cases[] = {
      {"C:\\Tools\\RestartOrvanth.exe", "C:\\Tools\\RestartOrvanth.ini"},
      {"C:\\Tools\\RestartOrvanth", "C:\\Tools\\RestartOrvanth.ini"},
      {"C:\\v1.2\\RestartOrvanth", "C:\\v1.2\\RestartOrvanth.ini"},
      {"C:\\v1.2\\Restart.Orvanth.exe", "C:\\v1.2\\Restart.Orvanth.ini"},
      {"C:RestartOrvanth.exe", "C:RestartOrvanth.ini"},
      {"C:\\Tools\\RestartOrvanth.", "C:\\Tools\\RestartOrvanth.ini"},
      {"C:\\Инструменты\\Перезапуск.exe", "C:\\Инструменты\\Перезапуск.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(SettingsPathFor(c.exe), c.ini);
    // The log sits beside the settings file, named like it.
    const std::string ini = c.ini;
    EXPECT_EQ(LogPathFor(c.exe), ini.substr(0, ini.size() - 4) + ".log");
  }
}

}  // namespace
}  // namespace orvanth
