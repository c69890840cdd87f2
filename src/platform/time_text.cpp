/*
 * Writes a fraction of a day as clock text and reads such text back, both under a TimeFormat.
 * Writing splits the value into clock fields and joins them with the separators and the marker.
 * Reading moves a Scanner once from left to right, taking each element in its fixed order, and
 * checks the ranges only when the whole text has been used up. Whatever does not fit ends in
 * Invalid.
 */
#include "platform/time_text.h"

#include <cstdint>
#include <optional>

#include "platform/exceptions.h"
#include "platform/time_of_day.h"

namespace orvanth {
namespace {

std::string Digits(int n, bool two) {
  std::string s = std::to_string(n);
  if (two && s.size() < 2) s.insert(0, "0");
  return s;
}

// One code point from UTF-8 at `pos`, advancing it; a broken byte reads as itself.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  const int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is also taken one byte at a time, so the loop below
  // never reads past the view.
  if (len == 1 || pos + len > s.size()) {
    ++pos;
    return b0;
  }
  // The mask keeps the payload bits of the lead byte: for three bytes 0xFF >> 4 is 0x0F, so EC 98
  // A4 gives 0xC, then 0x318, then U+C624.
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (int i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += len;
  return cp;
}

// Upper case to lower case for the scripts that AM/PM texts are written in
// (Latin, Greek, Cyrillic); other characters compare as they are.
char32_t Fold(char32_t c) {
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) ||
      (c >= 0x410 && c <= 0x42F))
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

class Scanner {
 public:
  Scanner(std::string_view text) : text_(text) {}

  void SkipSpaces() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Consumes `word` when the text continues with it, without regard to case.
  bool MatchFolded(std::string_view word) {
    // An empty word would match anywhere, and every text would then carry a marker.
    if (word.empty()) return false;
    // The comparison runs on a copy of the position, so a failed word leaves the scanner in place
    // for the next candidate.
    size_t p = pos_, q = 0;
    while (q < word.size()) {
      if (p >= text_.size()) return false;
      if (Fold(NextCodePoint(text_, p)) != Fold(NextCodePoint(word, q))) return false;
    }
    pos_ = p;
    return true;
  }
  bool Match(std::string_view exact) {
    if (exact.empty() || text_.substr(pos_, exact.size()) != exact) return false;
    pos_ += exact.size();
    return true;
  }
  // One or more decimal digits; large numbers saturate, as no field takes them.
  std::optional<std::int64_t> Number() {
    const size_t start = pos_;
    std::int64_t value = 0;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      // Growth stops once the value reaches seven digits, at most 9999999, but the remaining
      // digits are still consumed.
      if (value < 1000000) value = value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

enum class Marker { kNone, kAm, kPm };

Marker ScanMarker(Scanner& s, const TimeFormat& f) {
  if (s.MatchFolded(f.am) || s.MatchFolded("AM")) return Marker::kAm;
  if (s.MatchFolded(f.pm) || s.MatchFolded("PM")) return Marker::kPm;
  return Marker::kNone;
}

[[noreturn]] void Invalid(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid time");
}

}  // namespace

std::string TimeToText(double value, const TimeFormat& format) {
  const TimeOfDay t = SplitDayFraction(value, NegativeTime::kWrapsBack);
  const int hours = t.hours;

  int shown_hours = hours;
  std::string marker;
  if (!format.clock_24h) {
    marker = hours < 12 ? format.am : format.pm;
    // Hours 0 and 12 both show as 12, and 18 shows as 6.
    shown_hours = hours % 12 == 0 ? 12 : hours % 12;
  }
  std::string text;
  if (!format.clock_24h && format.marker_first) text += marker + " ";
  text += Digits(shown_hours, format.hours_leading_zero);
  text += format.time_separator + Digits(t.minutes, true);
  text += format.time_separator + Digits(t.seconds, true);
  if (!format.clock_24h && !format.marker_first) text += " " + marker;
  return text;
}

double TextToTime(std::string_view text, const TimeFormat& format) {
  Scanner s(text);
  s.SkipSpaces();
  Marker marker = ScanMarker(s, format);
  const bool marker_in_front = marker != Marker::kNone;

  s.SkipSpaces();
  const auto hours = s.Number();
  if (!hours) Invalid(text);
  std::int64_t minutes = 0, seconds = 0, milliseconds = 0;
  // A separator, then the number that it requires.
  auto field_after = [&](std::string_view separator, std::int64_t& field) {
    // A missing separator just ends the optional fields; a separator without a number after it, as
    // in "6:", is an error.
    if (!s.Match(separator)) return false;
    s.SkipSpaces();
    const auto n = s.Number();
    if (!n) Invalid(text);
    field = *n;
    s.SkipSpaces();
    return true;
  };
  s.SkipSpaces();
  if (field_after(format.time_separator, minutes) && field_after(format.time_separator, seconds)) {
    field_after(format.decimal_separator, milliseconds);
  }
  // After a marker in front no second one is scanned, so "AM 6 PM" fails at the end check.
  if (!marker_in_front) {
    s.SkipSpaces();
    marker = ScanMarker(s, format);
  }
  s.SkipSpaces();
  if (!s.AtEnd()) Invalid(text);

  std::int64_t h = *hours;
  if (marker != Marker::kNone) {
    // The marker's range applies to the hour as typed, before conversion: 12 AM becomes 0, 12 PM
    // becomes 12 and 6 PM becomes 18.
    if (h < 1 || h > 12) Invalid(text);
    if (h == 12) h = 0;
    if (marker == Marker::kPm) h += 12;
  }
  if (h > 23 || minutes > 59 || seconds > 59 || milliseconds > 999) Invalid(text);
  // Every field is in its clock range by now.
  return TimeOfDay{static_cast<int>(h), static_cast<int>(minutes), static_cast<int>(seconds),
                   static_cast<int>(milliseconds)}
      .DayFraction();
}

}  // namespace orvanth
