#include "settings/option_text.h"

#include <charconv>

namespace orvanth {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<long long> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

StoredNumber NumberInRange(std::string_view text, long long low, long long high, bool zero) {
  if (Trimmed(text).empty()) return {};
  const std::optional<long long> value = WholeNumber(text);
  if (value && ((zero && *value == 0) || (*value >= low && *value <= high))) {
    return {static_cast<unsigned>(*value), false};
  }
  return {std::nullopt, true};
}

}  // namespace orvanth
