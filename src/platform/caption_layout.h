// Making room for captions: the font in use can be wider than the one a layout
// was drawn for, so a caption sized to its text may reach into the control on
// its right. Pure arithmetic on rectangles in the form's client pixels.
#pragma once

#include <span>

namespace orvanth {

struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

struct LaidOutControl {
  Box box;
  bool caption = false;  // sized to its own text
};

// Each caption, in order, pushes every control that starts on its row to the
// right of its left edge but less than `gap` after its right edge, so that the
// control starts `gap` after the caption; a control pushed by an earlier caption
// is seen where it now is. Returns the client width that holds every control
// with `margin` to spare on the right.
int MakeRoomForCaptions(std::span<LaidOutControl> controls, int gap, int margin);

}  // namespace orvanth
