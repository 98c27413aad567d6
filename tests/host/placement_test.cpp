// Where a window that is on no monitor is moved to be seen, and where the level display stands.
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

// A window shown where its caption cannot be taken (above the screen, under the taskbar, off
// a side) moves until it can, as little as it takes and onto the monitor nearest for that.
TEST(Placement, ACaptionOutOfReachMovesUntilItCanBeGrabbed) {
  // The primary work area above a taskbar, and a monitor to its right that reaches higher.
  const ui::Rect areas[] = {{0, 0, 1920, 1040}, {1920, -200, 1280, 1024}};
  // The draggable part of the caption of a 347 x 380 window: after the icon, before the buttons.
  const ui::Rect caption{30, 3, 200, 23};
  struct Case {
    const char* what;
    ui::Rect window;
    ui::Rect want;
  };
  const Case cases[] = {
      {"inside", {100, 70, 347, 380}, {100, 70, 347, 380}},
      {"the caption a little above the top", {100, -10, 347, 380}, {100, -3, 347, 380}},
      {"only the bottom part on the screen", {100, -300, 347, 380}, {100, -3, 347, 380}},
      {"the caption under the taskbar", {100, 1030, 347, 380}, {100, 1014, 347, 380}},
      {"the caption off the left side", {-300, 100, 347, 380}, {-166, 100, 347, 380}},
      {"enough of the caption on the left", {-150, 100, 347, 380}, {-150, 100, 347, 380}},
      {"across both monitors, enough on the first", {1800, 100, 347, 380}, {1800, 100, 347, 380}},
      {"across both monitors, enough on the second", {1880, 100, 347, 380}, {1880, 100, 347, 380}},
      {"above the first, on the higher second", {2000, -100, 347, 380}, {2000, -100, 347, 380}},
      {"above the first, far from the second", {1000, -100, 347, 380}, {1000, -3, 347, 380}},
      {"off both: the smaller move wins", {5000, 5000, 347, 380}, {3106, 798, 347, 380}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ui::KeepCaptionReachable(c.window, caption, 64, areas), c.want);
  }
}

TEST(Placement, ANarrowCaptionMustBeWhollyInReach) {
  const ui::Rect areas[] = {{0, 0, 1024, 768}};
  const ui::Rect narrow{30, 3, 40, 23};
  EXPECT_EQ(ui::KeepCaptionReachable({-20, 100, 120, 90}, narrow, 64, areas),
            (ui::Rect{-20, 100, 120, 90}));
  EXPECT_EQ(ui::KeepCaptionReachable({-50, 100, 120, 90}, narrow, 64, areas),
            (ui::Rect{-30, 100, 120, 90}));
}

TEST(Placement, NothingToGrabOrNowhereToGoLeavesTheWindow) {
  const ui::Rect window{-5000, -5000, 347, 380};
  const ui::Rect areas[] = {{0, 0, 1024, 768}};
  EXPECT_EQ(ui::KeepCaptionReachable(window, {30, 3, 0, 23}, 64, areas), window);
  EXPECT_EQ(ui::KeepCaptionReachable(window, {30, 3, 200, 0}, 64, areas), window);
  EXPECT_EQ(ui::KeepCaptionReachable(window, {30, 3, 200, 23}, 64, {}), window);
}

TEST(Placement, TheTaskbarIsWhereTheWorkAreaLeavesTheMostRoom) {
  const ui::Rect monitor{1920, 0, 1920, 1080};
  struct Case {
    ui::Rect work;
    ui::TaskbarEdge want;
  };
  for (const Case& c : {
           Case{{1920, 0, 1920, 1040}, ui::TaskbarEdge::Bottom},
           Case{{1920, 40, 1920, 1040}, ui::TaskbarEdge::Top},
           Case{{1982, 0, 1858, 1080}, ui::TaskbarEdge::Left},
           Case{{1920, 0, 1858, 1080}, ui::TaskbarEdge::Right},
           Case{{1920, 0, 1920, 1080}, ui::TaskbarEdge::Bottom},  // hides itself
           // Another bar beside the taskbar: the wider inset wins.
           Case{{1940, 0, 1900, 1000}, ui::TaskbarEdge::Bottom},
           // A work area larger than its monitor (bad figures) leaves no room anywhere.
           Case{{1800, -50, 2200, 1200}, ui::TaskbarEdge::Bottom},
       }) {
    EXPECT_EQ(ui::TaskbarEdgeOf(monitor, c.work), c.want) << c.work.Left << ',' << c.work.Top;
  }
}

TEST(Placement, TheLevelDisplayStandsWhereItIsAskedFor) {
  using ui::OsdPlace;
  using ui::TaskbarEdge;
  const ui::Rect work{1920, 0, 1920, 1040};  // a second monitor, taskbar below
  struct Case {
    ui::Rect work;
    TaskbarEdge taskbar;
    int width, height, margin;
    OsdPlace place;
    ui::Rect want;
  };
  for (const Case& c : {
           Case{work,
                TaskbarEdge::Bottom,
                300,
                84,
                48,
                OsdPlace::BottomCentre,
                {2730, 908, 300, 84}},
           Case{work, TaskbarEdge::Bottom, 300, 84, 48, OsdPlace::TopCentre, {2730, 48, 300, 84}},
           Case{work, TaskbarEdge::Bottom, 300, 84, 48, OsdPlace::BesideTray, {3492, 908, 300, 84}},
           Case{{0, 40, 1920, 1040},
                TaskbarEdge::Top,
                300,
                84,
                48,
                OsdPlace::BesideTray,
                {1572, 88, 300, 84}},
           Case{{62, 0, 1858, 1080},
                TaskbarEdge::Left,
                300,
                84,
                48,
                OsdPlace::BesideTray,
                {110, 948, 300, 84}},
           Case{{0, 0, 1858, 1080},
                TaskbarEdge::Right,
                300,
                84,
                48,
                OsdPlace::BesideTray,
                {1510, 948, 300, 84}},
           // At 192 DPI the sizes double; the centre stays the centre.
           Case{{0, 0, 3840, 2080},
                TaskbarEdge::Bottom,
                600,
                168,
                96,
                OsdPlace::BottomCentre,
                {1620, 1816, 600, 168}},
           // A work area left of and above the primary monitor's origin.
           Case{{-1280, -1024, 1280, 984},
                TaskbarEdge::Bottom,
                300,
                84,
                48,
                OsdPlace::BottomCentre,
                {-790, -172, 300, 84}},
           // Smaller than the display and its margin: inside, its top-left corner first.
           Case{{0, 0, 320, 100},
                TaskbarEdge::Bottom,
                300,
                84,
                48,
                OsdPlace::BottomCentre,
                {10, 0, 300, 84}},
           Case{{0, 0, 200, 60},
                TaskbarEdge::Bottom,
                300,
                84,
                48,
                OsdPlace::BesideTray,
                {0, 0, 300, 84}},
           // Nonsense sizes are taken as nothing.
           Case{work, TaskbarEdge::Bottom, -5, -5, -1, OsdPlace::TopCentre, {2880, 0, 0, 0}},
       }) {
    EXPECT_EQ(ui::PlaceOsd(c.work, c.taskbar, c.width, c.height, c.margin, c.place), c.want)
        << c.work.Left << ',' << c.work.Top << " place " << static_cast<int>(c.place);
  }
}

}  // namespace
