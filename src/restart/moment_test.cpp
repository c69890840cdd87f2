#include "restart/moment.h"

#include <gtest/gtest.h>

namespace orvanth {
namespace {

TEST(EncodeDate, CountsCivilDaysFromTheEndOf1899) {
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
  EXPECT_EQ(EncodeTimeOfDay(24, 0, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(EncodeTimeOfDay(6, 30, 15, 250), 23415250.0 / 86400000.0);
}

}  // namespace
}  // namespace orvanth
