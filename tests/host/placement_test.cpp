// Where a window that is on no monitor is moved to be seen.
#include <gtest/gtest.h>

#include "ui/placement.h"

namespace {

TEST(Placement, AWindowMovesIntoTheWorkAreaAsLittleAsItTakes) {
  // A work area beside a taskbar on the left, as on a second monitor right of the first.
  const ui::Rect work{1960, 0, 1880, 1040};
  struct Case {
    ui::Rect window;
    ui::Rect want;
  };
  for (const Case& c : {
           Case{{100, 70, 347, 380}, {1960, 70, 347, 380}},      // left of it
           Case{{5000, 70, 347, 380}, {3493, 70, 347, 380}},     // right of it
           Case{{2500, -900, 347, 380}, {2500, 0, 347, 380}},    // above
           Case{{2500, 4000, 347, 380}, {2500, 660, 347, 380}},  // below
           Case{{-32000, -32000, 347, 380}, {1960, 0, 347, 380}},
           Case{{2000, 100, 347, 380}, {2000, 100, 347, 380}},  // inside already
           Case{{3493, 660, 347, 380}, {3493, 660, 347, 380}},  // at the far corner
           // Larger than the work area: the top-left corner, with the caption, stays inside.
           Case{{9000, 9000, 2000, 1200}, {1960, 0, 2000, 1200}},
       }) {
    EXPECT_EQ(ui::MoveIntoWorkArea(c.window, work), c.want) << c.window.Left << ',' << c.window.Top;
  }
}

}  // namespace
