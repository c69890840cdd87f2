#include "tell/notify.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tell/log_fake.h"

namespace orvanth {
namespace {

TEST(NotifyEvent, EachKindHasItsNameAndTheLevelOfItsEventAndANoteHasNone) {
  const struct {
    LogEvent kind;
    const char* name;  // nullptr: none
    const char* id;
    const char* level;
  } cases[] = {
      {LogEvent::kNote, nullptr, "", ""},
      {LogEvent::kStarted, "started", "1000", "information"},
      {LogEvent::kEnded, "ended", "1001", "information"},
      {LogEvent::kDailyRestart, "daily-restart", "1010", "information"},
      {LogEvent::kButtonRestart, "button-restart", "1011", "information"},
      {LogEvent::kTroubleEnded, "trouble-ended", "1020", "information"},
      {LogEvent::kInstallerWait, "installer-wait", "1030", "information"},
      {LogEvent::kStudioGone, "relaunched", "2000", "warning"},
      {LogEvent::kStudioHung, "hung", "2001", "warning"},
      {LogEvent::kStudioCrashed, "crashed", "2002", "warning"},
      {LogEvent::kStudioBlocked, "blocked", "2003", "warning"},
      {LogEvent::kStudioMemory, "memory", "2004", "warning"},
      {LogEvent::kFileMissing, "file-missing", "3000", "error"},
      {LogEvent::kLaunchRefused, "launch-refused", "3001", "error"},
      {LogEvent::kNoWindow, "no-window", "3002", "error"},
      {LogEvent::kSettingsNotSaved, "settings-not-saved", "3003", "error"},
      {LogEvent::kWatchdogCrashed, "watchdog-crashed", "3004", "error"},
  };
  const NotifyContext context{"STUDIO-PC", "C:\\Orvanth\\OrvanthStudio.exe", "2026-12-15T03:00:05+03:00"};
  std::set<std::string> names{kTestEventName, kHeartbeatEventName};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const auto values = EventValues(c.kind, "the line", context);
    ASSERT_EQ(values.has_value(), c.name != nullptr);
    EXPECT_EQ(NotifyEventName(c.kind).has_value(), c.name != nullptr);
    if (!c.name) continue;
    EXPECT_EQ(values->event, c.name);
    EXPECT_EQ(values->id, c.id);
    EXPECT_EQ(values->level, c.level);
    EXPECT_EQ(values->text, "the line");
    EXPECT_EQ(values->host, "STUDIO-PC");
    EXPECT_EQ(values->time, "2026-12-15T03:00:05+03:00");
    EXPECT_EQ(values->studio, "C:\\Orvanth\\OrvanthStudio.exe");
    EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
  }
}

// Each placeholder, each way of writing a value, and what is left as it is.
TEST(Placeholders, EachValueIsWrittenAsItsPlaceWantsAndOtherBracesStay) {
  NotifyValues v{"Сбой \"студии\" C:\\S\n😀", "crashed", "2002", "warning", "PC-1", "2026-12-15T03:00:05+03:00",
                 "C:\\Program Files\\Orvanth\\OrvanthStudio.exe", "down", "hung: no answer for 42 s",
                 "file-missing"};
  const struct {
    const char* pattern;
    Escaping escaping;
    const char* expanded;
  } cases[] = {
      // Each placeholder, as it is.
      {"{text}|{event}|{id}|{level}|{host}|{time}|{studio}|{status}|{state}|{opened}", Escaping::kText,
       "Сбой \"студии\" C:\\S\n😀|crashed|2002|warning|PC-1|2026-12-15T03:00:05+03:00|"
       "C:\\Program Files\\Orvanth\\OrvanthStudio.exe|down|hung: no answer for 42 s|file-missing"},
      {"https://kuma.example/api/push/k?status={status}&msg={state}", Escaping::kUrl,
       "https://kuma.example/api/push/k?status=down&msg=hung%3A%20no%20answer%20for%2042%20s"},
      // JSON: quotes, backslashes and the line break escaped; Cyrillic and a
      // character beyond the BMP kept as UTF-8.
      {"{\"text\":\"{text}\",\"studio\":\"{studio}\"}", Escaping::kJson,
       "{\"text\":\"Сбой \\\"студии\\\" C:\\\\S\\n😀\",\"studio\":\"C:\\\\Program Files\\\\Orvanth\\\\OrvanthStudio.exe\"}"},
      // The URL: every byte but the unreserved ones percent-encoded, as UTF-8.
      {"https://h.example/s?text={text}&t={time}", Escaping::kUrl,
       "https://h.example/s?text=%D0%A1%D0%B1%D0%BE%D0%B9%20%22%D1%81%D1%82%D1%83%D0%B4%D0%B8%D0%B8%22%20C%3A%5CS%0A"
       "%F0%9F%98%80&t=2026-12-15T03%3A00%3A05%2B03%3A00"},
      // The template's own text is never encoded.
      {"https://h.example/a b?x=1&y={event}", Escaping::kUrl, "https://h.example/a b?x=1&y=crashed"},
      // Braces that name no placeholder stay, and so does a placeholder's name in another case.
      {"{name} {TEXT} { text} {text {} }{", Escaping::kText, "{name} {TEXT} { text} {text {} }{"},
      {"{{event}}", Escaping::kJson, "{crashed}"},
      {"{event}{event}", Escaping::kUrl, "crashedcrashed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(ExpandPlaceholders(c.pattern, v, c.escaping), c.expanded);
  }
  // Empty values leave nothing; a value is never expanded again.
  const NotifyValues odd{"{id}", "test", "", "information", "", "", "", "", "", ""};
  for (const Escaping e : {Escaping::kUrl, Escaping::kJson, Escaping::kText}) {
    EXPECT_EQ(ExpandPlaceholders("[{id}{host}{time}{studio}]", odd, e), "[]");
  }
  EXPECT_EQ(ExpandPlaceholders("{text}", odd, Escaping::kText), "{id}");
  EXPECT_EQ(ExpandPlaceholders("{text}", odd, Escaping::kUrl), "%7Bid%7D");
}

TEST(Placeholders, JsonEscapesEveryControlCharacterAndKeepsTheRest) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n\r\t\b\f", "\\n\\r\\t\\b\\f"},
      {std::string("\0", 1), "\\u0000"},
      {"\x01\x1b\x1f", "\\u0001\\u001b\\u001f"},
      {"\x7f /<>'", "\x7f /<>'"},                          // no control character in JSON
      {"Перезапуск", "Перезапуск"},                        // Cyrillic
      {"\xF0\x9F\x98\x80 \xF0\x90\x8D\x88", "\xF0\x9F\x98\x80 \xF0\x90\x8D\x88"},  // beyond the BMP
      {"\xE2\x80\xA8", "\xE2\x80\xA8"},                    // U+2028, valid in a JSON string
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(JsonEscaped(c.text), c.escaped);
  }
  std::string unreserved = "AZaz09-._~";
  EXPECT_EQ(PercentEncoded(unreserved), unreserved);
  EXPECT_EQ(PercentEncoded(" !#$%&'()*+,/:;=?@[]"), "%20%21%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D");
  EXPECT_EQ(PercentEncoded(std::string("\0\xff", 2)), "%00%FF");
}

