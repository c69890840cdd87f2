/*
 * Pins the exact output of MetricsText and of its two helpers, MetricsLabelValue and
 * MetricsSeconds. One test compares the shared fixture's whole text; others build small snapshots
 * and search the text for single lines or fragments, and two tables of cases call the helpers
 * directly. Each test makes its own snapshot, so they can run in any order.
 */
#include "metrics/metrics_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "metrics/metrics_fixture.h"

namespace orvanth {
namespace {

// The whole text, byte for byte: the families in their order, each with its
// # HELP and # TYPE, LF line ends, a final newline, no timestamps.
TEST(MetricsText, TheFixtureIsWrittenWhole) {
  // The fixture is hung, so studio_up is 0 and the only 1 among the states is at hung. Its third
  // check, sleep, has no value and therefore no line here. A change to a help text, to the
  // families' order or to the tables of reasons and causes has to be repeated in this string.
  const std::string expected =
      "# HELP restartorvanth_studio_up 1 while the studio works: its window is there, answers, and nothing stops it.\n"
      "# TYPE restartorvanth_studio_up gauge\n"
      "restartorvanth_studio_up 0\n"
      "# HELP restartorvanth_studio_state 1 for the studio's state now, 0 for the others.\n"
      "# TYPE restartorvanth_studio_state gauge\n"
      "restartorvanth_studio_state{state=\"works\"} 0\n"
      "restartorvanth_studio_state{state=\"starting\"} 0\n"
      "restartorvanth_studio_state{state=\"hung\"} 1\n"
      "restartorvanth_studio_state{state=\"blocked\"} 0\n"
      "restartorvanth_studio_state{state=\"crash-loop\"} 0\n"
      "restartorvanth_studio_state{state=\"missing\"} 0\n"
      "restartorvanth_studio_state{state=\"launch-refused\"} 0\n"
      "restartorvanth_studio_state{state=\"no-window\"} 0\n"
      "restartorvanth_studio_state{state=\"installer\"} 0\n"
      "restartorvanth_studio_state{state=\"stopped\"} 0\n"
      "# HELP restartorvanth_restarts_total The studio's restarts since the watchdog started, by cause.\n"
      "# TYPE restartorvanth_restarts_total counter\n"
      "restartorvanth_restarts_total{cause=\"daily-restart\"} 1\n"
      "restartorvanth_restarts_total{cause=\"button-restart\"} 0\n"
      "restartorvanth_restarts_total{cause=\"crashed\"} 2\n"
      "restartorvanth_restarts_total{cause=\"relaunched\"} 0\n"
      "restartorvanth_restarts_total{cause=\"hung\"} 3\n"
      "restartorvanth_restarts_total{cause=\"memory\"} 0\n"
      "restartorvanth_restarts_total{cause=\"blocked\"} 0\n"
      "# HELP restartorvanth_studio_start_time_seconds When the studio's process started, in seconds since 1970.\n"
      "# TYPE restartorvanth_studio_start_time_seconds gauge\n"
      "restartorvanth_studio_start_time_seconds 1766060102.25\n"
      "# HELP restartorvanth_studio_memory_bytes The studio's commit charge in bytes.\n"
      "# TYPE restartorvanth_studio_memory_bytes gauge\n"
      "restartorvanth_studio_memory_bytes 1234567890123\n"
      "# HELP restartorvanth_station_check_ok 1 while a check of the PC finds nothing wrong, 0 for a risk.\n"
      "# TYPE restartorvanth_station_check_ok gauge\n"
      "restartorvanth_station_check_ok{check=\"sign-in\"} 1\n"
      "restartorvanth_station_check_ok{check=\"disk-space\"} 0\n"
      "# HELP restartorvanth_notifications_waiting The notifications waiting to be sent.\n"
      "# TYPE restartorvanth_notifications_waiting gauge\n"
      "restartorvanth_notifications_waiting 2\n"
      "# HELP restartorvanth_notifications_dropped_total The notifications given up on since the watchdog started.\n"
      "# TYPE restartorvanth_notifications_dropped_total counter\n"
      "restartorvanth_notifications_dropped_total 1\n"
      "# HELP restartorvanth_build_info The watchdog's version, in its label; always 1.\n"
      "# TYPE restartorvanth_build_info gauge\n"
      "restartorvanth_build_info{version=\"1.2.0\"} 1\n"
      "# HELP restartorvanth_updated_time_seconds When the watchdog wrote this file, in seconds since 1970.\n"
      "# TYPE restartorvanth_updated_time_seconds gauge\n"
      "restartorvanth_updated_time_seconds 1766060160.5\n";
  EXPECT_EQ(MetricsText(FixtureSnapshot()), expected);
}

// Checks that studio_up and the works sample move together: both 1 for kWorks, both 0 for three
// other reasons, while the reason's own sample turns 1.
TEST(MetricsText, TheStudioUpIsOneOnlyWhileItWorks) {
  MetricsSnapshot s;
  s.work = {WorkReason::kWorks, "works"};
  const std::string text = MetricsText(s);
  // The line feeds at both ends matter: the # HELP line itself contains "restartorvanth_studio_up
  // 1 while", so a search for the bare name and value would succeed whatever the sample says.
  EXPECT_NE(text.find("\nrestartorvanth_studio_up 1\n"), std::string::npos);
  EXPECT_NE(text.find("\nrestartorvanth_studio_state{state=\"works\"} 1\n"), std::string::npos);
  for (const WorkReason other : {WorkReason::kStarting, WorkReason::kStopped, WorkReason::kCrashLoop}) {
    s.work = {other, std::string(WorkReasonName(other))};
    const std::string t = MetricsText(s);
    EXPECT_NE(t.find("\nrestartorvanth_studio_up 0\n"), std::string::npos);
    // Starting at the brace is enough, since studio_state is the one family with a label named
    // state.
    EXPECT_NE(t.find("{state=\"" + std::string(WorkReasonName(other)) + "\"} 1\n"), std::string::npos);
    EXPECT_NE(t.find("{state=\"works\"} 0\n"), std::string::npos);
  }
}

// A snapshot with nothing known: no start, no memory, no check that could be
// read; those families are left out, the rest stand with their zeros.
TEST(MetricsText, AbsentValuesLeaveTheirFamiliesOut) {
  MetricsSnapshot s;
  s.checks = {{"sleep", std::nullopt}, {"sign-in", std::nullopt}};
  const std::string text = MetricsText(s);
  // The bare family name is searched for, not a sample, so that a # HELP or # TYPE line left
  // without samples fails the test too.
  EXPECT_EQ(text.find("studio_start_time_seconds"), std::string::npos);
  EXPECT_EQ(text.find("studio_memory_bytes"), std::string::npos);
  EXPECT_EQ(text.find("station_check_ok"), std::string::npos);
  EXPECT_NE(text.find("\nrestartorvanth_restarts_total{cause=\"blocked\"} 0\n"), std::string::npos);
  // An empty version keeps the family and its label, with nothing between the quotes.
  EXPECT_NE(text.find("\nrestartorvanth_build_info{version=\"\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("\nrestartorvanth_updated_time_seconds 0\n"), std::string::npos);
  // One unknown check among known ones gives no sample of its own.
  s.checks = {{"sleep", std::nullopt}, {"sign-in", false}};
  // One known check is enough to bring the family back. A known false is written as 0, whereas an
  // unknown check has no line at all, so the two stay distinct for whoever reads the file.
  const std::string with_one = MetricsText(s);
  EXPECT_EQ(with_one.find("check=\"sleep\""), std::string::npos);
  EXPECT_NE(with_one.find("\nrestartorvanth_station_check_ok{check=\"sign-in\"} 0\n"), std::string::npos);
}

TEST(MetricsText, LinesEndInLfAndTheTextHasNoBom) {
  const std::string text = MetricsText(FixtureSnapshot());
  // Stops the test here on an empty text, because back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // With position 0, rfind can match only at the very start, which makes this a test of the
  // prefix: a BOM would push the first header to index 3.
  EXPECT_NE(text.rfind("# HELP ", 0), std::string::npos) << "begins with its first # HELP, no BOM";
}

TEST(MetricsText, LabelValuesAreEscaped) {
  // A line feed becomes one backslash and an n, while a backslash followed by the letter n becomes
  // two backslashes and an n, so the two inputs cannot be confused. Tabs, carriage returns and
  // non-ASCII text pass unchanged.
  const struct {
    const char* value;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"1.2.0", "1.2.0"},
      {"C:\\Tools", "C:\\\\Tools"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"two\nlines", "two\\nlines"},
      {"\\n", "\\\\n"},
      {"tab\tand\rcr", "tab\tand\rcr"},
      {"Студия ✓", "Студия ✓"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(MetricsLabelValue(c.value), c.escaped);
  }
  // The same rules through the whole text, which the direct calls above would not cover if a
  // family wrote its label without the helper. The version holds all three special characters, the
  // backslash last, where an unescaped one would swallow the closing quote.
  MetricsSnapshot s;
  s.version = "1.2\"x\"\n\\";
  s.checks = {{"odd\"name", true}};
  const std::string text = MetricsText(s);
  EXPECT_NE(text.find("{version=\"1.2\\\"x\\\"\\n\\\\\"} 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("{check=\"odd\\\"name\"} 1\n"), std::string::npos) << text;
}

TEST(MetricsText, SecondsHaveAtMostThreeDecimalsAndNoExponent) {
  // The rows around the rounding: 0.0004 s is 0.4 ms and falls to 0, 0.0005 s is half a
  // millisecond and rises to 0.001. For 1766060102.9996 the rounding carries into the seconds, the
  // fraction becomes 0 and the point goes with it. 1e15 is the last magnitude still printed, as
  // the limit itself is allowed; infinity gives NaN like any other value beyond it.
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {0.5, "0.5"},
      {0.001, "0.001"},
      {0.0004, "0"},
      {0.0005, "0.001"},
      {1766060102.25, "1766060102.25"},
      {1766060102.125, "1766060102.125"},
      {1766060102.1234, "1766060102.123"},
      {1766060102.9996, "1766060103"},
      {4102444800, "4102444800"},
      {-1.5, "-1.5"},
      {1e15, "1000000000000000"},
      {1e16, "NaN"},
      {std::numeric_limits<double>::infinity(), "NaN"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MetricsSeconds(c.seconds), c.text);
  }
}

// Every cause of kCauseRows has its counter, from 0, by its {event} name.
TEST(MetricsText, EveryCauseHasItsCounter) {
  // A value-initialized snapshot has zeros in all its restart counters.
  const std::string text = MetricsText(MetricsSnapshot{});
  // Walks the table itself, so a cause added to kCauseRows is checked without a change here, and a
  // row that MetricsText's loop up to kCauseCount did not reach would fail.
  for (const CauseRow& row : kCauseRows) {
    SCOPED_TRACE(row.event.notify_name);
    EXPECT_NE(text.find("\nrestartorvanth_restarts_total{cause=\"" + std::string(row.event.notify_name) + "\"} 0\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace orvanth
