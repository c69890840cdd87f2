#include "settings/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_replace.h"
#include "platform/moment.h"
#include "platform/profile_ini_file.h"
#include "platform/profile_system_fake.h"
#include "settings/settings_fakes.h"
#include "settings/watchdog_options.h"
#include "watch/studio_keeper_fakes.h"
#include "watch/target.h"

namespace orvanth {
namespace {

struct Fields {
  FakeIni ini;
  FakeFileField file;
  FakeTimeField time;
  TimeFormat format;
};

TEST(ReadSettings, DefaultsAndStoredValues) {
  const double six_thirty = EncodeTimeOfDay(6, 30, 0, 0);
  const struct {
    const char* name;
    std::map<std::string, std::string> stored;
    std::string file;
    double time;
  } cases[] = {
      {"no file", {}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
      {"both keys", {{"Setting/Studio", "D:\\S\\s.exe"}, {"Setting/Time", "6:30:00"}}, "D:\\S\\s.exe", six_thirty},
      {"empty Studio stays empty", {{"Setting/Studio", ""}}, "", 0.0},
      {"empty Time", {{"Setting/Time", ""}}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
      {"unreadable Time", {{"Setting/Time", "abc"}}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
      {"Time past the day", {{"Setting/Time", "24:00:00"}}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
      {"Time of another locale", {{"Setting/Time", "6.30.00"}}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
      {"other section ignored", {{"Other/Studio", "x"}}, "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fields f;
    f.time.value = 0.5;
    f.ini.values = c.stored;
    ReadSettings(f.ini, f.file, f.time, f.format);
    EXPECT_EQ(f.file.text, c.file);
    EXPECT_DOUBLE_EQ(f.time.value, c.time);
    EXPECT_EQ(f.ini.log, (std::vector<std::string>{"read Studio", "read Time"}));
  }
}

TEST(ReadSettings, RefusedPathIsKeptWithTheTimeAndItsErrorPassesOn) {
  Fields f;
  f.time.value = 0.5;
  f.ini.values = {{"Setting/Studio", "C:\\a|b.exe"}, {"Setting/Time", "6:30:00"}};
  try {
    ReadSettings(f.ini, f.file, f.time, f.format);
    FAIL() << "no error";
  } catch (const EComboEditError& e) {
    EXPECT_STREQ(e.what(), "Invalid file name - C:\\a|b.exe");
  }
  EXPECT_EQ(f.file.text, "C:\\a|b.exe");
  EXPECT_DOUBLE_EQ(f.time.value, EncodeTimeOfDay(6, 30, 0, 0));
  // Closing the window then writes back what was stored.
  WriteSettings(f.ini, f.file, f.time, f.format);
  EXPECT_EQ(f.ini.values["Setting/Studio"], "C:\\a|b.exe");
  EXPECT_EQ(f.ini.values["Setting/Time"], "6:30:00");
}

TEST(WriteSettings, WritesStudioThenTimeInTheLocalesForm) {
  Fields f;
  f.file.text = "C:\\Program Files\\Orvanth\\OrvanthStudio.exe";
  f.time.value = EncodeTimeOfDay(6, 30, 0, 0);
  WriteSettings(f.ini, f.file, f.time, f.format);
  EXPECT_EQ(f.ini.log, (std::vector<std::string>{"write Studio=C:\\Program Files\\Orvanth\\OrvanthStudio.exe",
                                                 "write Time=6:30:00"}));
  f.format.hours_leading_zero = true;
  f.time.value = 1.0;  // the midnight that ends the day
  WriteSettings(f.ini, f.file, f.time, f.format);
  EXPECT_EQ(f.ini.values["Setting/Time"], "00:00:00");
  ReadSettings(f.ini, f.file, f.time, f.format);
  EXPECT_DOUBLE_EQ(f.time.value, 0.0);
}

TEST(WriteSettings, EmptyPathBecomesTheDefaultInTheFieldToo) {
  Fields f;
  f.file.text = "";
  WriteSettings(f.ini, f.file, f.time, f.format);
  EXPECT_EQ(f.file.text, kDefaultTargetPath);
  EXPECT_EQ(f.ini.values["Setting/Studio"], kDefaultTargetPath);
}

TEST(WriteSettings, StopsAtTheFirstRefusedWrite) {
  const struct {
    const char* refused;
    std::vector<std::string> stored_keys;
  } cases[] = {
      {"Studio", {}},
      {"Time", {"Setting/Studio"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    Fields f;
    f.file.text = "";
    f.ini.refuse_key = c.refused;
    try {
      WriteSettings(f.ini, f.file, f.time, f.format);
      FAIL() << "no error";
    } catch (const EIniFileException& e) {
      EXPECT_STREQ(e.what(), "Unable to write to C:\\Tools\\RestartOrvanth.ini");
    }
    std::vector<std::string> keys;
    for (const auto& [k, v] : f.ini.values) keys.push_back(k);
    EXPECT_EQ(keys, c.stored_keys);
    EXPECT_EQ(f.file.text, kDefaultTargetPath) << "the field keeps the default it was given";
  }
}

TEST(WatchdogOptions, ReadFromTheWatchdogSection) {
  const struct {
    const char* name;
    std::optional<std::string> restart_hung, hung_seconds;
    bool on;
    unsigned seconds;
    bool refused;
  } cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, false, 60, false},
      {"on, with a time", "1", "10", true, 10, false},
      {"off", "0", "3600", false, 3600, false},
      {"spaces around the numbers", " 1 ", " 90 ", true, 90, false},
      {"empty HungSeconds is the default, silently", "1", "", true, 60, false},
      {"too short", "1", "9", true, 60, true},
      {"too long", "1", "3601", true, 60, true},
      {"negative", "1", "-30", true, 60, true},
      {"not a number", "yes", "a minute", false, 60, true},
      {"a number with a unit", "1", "30s", true, 60, true},
      {"past any integer", "1", "99999999999999999999", true, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIni ini;
    if (c.restart_hung) ini.values["Watchdog/RestartHung"] = *c.restart_hung;
    if (c.hung_seconds) ini.values["Watchdog/HungSeconds"] = *c.hung_seconds;
    const WatchdogOptions options = ReadWatchdogOptions(ini);
    EXPECT_EQ(options.restart_hung, c.on);
    EXPECT_EQ(options.hung_seconds, c.seconds);
    EXPECT_EQ(options.refused_hung_seconds.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(*options.refused_hung_seconds, *c.hung_seconds);
    }
  }
}

// MaxMemoryMB: no limit when missing, empty or 0; a limit from 64 to 1048576;
// anything else refused, no limit taken, and told once at start.
TEST(WatchdogOptions, MaxMemoryMBIsALimitInRangeOrNone) {
  const struct {
    std::optional<std::string> stored;
    unsigned limit;
    bool refused;
  } cases[] = {
      {std::nullopt, 0, false}, {"", 0, false},          {"0", 0, false},         {" 64 ", 64, false},
      {"1048576", 1048576, false}, {"4096", 4096, false}, {"63", 0, true},         {"1048577", 0, true},
      {"-1", 0, true},          {"2 GB", 0, true},        {"1e3", 0, true},        {"99999999999999999999", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeIni ini;
    if (c.stored) ini.values["Watchdog/MaxMemoryMB"] = *c.stored;
    const WatchdogOptions options = ReadWatchdogOptions(ini);
    EXPECT_EQ(options.max_memory_mb, c.limit);
    EXPECT_EQ(options.refused_max_memory_mb, c.refused ? c.stored : std::nullopt);
  }
}

// The options reach the keeper, and each value refused gets its one line.
TEST(WatchdogOptions, ApplyingThemSetsTheKeeperAndTellsEachRefusal) {
  FakeIni ini;
  ini.values["Watchdog/RestartHung"] = "1";
  ini.values["Watchdog/HungSeconds"] = "5";
  ini.values["Watchdog/MaxMemoryMB"] = "32";
  keeper_testing::Keeper k;
  k.keeper.SetMaxMemoryMB(500);
  ApplyWatchdogOptions(ReadWatchdogOptions(ini), k.keeper, k.log);
  EXPECT_EQ(k.keeper.HungSeconds(), 60u);
  EXPECT_EQ(k.keeper.MaxMemoryMB(), 0u);
  EXPECT_EQ(k.log.lines,
            (std::vector<std::string>{
                "HungSeconds=5 in the settings file is not a whole number from 10 to 3600: 60 s used",
                "MaxMemoryMB=32 in the settings file is not 0 or a whole number from 64 to 1048576: the studio's "
                "memory is not limited"}));
  ini.values["Watchdog/HungSeconds"] = "90";
  ini.values["Watchdog/MaxMemoryMB"] = "2048";
  keeper_testing::Keeper good;
  ApplyWatchdogOptions(ReadWatchdogOptions(ini), good.keeper, good.log);
  EXPECT_EQ(good.keeper.HungSeconds(), 90u);
  EXPECT_EQ(good.keeper.MaxMemoryMB(), 2048u);
  EXPECT_TRUE(good.log.lines.empty());
}

// Dumps: on when missing, empty or anything but the whole number 0; the keeper
// takes it.
TEST(WatchdogOptions, DumpsAreOnUnlessZero) {
  const struct {
    std::optional<std::string> stored;
    bool on;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", true}, {" 0 ", false}, {"0", false}, {"off", true}, {"2", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeIni ini;
    if (c.stored) ini.values["Watchdog/Dumps"] = *c.stored;
    const WatchdogOptions options = ReadWatchdogOptions(ini);
    EXPECT_EQ(options.dumps, c.on);
    keeper_testing::Keeper k;
    k.keeper.SetDumps(!c.on);
    ApplyWatchdogOptions(options, k.keeper, k.log);
    EXPECT_EQ(k.keeper.Dumps(), c.on);
  }
}

// Each item of the system menu writes its own key only, and reads it back.
TEST(WatchdogOptions, TheItemsWriteTheirOwnKeyOnly) {
  for (const char* key : {kRestartHungKey, kRestartBlockedKey}) {
    SCOPED_TRACE(key);
    FakeIni ini;
    ini.values["Setting/Studio"] = "C:\\S.exe";
    WriteWatchdogSwitch(ini, key, true);
    EXPECT_EQ(ini.values[std::string("Watchdog/") + key], "1");
    EXPECT_TRUE(ReadWatchdogSwitch(ini, key));
    WriteWatchdogSwitch(ini, key, false);
    EXPECT_EQ(ini.values[std::string("Watchdog/") + key], "0");
    EXPECT_FALSE(ReadWatchdogSwitch(ini, key));
    EXPECT_EQ(ini.values.size(), 2u);
    ini.refuse_key = key;
    EXPECT_THROW(WriteWatchdogSwitch(ini, key, true), EIniFileException);
  }
}

// RestartBlocked and BlockedMinutes: off and 10 min unless stored; minutes
// from 1 to 1440, anything else refused for the default and told once.
TEST(WatchdogOptions, BlockedMinutesInRangeOrTheDefault) {
  const struct {
    std::optional<std::string> on, stored;
    bool restart;
    unsigned minutes;
    bool refused;
  } cases[] = {
      {std::nullopt, std::nullopt, false, 10, false}, {"1", "1", true, 1, false},   {"1", " 1440 ", true, 1440, false},
      {"0", "", false, 10, false},                    {"1", "0", true, 10, true},   {"1", "1441", true, 10, true},
      {"yes", "ten", false, 10, true},                {"2", "5 min", true, 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeIni ini;
    if (c.on) ini.values["Watchdog/RestartBlocked"] = *c.on;
    if (c.stored) ini.values["Watchdog/BlockedMinutes"] = *c.stored;
    const WatchdogOptions options = ReadWatchdogOptions(ini);
    EXPECT_EQ(options.restart_blocked, c.restart);
    EXPECT_EQ(options.blocked_minutes, c.minutes);
    EXPECT_EQ(options.refused_blocked_minutes, c.refused ? c.stored : std::nullopt);
  }
  FakeIni ini;
  ini.values["Watchdog/RestartBlocked"] = "1";
  ini.values["Watchdog/BlockedMinutes"] = "0";
  keeper_testing::Keeper k;
  ApplyWatchdogOptions(ReadWatchdogOptions(ini), k.keeper, k.log);
  EXPECT_EQ(k.keeper.BlockedMinutes(), 10u);
  EXPECT_EQ(k.log.lines, (std::vector<std::string>{
                             "BlockedMinutes=0 in the settings file is not a whole number from 1 to 1440: 10 min used"}));
}

// Settings files as Notepad or PowerShell leave them, loaded on the profile
// functions as Windows reads them: the stored values come into the fields, and
// the save writes them back, never the defaults over them; also when the file
// cannot be switched to the form Windows reads, which then stays byte for byte.
TEST(SettingsOnWindows, AFileInUtf8WithAMarkOrUtf16BeLoadsItsValuesAndTheSaveKeepsThem) {
  const std::string text = "[Setting]\r\nStudio=D:\\Студия\\s.exe\r\nTime=6:30:00\r\n";
  const struct {
    const char* name;
    std::string bytes;
    bool refuse_switch;
  } cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, false},
      {"UTF-16BE", testing::Utf16BeFile(text), false},
      {"UTF-8 with a mark, read-only", "\xEF\xBB\xBF" + text, true},
      {"UTF-16BE, read-only", testing::Utf16BeFile(text), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeFileSteps disk;
    testing::FakeProfileSystem system(disk);
    const std::string path = "C:\\Tools\\RestartOrvanth.ini";
    disk.files[path] = c.bytes;
    if (c.refuse_switch) disk.refuse["create " + NewTextName(path)] = testing::kErrorAccessDenied;
    FakeFileField file;
    FakeTimeField time;
    ProfileIniFile ini(path, system, disk);
    ReadSettings(ini, file, time, TimeFormat{});
    EXPECT_EQ(file.text, "D:\\Студия\\s.exe");
    EXPECT_EQ(time.value, EncodeTimeOfDay(6, 30, 0, 0));
    if (c.refuse_switch) {
      EXPECT_THROW(WriteSettings(ini, file, time, TimeFormat{}), EIniFileException);
      EXPECT_EQ(disk.files[path], c.bytes);
    } else {
      WriteSettings(ini, file, time, TimeFormat{});
      EXPECT_EQ(disk.files[path], testing::Utf16LeFile(text));
    }
  }
}

}  // namespace
}  // namespace orvanth
