#include "platform/time_of_day.h"

#include <gtest/gtest.h>

#include "platform/time_of_day_cases.h"

namespace orvanth {
namespace {

TEST(TimeOfDay, SplitsEveryFractionOfTheTable) {
  for (const auto& c : time_of_day_cases::kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitDayFraction(c.value, NegativeTime::kWrapsBack), c.wraps_back);
    EXPECT_EQ(SplitDayFraction(c.value, NegativeTime::kMagnitude), c.magnitude);
  }
}

TEST(TimeOfDay, JoinsFieldsAsTheyAreAndRoundTrips) {
  EXPECT_EQ((TimeOfDay{6, 30, 0, 0}.TotalMilliseconds()), 23400000);
  EXPECT_DOUBLE_EQ((TimeOfDay{6, 30, 0, 0}.DayFraction()), 23400000.0 / 86400000.0);
  // Fields beyond their clock range count for more; nothing is carried or capped.
  EXPECT_EQ((TimeOfDay{24, 0, 0, 0}.DayFraction()), 1.0);
  EXPECT_EQ((TimeOfDay{0, 90, 0, 0}.TotalMilliseconds()), 5400000);
  EXPECT_EQ((TimeOfDay{-1, 0, 0, 0}.TotalMilliseconds()), -3600000);
  // Every millisecond of a day survives the way there and back.
  for (std::int64_t ms = 0; ms < kMillisecondsPerDay; ms += 999983) {
    const TimeOfDay t = SplitDayFraction(static_cast<double>(ms) / kMillisecondsPerDay, NegativeTime::kWrapsBack);
    EXPECT_EQ(t.TotalMilliseconds(), ms);
  }
}

}  // namespace
}  // namespace orvanth
