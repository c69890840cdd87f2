// The text of an option set by hand in the settings file, as the options'
// readers take it: spaces and tabs around it do not count.
#pragma once

#include <optional>
#include <string_view>

namespace orvanth {

// `text` without the spaces and tabs around it.
std::string_view Trimmed(std::string_view text);
// A whole decimal number and nothing else, spaces and tabs around it allowed.
std::optional<long long> WholeNumber(std::string_view text);

// A number set by hand: none when `text` is empty (the reader keeps its
// default), the number when whole and from `low` to `high` (or 0, where `zero`
// is allowed), else refused, for the reader to tell.
struct StoredNumber {
  std::optional<unsigned> value;
  bool refused = false;
};
StoredNumber NumberInRange(std::string_view text, long long low, long long high, bool zero = false);

}  // namespace orvanth
