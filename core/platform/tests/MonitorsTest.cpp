// The monitors and the desktop rectangle.

#include "WindowFixture.h"

#include "core/platform/Monitors.h"

namespace {

// One row of the table below: the monitors in the order they are passed on, and the desktop
// rectangle expected from them. The name only labels a failure.
struct DesktopCase {
  const char *strName;
  std::vector<CMonitorInfo> ami;
  Box2l boxDesktop;
};

// A work area equal to the monitor's box means no task bar. Otherwise the edge that differs tells
// its side: {0, 0, 1920, 1040} on a monitor 1080 high leaves 40 rows for a bar at the bottom.
CMonitorInfo Monitor(BOOL bPrimary, const Box2l &boxMonitor, const Box2l &boxWork) {
  CMonitorInfo mi;
  mi.mi_bPrimary = bPrimary;
  mi.mi_boxMonitor = boxMonitor;
  mi.mi_boxWorkArea = boxWork;
  return mi;
}

// Stands before the table, whose entries copy it as they are initialized.
const Box2l boxPrimary = {0, 0, 1920, 1080};

// The primary monitor's centre is 960, 540.
const DesktopCase desktopCases[] = {
    {"one monitor without a task bar", {Monitor(TRUE, boxPrimary, boxPrimary)}, boxPrimary},
    {"task bar at the bottom", {Monitor(TRUE, boxPrimary, {0, 0, 1920, 1040})}, {0, 0, 1920, 1040}},
    {"task bar at the top", {Monitor(TRUE, boxPrimary, {0, 40, 1920, 1080})}, {0, 40, 1920, 1080}},
    {"task bar on the left", {Monitor(TRUE, boxPrimary, {60, 0, 1920, 1080})}, {60, 0, 1920, 1080}},
    {"second monitor to the right",
     {Monitor(TRUE, boxPrimary, boxPrimary), Monitor(FALSE, {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024})},
     {0, 0, 3200, 1080}},
    {"second monitor with its task bar at the bottom",
     {Monitor(TRUE, boxPrimary, boxPrimary), Monitor(FALSE, {1920, 0, 3200, 1024}, {1920, 0, 3200, 984})},
     {0, 0, 3200, 984}},
    // A task bar on the inner edge of a monitor right of the centre ends the desktop at that monitor.
    {"second monitor with its task bar on its left",
     {Monitor(TRUE, boxPrimary, boxPrimary), Monitor(FALSE, {1920, 0, 3840, 1080}, {1960, 0, 3840, 1080})},
     boxPrimary},
    {"second monitor on the left with its task bar on its right",
     {Monitor(FALSE, {-1280, 0, 0, 1024}, {-1280, 0, -40, 1024}), Monitor(TRUE, boxPrimary, boxPrimary)},
     boxPrimary},
    {"no monitors", {}, {0, 0, 640, 480}},
    {"no primary monitor", {Monitor(FALSE, boxPrimary, boxPrimary)}, {0, 0, 640, 480}},
};

} // namespace

// Passes each list in directly, so no backend is needed. With the second monitor's bar at the
// bottom, the bounding box {0, 0, 3200, 1080} shrinks to a bottom of 984, while the same monitor
// without a bar leaves 1080, although it is only 1024 high itself. Without a primary monitor the
// result is 640 by 480.
TEST(DesktopRect, TaskBarsNarrowTheBoundingBox) {
  for (const DesktopCase &c : desktopCases) {
    SCOPED_TRACE(c.strName);
    CStaticStackArray<CMonitorInfo> ami;
    for (const CMonitorInfo &mi : c.ami)
      ami.Push(mi);
    EXPECT_EQ(sysGetDesktopRect(ami), c.boxDesktop);
  }
}

class MonitorsTest : public WindowFixture {};

TEST_F(MonitorsTest, MonitorsComeFromTheBackend) {
  CStaticStackArray<CMonitorInfo> ami;
  sysEnumMonitors(ami);
  ASSERT_EQ(ami.Count(), 1);
  EXPECT_TRUE(ami[0].mi_bPrimary);
  const Box2l boxScreen = {0, 0, COffscreenBackend::SCREEN_WIDTH, COffscreenBackend::SCREEN_HEIGHT};
  EXPECT_EQ(ami[0].mi_boxMonitor, boxScreen);
  // Holds only if the backend's monitor reports no task bar, which would narrow the rectangle.
  EXPECT_EQ(sysGetDesktopRect(ami), boxScreen);

  // Puts the primary monitor second and the other at negative coordinates, so the checks below
  // also show that order and sign survive.
  CStaticStackArray<CMonitorInfo> amiNew;
  amiNew.Push(Monitor(FALSE, {-1024, 0, 0, 768}, {-1024, 0, 0, 768}));
  amiNew.Push(Monitor(TRUE, boxPrimary, {0, 0, 1920, 1050}));
  wf_pob->InjectDisplayChange(amiNew);
  CStaticStackArray<CMonitorInfo> amiRead;
  sysEnumMonitors(amiRead);
  ASSERT_EQ(amiRead.Count(), 2);
  EXPECT_EQ(amiRead[0].mi_boxMonitor, (Box2l{-1024, 0, 0, 768}));
  EXPECT_EQ(amiRead[1].mi_boxWorkArea, (Box2l{0, 0, 1920, 1050}));
}
