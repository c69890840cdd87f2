// What may hold the studio's launch back for a while.
#pragma once

#include <cstdint>

namespace orvanth {

// Something that holds the studio's launch back for a while (a crash loop's
// back-off, an installer at work): asked at each tick that finds no window,
// before the launch, in the keeper's order.
class LaunchHold {
 public:
  virtual ~LaunchHold() = default;
  // True while the launch must wait; `steady_ms` is on the count that stands
  // still while the PC sleeps.
  virtual bool Holds(std::uint64_t steady_ms) = 0;
};

}  // namespace orvanth
