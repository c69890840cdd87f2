// Feeds arbitrary texts to the time reader under several locales: it may refuse
// a text, but never crash, and what it accepts must be a time of day that prints
// and reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/time_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const orvanth::TimeFormat formats[] = {
      {},
      {true, false, false, ":", "AM", "PM", "."},
      {true, false, true, ".", "午前", "午後", ","},
      {false, true, false, ":", "", "", "."},
  };
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& format : formats) {
    double value;
    try {
      value = orvanth::TextToTime(text, format);
    } catch (const orvanth::EConvertError&) {
      continue;
    }
    if (!(value >= 0.0 && value < 1.0)) std::abort();
    const double back = orvanth::TextToTime(orvanth::TimeToText(value, format), format);
    // The text holds whole seconds; the milliseconds are dropped.
    if (static_cast<std::int64_t>(back * 86400.0 + 1e-6) != static_cast<std::int64_t>(value * 86400.0 + 1e-6))
      std::abort();
  }
  return 0;
}
