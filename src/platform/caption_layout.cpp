/*
 * Shifts the boxes in place, caption by caption, and only then measures the width, so every push
 * counts in it.
 */
#include "platform/caption_layout.h"

#include <algorithm>

namespace orvanth {

int MakeRoomForCaptions(std::span<LaidOutControl> controls, int gap, int margin) {
  for (const LaidOutControl& caption : controls) {
    if (!caption.caption) continue;
    const Box& c = caption.box;
    for (LaidOutControl& other : controls) {
      if (&other == &caption) continue;
      Box& o = other.box;
      const bool same_row = o.top < c.bottom && c.top < o.bottom;
      if (!same_row || o.left <= c.left || o.left >= c.right + gap) continue;
      // Caption right edge 120, gap 6, control at 36..365: the shift is 90 and gives 126..455,
      // width kept.
      const int shift = c.right + gap - o.left;
      o.left += shift;
      o.right += shift;
    }
  }
  int needed = 0;
  for (const LaidOutControl& control : controls) needed = std::max(needed, control.box.right + margin);
  return needed;
}

}  // namespace orvanth
