/*
 * Checks MakeRoomForCaptions on hand-made boxes: which controls a caption pushes and by how much,
 * how one push leads to the next, and the width returned.
 */
#include "platform/caption_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanth {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in Box's own namespace; a
// failed comparison then shows the four edges.
void PrintTo(const Box& b, std::ostream* os) {
  *os << '{' << b.left << ',' << b.top << ',' << b.right << ',' << b.bottom << '}';
}

namespace {

TEST(MakeRoomForCaptions, PushesWhatACaptionReachesIntoAndReportsTheWidth) {
  constexpr int kGap = 6, kMargin = 4;
  const Box caption{4, 8, 120, 21};  // a caption that grew from 16 to 116 pixels
  const struct {
    const char* name;
    Box other;
    Box expected;
  } cases[] = {
      {"overlapped on its row: starts a gap after the caption, width kept", {36, 4, 365, 25}, {126, 4, 455, 25}},
      {"just inside the gap", {125, 4, 200, 25}, {126, 4, 201, 25}},
      {"exactly a gap away: stays", {126, 4, 200, 25}, {126, 4, 200, 25}},
      {"another row: stays", {36, 30, 200, 51}, {36, 30, 200, 51}},
      {"rows that only touch: stays", {36, 21, 200, 40}, {36, 21, 200, 40}},
      {"starts at the caption's left edge: stays", {4, 4, 200, 25}, {4, 4, 200, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LaidOutControl> controls{{caption, true}, {c.other, false}};
    const int width = MakeRoomForCaptions(controls, kGap, kMargin);
    EXPECT_EQ(controls[0].box, caption) << "a caption never moves itself";
    EXPECT_EQ(controls[1].box, c.expected);
    // The width comes from the boxes after the push: in the first case 455 + 4 = 459, not 365 + 4.
    EXPECT_EQ(width, std::max(caption.right, c.expected.right) + kMargin);
  }
}

TEST(MakeRoomForCaptions, ACaptionPushedByAnotherPushesFromWhereItNowIs) {
  std::vector<LaidOutControl> controls{
      {{0, 0, 50, 10}, true},    // pushes the second caption to 56
      {{40, 0, 80, 10}, true},   // now 56..96: pushes the field to 102
      {{90, 0, 150, 10}, false},
  };
  // The second caption moves by 16 and ends at 96, so the field moves by 102 - 90 = 12 and ends at
  // 162; the margin is 0.
  EXPECT_EQ(MakeRoomForCaptions(controls, 6, 0), 162);
  EXPECT_EQ(controls[1].box, (Box{56, 0, 96, 10}));
  EXPECT_EQ(controls[2].box, (Box{102, 0, 162, 10}));
}

TEST(MakeRoomForCaptions, NoControlsNeedNoWidth) {
  std::vector<LaidOutControl> none;
  // The margin is added per control, so an empty form gives 0 and not 4.
  EXPECT_EQ(MakeRoomForCaptions(none, 6, 4), 0);
}

}  // namespace
}  // namespace orvanth