TEST(NotifyRequest, WithoutABodyAGetElseAPostAsJsonOrText) {
  const struct {
    const char* body;
    const char* method;
    const char* content_type;
    const char* sent;
  } cases[] = {
      {"", "GET", "", ""},
      {"{\"text\":\"{text}\"}", "POST", "application/json; charset=utf-8", "{\"text\":\"a \\\"b\\\"\"}"},
      {"  \r\n\t{\"content\": \"{text}\"}", "POST", "application/json; charset=utf-8",
       "  \r\n\t{\"content\": \"a \\\"b\\\"\"}"},
      {"[{\"t\":\"{event}\"}]", "POST", "application/json; charset=utf-8", "[{\"t\":\"crashed\"}]"},
      {"{}", "POST", "application/json; charset=utf-8", "{}"},
      // A body that begins with a placeholder is text: Body={text} for a push service.
      {"{text}", "POST", "text/plain; charset=utf-8", "a \"b\""},
      {" {event} on {host}", "POST", "text/plain; charset=utf-8", " crashed on PC"},
      {"{name}: {text}", "POST", "application/json; charset=utf-8", "{name}: a \\\"b\\\""},
      {"Studio {event}", "POST", "text/plain; charset=utf-8", "Studio crashed"},
  };
  const NotifyContext context{"PC", "C:\\S.exe", "2026-12-15T03:00:05+03:00"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    NotifyOptions options;
    options.url = "https://ntfy.example/studio?title={event}";
    options.body = c.body;
    const auto n = EventNotification(options, LogEvent::kStudioCrashed, "a \"b\"", context);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->request.method, c.method);
    EXPECT_EQ(n->request.url, "https://ntfy.example/studio?title=crashed");
    EXPECT_EQ(n->request.content_type, c.content_type);
    EXPECT_EQ(n->request.body, c.sent);
    EXPECT_EQ(n->event, "crashed");
    EXPECT_EQ(n->time, "2026-12-15T03:00:05+03:00");
    EXPECT_EQ(n->address, "https://ntfy.example/…");
  }
}

