// Feeds arbitrary texts to the spin editor's number and time readers in every
// layout: the result must always be a time inside the range or one whole day,
// and writing it must give a text that reads back inside the range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RXSpin/spin_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvanth;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LeadingNumber n = ReadLeadingNumber(text);
  if (n.stop < 0 || static_cast<std::size_t>(n.stop) > size + 2) std::abort();
  for (TTimeEcho echo : {vtHourMin, vtHourMinSec, vtHourMinSecMSec, vtMinSec, vtMinSecMSec}) {
    for (double max : {1.0, kLastMillisecondOfDay, 0.5}) {
      const double v = ParseTimeText(text, echo, 0.0, max);
      if (!(v == 1.0 || (v >= 0.0 && v <= max))) std::abort();
      const double again = ParseTimeText(FormatTimeText(v, echo, 0.0, max), echo, 0.0, max);
      if (!(again >= 0.0 && again <= max)) std::abort();
    }
  }
  return 0;
}
