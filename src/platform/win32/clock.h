#pragma once

#include "platform/moment.h"

namespace orvanth {

// The computer's local wall clock (GetLocalTime), milliseconds included.
class LocalClock : public Clock {
 public:
  Moment Now() override;
  Moment Today() override;
};

}  // namespace orvanth