TEST(NotifyRequest, TheLevelFilterPassesItsLevelsAndTheTestPassesAny) {
  const NotifyContext context{"PC-7", "C:\\S.exe", "t"};
  NotifyOptions options;
  options.url = "https://h.example/?m={text}";
  // The default, error and warning: an error and a warning go, information not.
  EXPECT_TRUE(EventNotification(options, LogEvent::kLaunchRefused, "x", context));
  EXPECT_TRUE(EventNotification(options, LogEvent::kStudioCrashed, "x", context));
  EXPECT_FALSE(EventNotification(options, LogEvent::kStarted, "x", context));
  EXPECT_FALSE(EventNotification(options, LogEvent::kNote, "x", context));
  options.levels = NotifyLevels{false, false, true, {}, {}};
  EXPECT_FALSE(EventNotification(options, LogEvent::kLaunchRefused, "x", context));
  EXPECT_FALSE(EventNotification(options, LogEvent::kStudioCrashed, "x", context));
  EXPECT_TRUE(EventNotification(options, LogEvent::kDailyRestart, "x", context));
  EXPECT_FALSE(EventNotification(options, LogEvent::kNote, "x", context));

  options.levels = NotifyLevels{false, false, false, {}, {}};
  options.body = "{\"text\":\"{text}\",\"e\":\"{event}\",\"l\":\"{level}\",\"id\":\"{id}\"}";
  const auto test = TestNotification(options, context);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->event, "test");
  EXPECT_EQ(test->request.method, "POST");
  EXPECT_EQ(test->request.body,
            "{\"text\":\"Проверочное уведомление RestartOrvanth с PC-7\",\"e\":\"test\",\"l\":\"information\","
            "\"id\":\"\"}");
  // Without an address there is nothing to send, whatever the rest says.
  options.url.clear();
  options.levels = NotifyLevels{};
  EXPECT_FALSE(TestNotification(options, context));
  EXPECT_FALSE(EventNotification(options, LogEvent::kLaunchRefused, "x", context));
}

