/*
 * Tables of texts and times pin down the number reader, the time parser, the formatter and the
 * clamp, one function at a time before they are combined. Expected times are built from hours,
 * minutes, seconds and milliseconds as day fractions, the same form the parser returns. Later
 * tests feed formatted text back through the parser, add single units to a time, and compare the
 * formatter with a table of time splits defined elsewhere.
 */
#include "RXSpin/spin_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/time_of_day_cases.h"

namespace orvanth {
namespace {

double T(int h, int m, int s, int ms = 0) { return TimeOfDay{h, m, s, ms}.DayFraction(); }

TEST(ReadLeadingNumber, StopsAndLimits) {
  // The stop column is 1-based: in "12:30" the colon is the third character, so reading stops at
  // 3. A text that runs out before a digit gives its length plus one, or plus two after a bare
  // prefix, which is why "-" stops at 2 and "0x" at 4. A prefix followed by a wrong character, as
  // in "$G", stops at that character instead.
  const struct {
    const char* text;
    std::int32_t value;
    int stop;
  } cases[] = {
      {"", 0, 1},
      {"12", 12, 0},
      {"12:30", 12, 3},
      {"  7", 7, 0},
      {"  ", 0, 3},
      {" 9 ", 9, 3},
      {"-5", -5, 0},
      {"+5", 5, 0},
      {"-5:30", 5, 3},
      {"-", 0, 2},
      {"0", 0, 0},
      {"-0", 0, 0},
      {"007", 7, 0},
      {"0:", 0, 2},
      {"$10", 16, 0},
      {"x1f", 31, 0},
      {"X1F", 31, 0},
      {"0x0C:30", 12, 5},
      {"-$10", -16, 0},
      {"$", 0, 3},
      {"0x", 0, 4},
      {"-0x", 0, 5},
      {"$G", 0, 2},
      {"abc", 0, 1},
      {"12h30", 12, 3},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", INT32_MIN, 11},          // fails the range test: the value with its sign, modulo 2^32
      {"-2147483649", 2147483647, 12},
      {"21474836470", 2147483647, 11},        // the limit refuses the eleventh digit
      {"$FFFFFFFF", -1, 0},
      {"$100000000", 268435456, 10},
      {"-$80000000", INT32_MIN, 0},
  };
  for (const auto& c : cases) {
    // Names the failing row in the output, as all rows share the same assertions.
    SCOPED_TRACE(c.text);
    const LeadingNumber r = ReadLeadingNumber(c.text);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.stop, c.stop);
  }
}

TEST(ParseTimeText, HourMinSecTexts) {
  // "1230" is a single number and so 1230 hours, which reads as a whole day. In "9 :15" the blank
  // ends the hours and the colon at once ends an empty minutes field, which leaves 15 as seconds.
  // In "12:-5" the -5 becomes 65531 in 16 bits and is capped at 59.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12:30:45", T(12, 30, 45)},
      {"12:30", T(12, 30, 0)},
      {"12.30", T(12, 30, 0)},
      {"12h30", T(12, 30, 0)},
      {"7", T(7, 0, 0)},
      {"1230", 1.0},
      {"24:00:00", 1.0},
      {"", 0.0},
      {"abc", 0.0},
      {"23:60:00", T(23, 59, 0)},
      {"12:75", T(12, 59, 0)},
      {"12:30:45.5", T(12, 30, 45, 5)},
      {"12:30:45.1234", T(12, 30, 45, 999)},
      {"12::30", T(12, 0, 30)},
      {"1:2:3:4:5", T(1, 2, 3, 4)},
      {" 9: 15", T(9, 15, 0)},
      {"9 :15", T(9, 0, 15)},
      {"$10", T(16, 0, 0)},
      {"0x0C:30", T(12, 30, 0)},
      {"-5:30", T(5, 30, 0)},
      {"12:-5", T(12, 59, 0)},
      {"-1", 1.0},
      {"65548", T(12, 0, 0)},  // 16-bit hours: 65548 is 12 modulo 65536
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Allows for the last bits of a double, since the fractions of a day are mostly not exact in
    // binary.
    EXPECT_DOUBLE_EQ(ParseTimeText(c.text, vtHourMinSec, 0.0, 1.0), c.value);
  }
}

