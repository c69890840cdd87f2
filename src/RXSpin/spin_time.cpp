/*
 * Converts between text and a time held as a fraction of a day. The number reader reports both a
 * value and where it stopped, and the time parser calls it repeatedly, cutting off what was read,
 * to collect up to four fields. These are capped, turned into a day fraction and clamped, while
 * the formatter goes the other way by splitting the fraction into fields. The functions keep no
 * state between calls.
 */
#include "RXSpin/spin_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/time_of_day.h"
namespace orvanth {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view s) {
  if (s.empty()) return {0, 1};
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  bool negative = false;
  // The sign takes effect only if the whole text turns out to be one number, so "-5:30" yields 5.
  if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';

  bool hex = false;
  bool prefix_last = false;
  if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = prefix_last = true;
    ++i;
  } else if (i < n && s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = prefix_last = true;
    i += 2;
  } else if (i < n && s[i] == '0' && i + 1 == n) {
    // A lone zero is answered here because the branch below skips a leading zero without counting
    // it as a digit, and "0" would then look like a text with no number.
    return {0, 0};
  } else if (i < n && s[i] == '0') {
    ++i;  // a leading zero: the decimal digits go on with the next character
  }

  std::uint32_t value = 0;
  bool any_digit = false;
  for (; i < n; ++i) {
    const int stop = static_cast<int>(i) + 1;
    if (hex) {
      const int d = HexDigit(s[i]);
      // 268435455 is 0x0FFFFFFF; multiplying anything larger by 16 would push bits out of the 32.
      if (d < 0 || value > 268435455u) return {static_cast<std::int32_t>(value), stop};
      value = value * 16 + static_cast<std::uint32_t>(d);
    } else {
      // Up to 214748364 another digit gives at most 2147483649, which still fits the unsigned
      // value; the signed limit is tested after the loop.
      if (!IsDigit(s[i]) || value > 214748364u) return {static_cast<std::int32_t>(value), stop};
      value = value * 10 + static_cast<std::uint32_t>(s[i] - '0');
    }
    any_digit = true;
  }
  if (!any_digit) return {static_cast<std::int32_t>(value), static_cast<int>(n) + (prefix_last ? 2 : 1)};

  // Negating as unsigned wraps instead of overflowing, which lets -2147483648 through.
  const std::uint32_t signed_value = negative ? 0u - value : value;
  // Hexadecimal skips this test, so "$FFFFFFFF" is accepted as -1.
  if (!hex && value > (negative ? 2147483648u : 2147483647u)) {
    return {static_cast<std::int32_t>(signed_value), static_cast<int>(n) + 1};
  }
  return {static_cast<std::int32_t>(signed_value), 0};
}

double ParseTimeText(std::string_view text, TTimeEcho echo, double min_value, double max_value) {
  std::string_view s = text;
  std::uint16_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  // Each step reads one number and removes it, with the character that ended it.
  auto take = [&s](std::uint16_t& field, bool remove) {
    const LeadingNumber r = ReadLeadingNumber(s);
    // Only the low 16 bits are kept: 65548 becomes 12, and -1 becomes 65535, which then counts as
    // too large.
    field = static_cast<std::uint16_t>(r.value);
    // The stop position can lie beyond the end of the text, hence the limit on what is removed.
    if (r.stop != 0 && remove) s.remove_prefix(std::min(s.size(), static_cast<size_t>(r.stop)));
    return r.stop != 0;
  };
  const bool minutes_first = echo == vtMinSec || echo == vtMinSecMSec;
  // In the minutes-first layouts the first number is left in place, so the next call reads it
  // again as minutes: "90:30" gives minutes 90, capped to 59, and seconds 30. A number with
  // nothing after it stays in hours.
  if (take(hours, !minutes_first)) {
    if (minutes_first) hours = 0;
    if (take(minutes, true) && take(seconds, true)) {
      take(milliseconds, false);
      // This layout shows tenths, so the 3 in "01:02.3" stands for 300 milliseconds.
      if (echo == vtMinSecMSec) milliseconds = static_cast<std::uint16_t>(milliseconds * 100);
    }
  }
  if (hours > 23) return 1.0;
  if (minutes > 59) minutes = 59;
  if (seconds > 59) seconds = 59;
  if (milliseconds > 999) milliseconds = 999;
  double result = TimeOfDay{hours, minutes, seconds, milliseconds}.DayFraction();
  // Unlike ClampToRange, equal bounds are enforced here and pin the result.
  if (result < min_value) result = min_value;
  if (result > max_value) result = max_value;
  return result;
}

std::string FormatTimeText(double x, TTimeEcho echo, double min_value, double max_value) {
  // NaN fails every comparison, so it needs its own test to end up at the maximum.
  if (x > max_value || x >= 1.0 || std::isnan(x)) x = max_value;
  if (x < min_value) x = min_value;
  // A value below midnight (a negative MinValue lets one through) shows its magnitude.
  const TimeOfDay t = SplitDayFraction(x, NegativeTime::kMagnitude);
  const int hours = t.hours, minutes = t.minutes, seconds = t.seconds, millis = t.milliseconds;
  char buffer[48];
  switch (echo) {
    case vtHourMin:
      std::snprintf(buffer, sizeof buffer, "%2.2d:%2.2d", hours, minutes);
      break;
    case vtHourMinSec:
      std::snprintf(buffer, sizeof buffer, "%2.2d:%2.2d:%2.2d", hours, minutes, seconds);
      break;
    case vtHourMinSecMSec:
      std::snprintf(buffer, sizeof buffer, "%2.2d:%2.2d:%2.2d.%3.3d", hours, minutes, seconds, millis);
      break;
    case vtMinSec:
      // Hours are folded into the minutes, so 12:34:56 shows as 754:56; the layout with tenths
      // drops them instead.
      std::snprintf(buffer, sizeof buffer, "%2.2d:%2.2d", hours * 60 + minutes, seconds);
      break;
    case vtMinSecMSec:
      std::snprintf(buffer, sizeof buffer, "%2.2d:%2.2d.%1.1d", minutes, seconds, millis / 100);
      break;
  }
  return buffer;
}

std::int32_t UnitsPerDayFor(TTimeEcho echo) {
  switch (echo) {
    case vtHourMin:
      return 1440;
    case vtHourMinSec:
    case vtMinSec:
      return 86400;
    case vtHourMinSecMSec:
    case vtMinSecMSec:
      return 86400000;
  }
  return 86400;
}

double ClampToRange(double x, double min_value, double max_value) {
  // Equal bounds, such as the editor's initial 0 and 0, mean that no range is set.
  if (min_value == max_value) return x;
  if (x < min_value) return min_value;
  if (x > max_value) return max_value;
  return x;
}

}  // namespace orvanth