// Names in Events: an event named goes whatever its level; one left out
// never goes, and a level left out leaves out its events.
TEST(NotifyRequest, EventsByNameAndLeftOut) {
  const NotifyContext context{"PC-7", "C:\\S.exe", "t"};
  NotifyOptions options;
  options.url = "https://h.example/?m={text}";
  options.levels = NotifyLevels{true, true, false, {"started", "pc-sleep-fine"}, {"pc-screen-lock", "crashed"}};
  const struct {
    LogEvent kind;
    bool sent;
  } cases[] = {
      {LogEvent::kStarted, true},           {LogEvent::kPcSleepFine, true},     {LogEvent::kEnded, false},
      {LogEvent::kPcScreenLockRisk, false}, {LogEvent::kStudioCrashed, false},  {LogEvent::kStudioHung, true},
      {LogEvent::kFileMissing, true},       {LogEvent::kNote, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(EventNotification(options, c.kind, "x", context).has_value(), c.sent);
  }
  options.levels = NotifyLevels{true, true, true, {}, {"information"}};
  EXPECT_FALSE(EventNotification(options, LogEvent::kStarted, "x", context));
  EXPECT_TRUE(EventNotification(options, LogEvent::kClosed, "x", context));
}

// A trouble that opens closes where it opened: its end goes wherever its
// opening went, whatever Events says, and names it; an end whose opening was
// not sent goes only as Events says.
TEST(NotifyRequest, AnEndGoesWhereverItsOpeningWentAndNamesIt) {
  const NotifyContext context{"PC-7", "C:\\S.exe", "t"};
  NotifyOptions options;
  options.url = "https://h.example/?e={event}&o={opened}&s={status}";
  options.levels = NotifyLevels{true, true, false, {}, {"pc-screen-lock"}};
  const StudioWork down{WorkReason::kMissing, "missing: C:\\S.exe"};
  const StudioWork up{WorkReason::kWorks, "works"};
  EventNotices notices;
  const struct {
    LogEvent kind;
    StudioWork work;
    const char* url;  // nullptr: not sent
  } steps[] = {
      {LogEvent::kFileMissing, down, "https://h.example/?e=file-missing&o=&s=down"},
      {LogEvent::kTroubleEnded, up, "https://h.example/?e=trouble-ended&o=file-missing&s=up"},
      {LogEvent::kTroubleEnded, up, nullptr},  // no trouble open: information, not sent
      {LogEvent::kCrashLoop, down, "https://h.example/?e=crash-loop&o=&s=down"},
      {LogEvent::kPcScreenLockRisk, up, nullptr},  // left out: so is its end
      {LogEvent::kPcDiskSpaceRisk, up, "https://h.example/?e=pc-disk-space&o=&s=up"},
      {LogEvent::kPcScreenLockFine, up, nullptr},
      {LogEvent::kPcDiskSpaceFine, up, "https://h.example/?e=pc-disk-space-fine&o=pc-disk-space&s=up"},
      {LogEvent::kCrashLoopEnded, up, "https://h.example/?e=crash-loop-ended&o=crash-loop&s=up"},
      // One trouble followed by another of the same end: the end names the latest.
      {LogEvent::kFileMissing, down, "https://h.example/?e=file-missing&o=&s=down"},
      {LogEvent::kLaunchRefused, down, "https://h.example/?e=launch-refused&o=&s=down"},
      {LogEvent::kTroubleEnded, up, "https://h.example/?e=trouble-ended&o=launch-refused&s=up"},
      {LogEvent::kStudioNotWorking, down, "https://h.example/?e=not-working&o=&s=down"},
      {LogEvent::kStudioWorking, up, "https://h.example/?e=working-again&o=not-working&s=up"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.kind));
    const auto n = notices.Take(options, step.kind, "x", context, step.work);
    ASSERT_EQ(n.has_value(), step.url != nullptr);
    if (n) {
      EXPECT_EQ(n->request.url, step.url);
    }
  }
  // With information on, an end whose opening was not sent goes too.
  options.levels = NotifyLevels{false, false, true, {}, {}};
  EventNotices all;
  EXPECT_FALSE(all.Take(options, LogEvent::kFileMissing, "x", context, down));
  const auto end = all.Take(options, LogEvent::kTroubleEnded, "x", context, up);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->request.url, "https://h.example/?e=trouble-ended&o=file-missing&s=up");
}

// The heartbeat: a GET of its own address while the studio works, of the
// down address while it does not, and nothing without the address it needs.
TEST(NotifyRequest, TheHeartbeatIsAGetOfTheAddressItsStateCallsFor) {
  NotifyOptions options;
  options.url = "https://chat.example/post";
  options.body = "{\"text\":\"{text}\"}";
  const NotifyContext context{"PC 7", "C:\\S.exe", "2026-12-15T03:00:05+03:00"};
  const StudioWork works{WorkReason::kWorks, "works"};
  const StudioWork hung{WorkReason::kHung, "hung: no answer for 42 s"};
  EXPECT_FALSE(HeartbeatNotification(options, context, works));
  options.heartbeat_url = "https://hc.example/ping/5f2e?host={host}&e={event}&m={text}&id={id}&s={status}";
  const auto beat = HeartbeatNotification(options, context, works);
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->request.method, "GET");
  EXPECT_EQ(beat->request.url,
            "https://hc.example/ping/5f2e?host=PC%207&e=heartbeat&m=The%20studio%20runs&id=&s=up");
  EXPECT_EQ(beat->request.body, "");
  EXPECT_EQ(beat->request.content_type, "");
  EXPECT_EQ(beat->address, "https://hc.example/…");
  EXPECT_FALSE(HeartbeatNotification(options, context, hung)) << "no down address: no call";
  options.heartbeat_down_url = "https://kuma.example/api/push/k?status={status}&msg={state}";
  const auto down = HeartbeatNotification(options, context, hung);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->request.method, "GET");
  EXPECT_EQ(down->request.url, "https://kuma.example/api/push/k?status=down&msg=hung%3A%20no%20answer%20for%2042%20s");
  EXPECT_EQ(down->address, "https://kuma.example/…");
}

