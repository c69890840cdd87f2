/*
 * Checks writing and reading against separate tables, then runs both in sequence over every second
 * of a day. Small builders supply the formats, which differ in clock, marker place, separators and
 * leading zero. Expected values come from T, which builds them with the same DayFraction that
 * TextToTime returns.
 */
#include "platform/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/exceptions.h"
#include "platform/time_of_day_cases.h"

namespace orvanth {
namespace {

TimeFormat H24() { return {}; }
TimeFormat H24Zero() {
  TimeFormat f;
  f.hours_leading_zero = true;
  return f;
}
TimeFormat H12Behind() {
  TimeFormat f;
  f.clock_24h = false;
  f.am = "AM";
  f.pm = "PM";
  return f;
}
// Both markers start with the same three-byte character, so they differ only in the second one:
// the AM attempt has to fail there and leave the position unchanged for PM.
TimeFormat H12InFront() {
  TimeFormat f;
  f.clock_24h = false;
  f.marker_first = true;
  f.hours_leading_zero = true;
  f.am = "오전";
  f.pm = "오후";
  return f;
}
// The dot, which is the decimal separator in the other formats, stands between the fields here, so
// a fixed separator in the code would show up.
TimeFormat DotSeparator() {
  TimeFormat f;
  f.time_separator = ".";
  f.decimal_separator = ",";
  f.hours_leading_zero = true;
  return f;
}

double T(int h, int m, int s, int ms = 0) { return TimeOfDay{h, m, s, ms}.DayFraction(); }

// Rounding to the millisecond comes before the cut to seconds: 6:30:59.999 plus 0.6 ms prints
// 6:31:00, while the same time without the addition prints 6:30:59.
TEST(TimeToText, FollowsTheLocale) {
  const struct {
    const char* name;
    TimeFormat format;
    double value;
    const char* text;
  } cases[] = {
      {"24h", H24(), T(6, 30, 0), "6:30:00"},
      {"24h leading zero", H24Zero(), T(6, 30, 0), "06:30:00"},
      {"24h afternoon", H24(), T(18, 5, 9), "18:05:09"},
      {"24h midnight", H24Zero(), 0.0, "00:00:00"},
      {"one day prints as midnight", H24(), 1.0, "0:00:00"},
      {"milliseconds dropped, not carried", H24(), T(6, 30, 59, 999), "6:30:59"},
      {"nearest millisecond first", H24(), T(6, 30, 59, 999) + 0.6 / 86400000.0, "6:31:00"},
      {"just short of the next second", H24(), T(12, 0, 1) - 1e-12, "12:00:01"},
      {"12h behind, morning", H12Behind(), T(6, 30, 0), "6:30:00 AM"},
      {"12h behind, zero hour prints 12", H12Behind(), T(0, 15, 0), "12:15:00 AM"},
      {"12h behind, noon", H12Behind(), T(12, 0, 0), "12:00:00 PM"},
      {"12h behind, evening", H12Behind(), T(23, 59, 59), "11:59:59 PM"},
      {"12h in front, leading zero", H12InFront(), T(18, 30, 0), "오후 06:30:00"},
      {"another separator", DotSeparator(), T(7, 5, 3), "07.05.03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimeToText(c.value, c.format), c.text);
  }
}

TEST(TimeToText, ShowsTheTimeOfDayOfTheSharedTable) {
  // The clock's reading: a value below midnight counts back from it.
  for (const auto& c : time_of_day_cases::kCases) {
    SCOPED_TRACE(c.name);
    const TimeOfDay& t = c.wraps_back;
    char expected[32];
    // Milliseconds are left out because the text drops them: the row for minus one millisecond
    // expects "23:59:59".
    std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
    EXPECT_EQ(TimeToText(c.value, H24Zero()), expected);
  }
}

// Markers are accepted under a 24-hour format too, and "pm" works beside the locale's own texts.
// The digits after the decimal separator are a count of milliseconds, not a decimal fraction:
// "07.05.03,5" is 5 ms past the second, not half a second.
TEST(TextToTime, AcceptsTheLocalesForms) {
  const struct {
    TimeFormat format;
    const char* text;
    double value;
  } cases[] = {
      {H24(), "6:30:00", T(6, 30, 0)},
      {H24(), "06:30", T(6, 30, 0)},
      {H24(), "6:30", T(6, 30, 0)},
      {H24(), "6", T(6, 0, 0)},
      {H24(), "6:30 pm", T(18, 30, 0)},
      {H24(), "12:15 AM", T(0, 15, 0)},
      {H24(), "AM 7:05", T(7, 5, 0)},
      {H24(), "12 pm", T(12, 0, 0)},
      {H24(), "  6 : 30 : 15 . 250  ", T(6, 30, 15, 250)},
      {H24(), "23:59:59.999", T(23, 59, 59, 999)},
      {H24(), "0:00:00", 0.0},
      {H12Behind(), "6:30:00 am", T(6, 30, 0)},
      {H12Behind(), "11:59:59 PM", T(23, 59, 59)},
      {H12InFront(), "오후 06:30:00", T(18, 30, 0)},
      {H12InFront(), "pm 6:30", T(18, 30, 0)},
      {DotSeparator(), "07.05.03,5", T(7, 5, 3, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TextToTime(c.text, c.format), c.value);
  }
}

// The rows fail at different stages: "abc" has no hours, "6:" lacks the number after its
// separator, "6.30.00" leaves text behind the hours, and "24:00:00" parses fully but is out of
// range.
TEST(TextToTime, RefusesEverythingElse) {
  const struct {
    TimeFormat format;
    const char* text;
  } cases[] = {
      {H24(), "13:00 PM"}, {H24(), "0:30 AM"},  {H24(), "6.30.00"},    {H24(), "24:00:00"},
      {H24(), "abc"},      {H24(), ""},         {H24(), "   "},        {H24(), "6:"},
      {H24(), "6:60"},     {H24(), "6:30:60"},  {H24(), "6:30:00.1000"}, {H24(), "AM 6 PM"},
      {H24(), "-6:30"},    {H24(), "6:30x"},    {H24(), ":30"},        {H24(), "6::30"},
      {H24(), "99999999999999999999"},          {DotSeparator(), "07:05:03"},
      {H12InFront(), "오전"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW(TextToTime(c.text, c.format), EConvertError);
  }
}

// If an empty text matched, the scan in front would report AM at once and the PM at the end would
// be left over. The second check also shows that the fixed "PM" still works without a locale text.
TEST(TextToTime, EmptyMarkerTextsMatchNothing) {
  TimeFormat f;
  f.am = "";
  f.pm = "";
  EXPECT_THROW(TextToTime("6:30 x", f), EConvertError);
  EXPECT_DOUBLE_EQ(TextToTime("6:30 PM", f), T(18, 30, 0));
}

TEST(TimeText, EverySecondOfTheDayRoundTrips) {
  for (const TimeFormat& f : {H24(), H24Zero(), H12Behind(), H12InFront(), DotSeparator()}) {
    for (int second = 0; second < 86400; ++second) {
      const double value = second / 86400.0;
      const std::string text = TimeToText(value, f);
      const double back = TextToTime(text, f);
      // Rounding to whole seconds absorbs the floating-point error of the division and
      // multiplication; the assertion stops the test at the first second that differs.
      ASSERT_EQ(std::llround(back * 86400.0), second) << text;
    }
  }
}

}  // namespace
}  // namespace orvanth
