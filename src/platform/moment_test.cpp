/*
 * Checks the day count, the time fraction and the printed text against fixed values.
 */
#include "platform/moment.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

TEST(EncodeDate, CountsCivilDaysFromTheEndOf1899) {
  // The counts can be followed by hand: 1 January 1900 is day 2, and 31 and 28 days later 1 March
  // is day 61. Dates before the epoch count below zero.
  const struct {
    int year, month, day;
    double expected;
  } cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},      {1900, 1, 1, 2},
      {1900, 3, 1, 61},        // 1900 is no leap year: February has 28 days
      {1970, 1, 1, 25569},     {2000, 2, 29, 36585},   {2000, 3, 1, 36586},
      {2026, 12, 15, 46371},   {2027, 1, 1, 46388},    {1800, 1, 1, -36522},
      {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.year << '-' << c.month << '-' << c.day);
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.expected);
  }
}

TEST(EncodeTimeOfDay, IsTheFractionOfTheDay) {
  EXPECT_EQ(EncodeTimeOfDay(0, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeTimeOfDay(12, 0, 0, 0), 0.5);
  // Hour 24 is taken as it is and gives one whole day.
  EXPECT_EQ(EncodeTimeOfDay(24, 0, 0, 0), 1.0);
  // 21600000 + 1800000 + 15000 + 250 = 23415250 ms. This fraction has no exact double, hence the
  // comparison with a small tolerance.
  EXPECT_DOUBLE_EQ(EncodeTimeOfDay(6, 30, 15, 250), 23415250.0 / 86400000.0);
}

TEST(FormatMoment, DateAndTimeToTheSecond) {
  const struct {
    Moment moment;
    const char* text;
  } cases[] = {
      {46371.25, "2026-12-15 06:00:00"},
      {0.0, "1899-12-30 00:00:00"},
      {46371.0 + EncodeTimeOfDay(23, 59, 59, 999), "2026-12-15 23:59:59"},
      // 0.4 ms short of midnight rounds to midnight, and the date moves with it.
      {46372.0 - 0.4 / 86400000.0, "2026-12-16 00:00:00"},
      {-0.25, "1899-12-29 18:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatMoment(c.moment), c.text);
  }
}

}  // namespace
}  // namespace orvanth