TEST(ParseTimeText, LayoutsAndRange) {
  // "90:30" caps its 90 minutes at 59 rather than carrying an hour. The last two rows clamp to an
  // 08:00 to 17:00 range from either side.
  const struct {
    const char* text;
    TTimeEcho echo;
    double min, max;
    double value;
  } cases[] = {
      {"90:30", vtMinSec, 0, 1, T(0, 59, 30)},
      {"7", vtMinSec, 0, 1, T(7, 0, 0)},  // a single number is the hours in every layout
      {"01:02.3", vtMinSecMSec, 0, 1, T(0, 1, 2, 300)},
      {"12:34:56.789", vtHourMinSecMSec, 0, 1, T(12, 34, 56, 789)},
      {"12:30", vtHourMin, 0, 0, 0.0},  // equal bounds pin every time to them
      {"25:00", vtHourMin, 0, 0, 1.0},  // except hours past the day
      {"06:00", vtHourMinSec, T(8, 0, 0), T(17, 0, 0), T(8, 0, 0)},
      {"18:00", vtHourMinSec, T(8, 0, 0), T(17, 0, 0), T(17, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ParseTimeText(c.text, c.echo, c.min, c.max), c.value);
  }
}

TEST(FormatTimeText, LayoutsCutTheLeftOutFields) {
  const double t = T(12, 34, 56, 789);
  // The maximum varies by row because it decides what 1.0 turns into: it stays a whole day, shown
  // as midnight, when the maximum is 1, and becomes 23:59:59 under the lowered maximum. Adding 0.6
  // of a millisecond to 12:00:00.999 rounds up and carries into the seconds, whereas 999
  // milliseconds alone are cut.
  const struct {
    double value;
    TTimeEcho echo;
    double max;
    const char* text;
  } cases[] = {
      {t, vtHourMin, 1, "12:34"},
      {t, vtHourMinSec, 1, "12:34:56"},
      {t, vtHourMinSecMSec, 1, "12:34:56.789"},
      {t, vtMinSec, 1, "754:56"},
      {t, vtMinSecMSec, 1, "34:56.7"},
      {T(1, 30, 30), vtMinSec, 1, "90:30"},
      {T(1, 30, 30, 500), vtMinSecMSec, 1, "30:30.5"},
      {T(12, 0, 0, 999), vtHourMinSec, 1, "12:00:00"},
      {T(12, 0, 0, 999) + 0.6 / 86400000.0, vtHourMinSec, 1, "12:00:01"},
      {T(0, 0, 0, 0) + 0.5 / 86400000.0, vtHourMinSecMSec, 1, "00:00:00.000"},  // half to even
      {T(0, 0, 0, 1) + 0.5 / 86400000.0, vtHourMinSecMSec, 1, "00:00:00.002"},
      {1.0, vtHourMinSec, 1, "00:00:00"},
      {1.0, vtHourMinSec, kLastMillisecondOfDay, "23:59:59"},
      {5.0, vtHourMinSec, kLastMillisecondOfDay, "23:59:59"},
      {-0.5, vtHourMinSec, 1, "00:00:00"},
      {std::nan(""), vtHourMinSec, T(6, 0, 0), "06:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatTimeText(c.value, c.echo, 0.0, c.max), c.text);
  }
}

TEST(FormatTimeText, ReadsBackInEveryLayout) {
  // vtMinSec and vtMinSecMSec read differently from how they write (the minutes
  // past 59 and the dropped hours), so only the hour layouts round-trip.
  for (TTimeEcho echo : {vtHourMin, vtHourMinSec, vtHourMinSecMSec}) {
    // The stride is 86659 + 7 = 86666 milliseconds, no whole number of seconds, so about a
    // thousand samples spread over the day with varying values in every field.
    for (int ms = 0; ms < 86400000; ms += 86400000 / 997 + 7) {
      const std::string text = FormatTimeText(ms / 86400000.0, echo, 0.0, 1.0);
      // Texts are compared rather than times, because the shorter layouts have already cut the
      // seconds or milliseconds that the first value held.
      const std::string again = FormatTimeText(ParseTimeText(text, echo, 0.0, 1.0), echo, 0.0, 1.0);
      ASSERT_EQ(again, text) << echo;
    }
  }
}

TEST(UnitsPerDayFor, OneUnitIsTheLayoutsSmallestField) {
  // A step of one unit moves the time by one minute, second or millisecond.
  const double start = T(12, 34, 56, 789);
  const struct {
    TTimeEcho echo;
    const char* one_unit_later;
  } cases[] = {
      {vtHourMin, "12:35:56.789"},        {vtHourMinSec, "12:34:57.789"}, {vtHourMinSecMSec, "12:34:56.790"},
      {vtMinSec, "12:34:57.789"},         {vtMinSecMSec, "12:34:56.790"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.echo);
    // The result is shown down to the millisecond whatever layout supplied the unit, so a step of
    // the wrong size would be visible. Rounding to the nearest millisecond absorbs the small error
    // of the addition.
    const double later = start + 1.0 / UnitsPerDayFor(c.echo);
    EXPECT_EQ(FormatTimeText(later, vtHourMinSecMSec, 0.0, 1.0), c.one_unit_later);
  }
}

TEST(FormatTimeText, ShowsTheTimeOfDayOfTheSharedTable) {
  // Values below midnight show their magnitude; the bounds here let every value
  // of the table below one day through unchanged.
  for (const auto& c : time_of_day_cases::kCases) {
    // From 1.0 upwards the formatter would put the maximum in place of the value, and below -2.0
    // the minimum, so such rows could not show their own time. Written as a negation, the test
    // would also skip a NaN.
    if (!(c.value < 1.0 && c.value >= -2.0)) continue;
    SCOPED_TRACE(c.name);
    const TimeOfDay& t = c.magnitude;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02d:%02d:%02d.%03d", t.hours, t.minutes, t.seconds, t.milliseconds);
    // The minimum of -2.0 is what lets negative values reach the split; with a minimum of 0 they
    // would show as midnight.
    EXPECT_EQ(FormatTimeText(c.value, vtHourMinSecMSec, -2.0, 1.0), expected);
  }
}

TEST(ClampToRange, EqualBoundsLeaveTheValue) {
  // With 0 and 0 the 5 comes back untouched, while widening the range to 0 and 1 in the next line
  // brings it down to 1.
  EXPECT_EQ(ClampToRange(5, 0, 0), 5);
  EXPECT_EQ(ClampToRange(5, 0, 1), 1);
  EXPECT_EQ(ClampToRange(-5, 0, 1), 0);
  EXPECT_EQ(ClampToRange(0.5, 0, 1), 0.5);
}

}  // namespace
}  // namespace orvanth
