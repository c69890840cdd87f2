#include "settings/notify_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/settings_fakes.h"

namespace orvanth {
namespace {

struct FileLog : ActivityLog {
  std::vector<std::string> lines;
  void Write(const std::string& event) override { lines.push_back(event); }
};

TEST(NotifyOptions, NothingStoredIsNoNotificationAndTheDefaults) {
  FakeIni ini;
  FileLog log;
  const NotifyOptions options = ReadNotifyOptions(ini, log);
  EXPECT_EQ(options.url, "");
  EXPECT_EQ(options.body, "");
  EXPECT_EQ(options.levels, (NotifyLevels{true, true, false, {}, {}}));
  EXPECT_EQ(options.heartbeat_url, "");
  EXPECT_EQ(options.heartbeat_minutes, 5u);
  EXPECT_TRUE(log.lines.empty());
}

// The addresses: taken when they are web addresses; anything else is off and
// told in one line that shows no query, user or password.
TEST(NotifyOptions, AnAddressThatIsNoWebAddressIsOffAndToldWithoutItsQuery) {
  const struct {
    const char* stored;
    const char* taken;
    const char* line;  // for Url; nullptr: none
  } cases[] = {
      {"https://api.telegram.example/bot12:AB/sendMessage?chat_id=5&text={text}",
       "https://api.telegram.example/bot12:AB/sendMessage?chat_id=5&text={text}", nullptr},
      {"  HTTP://127.0.0.1:8080/hook  ", "HTTP://127.0.0.1:8080/hook", nullptr},
      {"", "", nullptr},
      {"ftp://files.example/drop?key=s3cret",
       "", "[Notify] Url=ftp://files.example/… in the settings file is not an http:// or https:// address with a "
           "host: no notifications are sent"},
      {"ntfy.example/studio?auth=s3cret",
       "", "[Notify] Url=ntfy.example/… in the settings file is not an http:// or https:// address with a host: "
           "no notifications are sent"},
      {"https://me:s3cret@/hook#s3cret",
       "", "[Notify] Url=https:///… in the settings file is not an http:// or https:// address with a host: no "
           "notifications are sent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FakeIni ini;
    ini.values["Notify/Url"] = c.stored;
    ini.values["Notify/HeartbeatUrl"] = c.stored;
    FileLog log;
    const NotifyOptions options = ReadNotifyOptions(ini, log);
    EXPECT_EQ(options.url, c.taken);
    EXPECT_EQ(options.heartbeat_url, c.taken);
    if (!c.line) {
      EXPECT_TRUE(log.lines.empty());
      continue;
    }
    std::string heartbeat_line = c.line;
    heartbeat_line.replace(heartbeat_line.find("Url="), 3, "HeartbeatUrl");
    heartbeat_line.replace(heartbeat_line.find("no notifications are sent"), 25,
                           "no heartbeat is sent while the studio works");
    EXPECT_EQ(log.lines, (std::vector<std::string>{c.line, heartbeat_line}));
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
}

TEST(NotifyOptions, EventsIsACommaListOfLevelsAndNamesAndOtherWordsAreTold) {
  using Names = std::vector<std::string>;
  const struct {
    std::optional<std::string> stored;
    NotifyLevels levels;
    const char* line;  // nullptr: none
  } cases[] = {
      {std::nullopt, {true, true, false, {}, {}}, nullptr},
      {"", {true, true, false, {}, {}}, nullptr},
      {"error", {true, false, false, {}, {}}, nullptr},
      {" Information , WARNING ", {false, true, true, {}, {}}, nullptr},
      {"error,warning,information", {true, true, true, {}, {}}, nullptr},
      {"error,,error,", {true, false, false, {}, {}}, nullptr},
      // Names: with levels, beside them; alone, those events only.
      {"error,warning,-pc-screen-lock", {true, true, false, {}, Names{"pc-screen-lock"}}, nullptr},
      {"warning, started ,ended", {false, true, false, Names{"started", "ended"}, {}}, nullptr},
      {"crashed", {false, false, false, Names{"crashed"}, {}}, nullptr},
      // Leaving out alone keeps the default levels; a level may be left out too.
      {"-pc-sleep, - pc-disk-space", {true, true, false, {}, Names{"pc-sleep", "pc-disk-space"}}, nullptr},
      {"information,-warning", {false, false, true, {}, Names{"warning"}}, nullptr},
      {"error, warnings", {true, false, false, {}, {}},
       "[Notify] Events=error, warnings in the settings file has words that name no level (error, warning, "
       "information) and no event (warnings): notifications are sent for error"},
      {"all;none, Fatal", {true, true, false, {}, {}},
       "[Notify] Events=all;none, Fatal in the settings file has words that name no level (error, warning, "
       "information) and no event (all;none, Fatal): notifications are sent for error, warning (the default)"},
      {"-pc-sleeps,-pc-sleep", {true, true, false, {}, Names{"pc-sleep"}},
       "[Notify] Events=-pc-sleeps,-pc-sleep in the settings file has words that name no level (error, warning, "
       "information) and no event (-pc-sleeps): notifications are sent for error, warning, not pc-sleep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeIni ini;
    ini.values["Notify/Url"] = "https://h.example/";
    if (c.stored) ini.values["Notify/Events"] = *c.stored;
    FileLog log;
    EXPECT_EQ(ReadNotifyOptions(ini, log).levels, c.levels);
    EXPECT_EQ(log.lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

TEST(NotifyOptions, HeartbeatMinutesIsFrom1To1440OrTheHeartbeatIsOff) {
  const struct {
    std::optional<std::string> stored;
    unsigned minutes;
    bool on;
  } cases[] = {
      {std::nullopt, 5, true}, {"", 5, true},        {" 1 ", 1, true},     {"1440", 1440, true},
      {"0", 5, false},         {"1441", 5, false},   {"-5", 5, false},     {"5 min", 5, false},
      {"2.5", 5, false},       {"99999999999999999999", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(missing)"));
    FakeIni ini;
    ini.values["Notify/Url"] = "https://h.example/";
    ini.values["Notify/HeartbeatUrl"] = "https://hc.example/ping/5f2e";
    ini.values["Notify/HeartbeatDownUrl"] = " https://hc.example/ping/5f2e/fail ";
    if (c.stored) ini.values["Notify/HeartbeatMinutes"] = *c.stored;
    FileLog log;
    const NotifyOptions options = ReadNotifyOptions(ini, log);
    EXPECT_EQ(options.heartbeat_minutes, c.minutes);
    EXPECT_EQ(options.heartbeat_url, c.on ? "https://hc.example/ping/5f2e" : "");
    EXPECT_EQ(options.heartbeat_down_url, c.on ? "https://hc.example/ping/5f2e/fail" : "");
    EXPECT_EQ(options.url, "https://h.example/") << "the events go on";
    if (c.on) {
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_EQ(log.lines, std::vector<std::string>{"[Notify] HeartbeatMinutes=" + *c.stored +
                                                    " in the settings file is not a whole number from 1 to 1440: no "
                                                    "heartbeat is sent"});
    }
  }
}

TEST(NotifyOptions, TheBodyIsTakenAsItIsAndNothingIsWritten) {
  FakeIni ini;
  ini.values["Notify/Url"] = "https://hooks.example/services/T0/B0/X";
  ini.values["Notify/Body"] = "{\"text\":\"{text}\"}";
  ini.values["Watchdog/Url"] = "https://other.example/";
  FileLog log;
  const NotifyOptions options = ReadNotifyOptions(ini, log);
  EXPECT_EQ(options.url, "https://hooks.example/services/T0/B0/X");
  EXPECT_EQ(options.body, "{\"text\":\"{text}\"}");
  for (const std::string& call : ini.log) EXPECT_EQ(call.rfind("read ", 0), 0u) << "nothing written: " << call;
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace orvanth
