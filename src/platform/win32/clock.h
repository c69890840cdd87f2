#pragma once

#include <windows.h>

#include <optional>

#include "platform/moment.h"

namespace orvanth {

// The computer's local wall clock (GetLocalTime), milliseconds included.
class LocalClock : public Clock {
 public:
  Moment Now() override;
  Moment Today() override;
};

namespace win32 {

// A FILETIME (100 ns since 1601, UTC) in seconds since 1970, to the
// millisecond, for the metrics; none for a moment before 1970.
std::optional<double> UnixSeconds(const FILETIME& time);

}  // namespace win32

}  // namespace orvanth