TEST(NotifyTime, LocalTimeInIsoFormWithItsOffset) {
  const Moment three = EncodeDate(2026, 12, 15) + EncodeTimeOfDay(3, 0, 5, 400);
  const struct {
    int offset;
    const char* text;
  } cases[] = {
      {180, "2026-12-15T03:00:05+03:00"}, {0, "2026-12-15T03:00:05+00:00"},   {-300, "2026-12-15T03:00:05-05:00"},
      {345, "2026-12-15T03:00:05+05:45"}, {-210, "2026-12-15T03:00:05-03:30"}, {840, "2026-12-15T03:00:05+14:00"},
      {-720, "2026-12-15T03:00:05-12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(IsoLocalTime(three, c.offset), c.text);
  }
  // The two readings of one instant, a few milliseconds apart.
  const Moment utc = EncodeDate(2026, 12, 15) + EncodeTimeOfDay(0, 0, 5, 398);
  EXPECT_EQ(UtcOffsetMinutes(three, utc), 180);
  const Moment utc_next_day = EncodeDate(2026, 12, 15) + EncodeTimeOfDay(8, 0, 5, 401);
  EXPECT_EQ(UtcOffsetMinutes(three, utc_next_day), -300);
  EXPECT_EQ(UtcOffsetMinutes(EncodeDate(2026, 12, 15) + EncodeTimeOfDay(9, 15, 0, 0),
                             EncodeDate(2026, 12, 15) + EncodeTimeOfDay(3, 30, 0, 2)),
            345);
}

TEST(NotifyAddress, TheLogShowsSchemeAndHostOnly) {
  const struct {
    const char* url;
    const char* shown;
    bool web;
  } cases[] = {
      {"https://api.telegram.example/bot1/sendMessage?chat_id=5&text={text}", "https://api.telegram.example/…", true},
      {"https://user:secret@hc.example:8443/ping/abc?rid=1#frag", "https://hc.example:8443/…", true},
      {"HTTP://Ntfy.Example/studio#x", "HTTP://Ntfy.Example/…", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"http://[::1]:8080/hook?k=v", "http://[::1]:8080/…", true},
      {"https://h.example?token=1", "https://h.example", true},
      {"ftp://files.example/up?key=1", "ftp://files.example/…", false},
      {"https:///path?key=1", "https:///…", false},
      {"https://user:pw@/path", "https:///…", false},
      {"https://h.example:0/", "https://h.example:0/", false},
      {"https://h.example:65536/", "https://h.example:65536/", false},
      {"https://h.example:80a/", "https://h.example:80a/", false},
      {"https://h.example:/", "https://h.example:/", false},
      {"https://[::1/", "https://[::1/", false},
      {"ntfy.example/studio?auth=tok", "ntfy.example/…", false},
      {"mailto:me@example.org?subject=x", "example.org", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(AddressForLog(c.url), c.shown);
    EXPECT_EQ(IsWebAddress(c.url), c.web);
  }
}

TEST(NotifyingLog, TheLineIsLoggedFirstAndEachNamedKindGoesOut) {
  struct Sink : NotifySink {
    testing::KindsLog* log = nullptr;
    std::vector<std::string> sent;
    void Notify(LogEvent kind, const std::string& text) override {
      sent.push_back(std::string(*NotifyEventName(kind)) + ": " + text);
      // The log has the line already.
      EXPECT_EQ(log->events.back(), text);
    }
  } sink;
  testing::KindsLog file;
  sink.log = &file;
  NotifyingLog log(file, sink);
  log.Tell(LogEvent::kStudioCrashed, "The studio crashed: process 4120, exit code 0xC0000005 (access violation)");
  log.Write("Studio window found: process 4121, 3 s after the launch");
  log.Tell(LogEvent::kNote, "Notifications to https://h.example/ are not delivered (HTTP 503)");
  log.Tell(LogEvent::kStarted, "RestartOrvanth 1.2.0 started");
  EXPECT_EQ(file.events.size(), 4u);
  EXPECT_EQ(file.kinds, (std::vector<LogEvent>{LogEvent::kStudioCrashed, LogEvent::kNote, LogEvent::kNote,
                                               LogEvent::kStarted}));
  EXPECT_EQ(sink.sent,
            (std::vector<std::string>{
                "crashed: The studio crashed: process 4120, exit code 0xC0000005 (access violation)",
                "started: RestartOrvanth 1.2.0 started"}));
}

TEST(NotifyAnswer, TheBoxShowsTheStatusOrTheReason) {
  EXPECT_EQ(AnswerText(WebAnswer{200, 0, ""}), "HTTP 200");
  EXPECT_EQ(AnswerText(WebAnswer{404, 0, ""}), "HTTP 404");
  EXPECT_EQ(AnswerText(WebAnswer{0, 12029, "A connection with the server could not be established"}),
            "A connection with the server could not be established");
  EXPECT_EQ(AnswerText(WebAnswer{0, 12002, ""}), "no answer (error 12002)");
}

}  // namespace
}  // namespace orvanth
