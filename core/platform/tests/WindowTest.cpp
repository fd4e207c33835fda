// Windows: creation, placement, rectangles, z-order, parents, finding windows, the main window's lifetime and
// the window surface.

#include "WindowFixture.h"

#include "core/base/Exception.h"
#include "core/testing/TempDir.h"

#include <algorithm>
#include <string>

namespace {

// Borders are offsets from the client rectangle to the window rectangle, so left and top are
// negative. For a sizable window with a caption the top is -28: the 24 of the caption and the 4 of
// the sizing border; a fixed-size one has 24 + 1 = 25.
struct StyleCase {
  const char *strName;
  ULONG ulFlags;
  BOOL bChild;
  Box2l boxBorders;
};

// Offscreen frames: a caption is 24 high; a sizing border is 4 wide, a captioned window without one has 1.
const StyleCase styleCases[] = {
    {"application window", SWF_APPWINDOW, FALSE, {-4, -28, 4, 4}},
    {"fixed-size application window", SWF_APPWINDOW | SWF_FIXEDSIZE, FALSE, {-1, -25, 1, 1}},
    {"application window without caption", SWF_APPWINDOW | SWF_NOCAPTION, FALSE, {0, 0, 0, 0}},
    {"pop-up", 0, FALSE, {-4, -28, 4, 4}},
    {"fixed-size pop-up", SWF_FIXEDSIZE, FALSE, {-1, -25, 1, 1}},
    {"child without caption", SWF_NOCAPTION, TRUE, {0, 0, 0, 0}},
    {"child", 0, TRUE, {-4, -28, 4, 4}},
};

// The placement is a plain INDEX because the last row passes the bare number 3. SWP_CLIENT takes
// the rectangle as the client area and adds the borders around it: 100 - 4 = 96, 200 - 28 = 172,
// 504 and 604. SWP_GROW keeps the top-left corner and enlarges the size by both borders: 500 + 8 =
// 508, 600 + 28 + 4 = 632.
struct PlacementCase {
  INDEX iPlacement;
  Box2l boxWindow;
};

// An application window (borders -4, -28, 4, 4) asked for {100, 200, 500, 600}.
const PlacementCase placementCases[] = {
    {SWP_WINDOW, {100, 200, 500, 600}},
    {SWP_CLIENT, {96, 172, 504, 604}},
    {SWP_GROW, {100, 200, 508, 632}},
    // Left where it was created: off screen, but with a real size.
    {3, {-128, -128, -32, -32}},
};

// Adding borders widens the rectangle on each side; shifting moves it right and down by the left
// and top border, here 4 and 28, without changing its size. With both, {6, -8, 114, 224} moves to
// {10, 20, 118, 252}: the window's corner is where the caller asked and the client area has the
// size asked for.
struct SetRectCase {
  BOOL bAddBorders;
  BOOL bShift;
  Box2l boxWindow;
};

// {10, 20, 110, 220} on an application window (borders -4, -28, 4, 4).
const SetRectCase setRectCases[] = {
    {FALSE, FALSE, {10, 20, 110, 220}},
    {TRUE, FALSE, {6, -8, 114, 224}},
    {FALSE, TRUE, {14, 48, 114, 248}},
    {TRUE, TRUE, {10, 20, 118, 252}},
};

// Takes the borders off again: window {100, 200, 508, 632} with borders {-4, -28, 4, 4} gives the
// client area {104, 228, 504, 628}.
Box2l ClientOf(const Box2l &w, const Box2l &b) {
  return {w.x0 - b.x0, w.y0 - b.y0, w.x1 - b.x1, w.y1 - b.y1};
}

// Copies the handles into a std::vector, front window first, so that a test can compare the whole
// z-order in one expectation.
std::vector<HostWindow> TopLevel(const COffscreenBackend &ob) {
  CStaticStackArray<HostWindow> ahw;
  ob.GetTopLevelWindows(ahw);
  return std::vector<HostWindow>(ahw.begin(), ahw.begin() + ahw.Count());
}

} // namespace

class WindowTest : public WindowFixture {};

TEST_F(WindowTest, BorderExtentsFollowTheStyle) {
  CSystemWindow *pswMain = CreateMain();
  for (const StyleCase &c : styleCases) {
    SCOPED_TRACE(c.strName);
    // Only the child rows get a parent. Application windows must have none, or their creation is
    // refused.
    CSystemWindow *psw = Create(c.bChild ? pswMain : nullptr, {10, 20, 210, 170}, c.ulFlags);
    ASSERT_NE(psw, nullptr);
    EXPECT_EQ(psw->sw_boxBorders, c.boxBorders);
    // For a child the rectangle is measured from the parent's client area, so the same numbers
    // hold for windows on the screen and for children.
    EXPECT_EQ(psw->GetRect(), (Box2l{10, 20, 210, 170}));
    EXPECT_EQ(psw->GetClientRect(), ClientOf({10, 20, 210, 170}, c.boxBorders));
    EXPECT_EQ(wf_pob->IsChild(psw->sw_hwHandle), c.bChild);
    sysDestroyWindow(psw);
  }
}

TEST_F(WindowTest, PlacementsPutTheWindowAndReadItBack) {
  for (const PlacementCase &c : placementCases) {
    SCOPED_TRACE(c.iPlacement);
    CSystemWindow *psw = Create(nullptr, {100, 200, 500, 600}, SWF_APPWINDOW, c.iPlacement);
    EXPECT_EQ(psw->GetRect(), c.boxWindow);
    // The window's own rectangle and the host's are checked apart, as either could be out of step
    // with the other.
    EXPECT_EQ(wf_pob->GetWindowBox(psw->sw_hwHandle), c.boxWindow);
    const Box2l boxClient = psw->GetClientRect();
    EXPECT_EQ(boxClient, ClientOf(c.boxWindow, {-4, -28, 4, 4}));
    // Matters most for the off-screen row: its window is 96 by 96, which leaves a client area of
    // 88 by 64 after the borders.
    EXPECT_GT(boxClient.GetWidth(), 0);
    EXPECT_GT(boxClient.GetHeight(), 0);
    sysDestroyWindow(psw);
  }
}

TEST_F(WindowTest, SetRectAddsAndShiftsByTheBorders) {
  for (const SetRectCase &c : setRectCases) {
    SCOPED_TRACE(testing::Message() << c.bAddBorders << c.bShift);
    // Starts from a rectangle that none of the rows expects, so a SetRect that did nothing would
    // fail every row.
    CSystemWindow *psw = Create(nullptr, {0, 0, 50, 50}, SWF_APPWINDOW);
    psw->SetRect({10, 20, 110, 220}, c.bAddBorders, c.bShift);
    EXPECT_EQ(psw->GetRect(), c.boxWindow);
    EXPECT_EQ(wf_pob->GetWindowBox(psw->sw_hwHandle), c.boxWindow);
    EXPECT_EQ(psw->GetClientRect(), ClientOf(c.boxWindow, {-4, -28, 4, 4}));
    CWindowSurface surface;
    ASSERT_TRUE(wf_pob->GetSurface(psw->sw_hwHandle, surface));
    // The surface has to follow the client area on a resize. For the first row that is {14, 48,
    // 106, 216}, so 92 by 168 pixels.
    EXPECT_EQ(surface.ws_iWidth, psw->GetClientRect().GetWidth());
    EXPECT_EQ(surface.ws_iHeight, psw->GetClientRect().GetHeight());
    sysDestroyWindow(psw);
  }
}

// The refusal is a null result, not an exception, and it must leave no record behind: the window
// list still holds the main window alone.
TEST_F(WindowTest, AnApplicationWindowWithAParentIsRefused) {
  CSystemWindow *pswMain = CreateMain();
  EXPECT_EQ(sysCreateWindow(pswMain, "App", {0, 0, 10, 10}, SWF_APPWINDOW, SWP_WINDOW), nullptr);
  EXPECT_EQ(wndLayer().wl_apswWindows.size(), 1u);
}

TEST_F(WindowTest, ShowHideMaximiseAndMinimiseTrackTheFlags) {
  // Without SWF_SHOW a window is created hidden, so the first checks see both the flag and the
  // host's visible state off.
  CSystemWindow *psw = Create(nullptr, {10, 10, 110, 110}, 0);
  EXPECT_FALSE(psw->sw_ulFlags & SWF_SHOW);
  EXPECT_FALSE(wf_pob->GetWindowState(psw->sw_hwHandle) & HWST_VISIBLE);
  psw->Show();
  EXPECT_TRUE(psw->sw_ulFlags & SWF_SHOW);
  EXPECT_TRUE(wf_pob->GetWindowState(psw->sw_hwHandle) & HWST_VISIBLE);
  psw->Hide();
  EXPECT_FALSE(psw->sw_ulFlags & SWF_SHOW);
  EXPECT_FALSE(wf_pob->GetWindowState(psw->sw_hwHandle) & HWST_VISIBLE);

  EXPECT_FALSE(CSystemWindow::IsMaximized(psw));
  psw->Maximize();
  EXPECT_TRUE(psw->sw_ulFlags & SWF_MAXIMIZED);
  EXPECT_TRUE(CSystemWindow::IsMaximized(psw));
  // A window of the screen fills the primary monitor's work area.
  EXPECT_EQ(psw->GetRect(), (Box2l{0, 0, COffscreenBackend::SCREEN_WIDTH, COffscreenBackend::SCREEN_HEIGHT}));

  // Here the state comes from the creation flags, with no later call to minimise the window.
  CSystemWindow *pswMin = Create(nullptr, {10, 10, 110, 110}, SWF_MINIMIZED | SWF_SHOW);
  EXPECT_TRUE(CSystemWindow::IsMinimized(pswMin));
  EXPECT_FALSE(CSystemWindow::IsMinimized(psw));
}

// Both queries are static and take the window as an argument, so callers may ask about a window
// they do not have.
TEST_F(WindowTest, NullWindowIsNeitherMaximisedNorMinimised) {
  EXPECT_FALSE(CSystemWindow::IsMaximized(nullptr));
  EXPECT_FALSE(CSystemWindow::IsMinimized(nullptr));
}

TEST_F(WindowTest, TitleGoesToTheHostAndIsKept) {
  CSystemWindow *psw = Create(nullptr, {10, 10, 110, 110}, 0);
  // The letters outside ASCII show that the text reaches the host and comes back byte for byte.
  psw->SetTitle("Ünïcode title");
  EXPECT_STREQ(psw->GetTitle(), "Ünïcode title");
  EXPECT_STREQ(wf_pob->GetTitle(psw->sw_hwHandle), "Ünïcode title");
}

// The lists read from front to back. Each step starts from the order that the step before it left,
// so the steps cannot be reordered on their own.
TEST_F(WindowTest, ZOrderPutsWindowsAtTheEndsOrBehindAnother) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *psw1 = Create(nullptr, {0, 0, 10, 10}, 0);
  CSystemWindow *psw2 = Create(nullptr, {0, 0, 10, 10}, 0);
  CSystemWindow *psw3 = Create(nullptr, {0, 0, 10, 10}, 0);
  const HostWindow hwM = pswMain->sw_hwHandle, hw1 = psw1->sw_hwHandle, hw2 = psw2->sw_hwHandle,
                   hw3 = psw3->sw_hwHandle;
  // New windows open in front.
  EXPECT_EQ(TopLevel(*wf_pob), (std::vector<HostWindow>{hw3, hw2, hw1, hwM}));
  psw1->SetZOrder(SWZ_TOP);
  EXPECT_EQ(TopLevel(*wf_pob), (std::vector<HostWindow>{hw1, hw3, hw2, hwM}));
  psw1->SetZOrder(SWZ_BOTTOM);
  EXPECT_EQ(TopLevel(*wf_pob), (std::vector<HostWindow>{hw3, hw2, hwM, hw1}));
  // Given a window instead of SWZ_TOP or SWZ_BOTTOM, SetZOrder puts this one directly behind it:
  // hw1 leaves the back and lands between hw3 and hw2.
  psw1->SetZOrder(psw3);
  EXPECT_EQ(TopLevel(*wf_pob), (std::vector<HostWindow>{hw3, hw1, hw2, hwM}));
}

TEST_F(WindowTest, ChildWindowsAreEnumeratedAndReparented) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswOther = Create(nullptr, {0, 0, 200, 200}, SWF_NOCAPTION);
  CSystemWindow *pswChild1 = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION);
  CSystemWindow *pswChild2 = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION);
  CSystemWindow *pswGrandchild = Create(pswChild1, {0, 0, 10, 10}, SWF_NOCAPTION);
  Create(nullptr, {0, 0, 10, 10}, 0); // owned by the main window, not its child

  CStaticStackArray<CSystemWindow *> apsw;
  sysEnumChildWindows(pswMain, apsw);
  // Only direct children count, so the grandchild is missing from the list. The newest child comes
  // first, as new windows open in front.
  ASSERT_EQ(apsw.Count(), 2);
  EXPECT_EQ(apsw[0], pswChild2);
  EXPECT_EQ(apsw[1], pswChild1);

  // Reparenting has to change the window's own parent pointer and the host's tree together; the
  // enumerations below and the grandchild's top-level window check the result.
  pswChild1->SetParent(pswOther);
  EXPECT_EQ(pswChild1->sw_pswParent, pswOther);
  CStaticStackArray<CSystemWindow *> apswMain, apswOther;
  sysEnumChildWindows(pswMain, apswMain);
  sysEnumChildWindows(pswOther, apswOther);
  ASSERT_EQ(apswMain.Count(), 1);
  EXPECT_EQ(apswMain[0], pswChild2);
  ASSERT_EQ(apswOther.Count(), 1);
  EXPECT_EQ(apswOther[0], pswChild1);
  // The grandchild moved with its parent.
  EXPECT_EQ(wf_pob->GetTopLevelOf(pswGrandchild->sw_hwHandle), pswOther->sw_hwHandle);
}

TEST_F(WindowTest, WindowsAreFoundByHandleAndByPointInTheirClientArea) {
  CSystemWindow *pswMain = CreateMain();
  // Client area of the child on the screen: 104 + 10, 128 + 10 to 104 + 60, 128 + 60.
  CSystemWindow *pswChild = Create(pswMain, {10, 10, 60, 60}, SWF_NOCAPTION | SWF_SHOW);
  CSystemWindow *pswHidden = Create(pswMain, {100, 100, 200, 200}, SWF_NOCAPTION);

  EXPECT_EQ(sysFindWindow(pswChild->sw_hwHandle), pswChild);
  // Zero and a handle that no window has both give null.
  EXPECT_EQ(sysFindWindow(0), nullptr);
  EXPECT_EQ(sysFindWindow(9999), nullptr);

  // Points are in screen coordinates. The main window's client area begins at 104, 128, and right
  // and bottom edges are exclusive: the child covers x from 114 to 163, so 164 already belongs to
  // the main window.
  struct PointCase {
    Vector2l v;
    CSystemWindow *psw;
  };
  const PointCase pointCases[] = {
      {{300, 300}, pswMain},  {{102, 110}, nullptr},  // the main window's caption
      {{120, 150}, pswChild}, {{114, 138}, pswChild}, // the client area's first pixel
      {{164, 150}, pswMain},                          // just right of it
      {{250, 250}, pswMain},                          // under the hidden child
      {{50, 50}, nullptr},
  };
  for (const PointCase &c : pointCases) {
    SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y);
    EXPECT_EQ(sysWindowFromPoint(c.v), c.psw);
  }
  (void)pswHidden;
}

// Destroying the main window leaves it in place; only stopping the window system takes it down.
// Code that still uses the main window after the destroy call depends on this.
TEST_F(WindowTest, MainWindowLivesUntilTheWindowSystemStops) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswChild = Create(pswMain, {0, 0, 50, 50}, SWF_NOCAPTION);
  const HostWindow hwMain = pswMain->sw_hwHandle;
  const HostWindow hwChild = pswChild->sw_hwHandle;
  sysDestroyWindow(pswMain);
  EXPECT_EQ(sysGetMainWindow(), pswMain);
  EXPECT_TRUE(wf_pob->IsHostWindow(hwMain));

  sysStopWindowSystem();
  EXPECT_EQ(sysGetMainWindow(), nullptr);
  EXPECT_FALSE(wf_pob->IsHostWindow(hwMain));
  // The host children went with it; their records stay until destroyed.
  EXPECT_FALSE(wf_pob->IsHostWindow(hwChild));
  // The lookup goes by the handle stored in the record, so it finds the child although the host
  // window of that handle is gone.
  EXPECT_EQ(sysFindWindow(hwChild), pswChild);
}

TEST_F(WindowTest, CaptureTakesTheMouseMessages) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswPopup = Create(nullptr, {600, 600, 700, 700}, SWF_NOCAPTION | SWF_SHOW);
  // The checks compare the full list of recorded event types, so events from opening the windows
  // must be out of the way first.
  Settle();
  pswPopup->SetCapture();
  EXPECT_EQ(wf_pob->GetCapture(), pswPopup->sw_hwHandle);
  // The button press is aimed at the main window, yet the capturing pop-up must be the one that
  // receives it.
  wf_pob->InjectMouseButton(pswMain->sw_hwHandle, {10, 10}, HMB_LEFT, TRUE);
  sysProcessMessages();
  EXPECT_EQ(TypesOf(pswPopup), (std::vector<SystemWindowEventType>{SWE_MOUSE}));
  EXPECT_TRUE(TypesOf(pswMain).empty());

  sysReleaseCapture();
  EXPECT_EQ(wf_pob->GetCapture(), 0u);
  wf_aEvents.clear();
  // The same target without a capture: the button's release now reaches the main window.
  wf_pob->InjectMouseButton(pswMain->sw_hwHandle, {10, 10}, HMB_LEFT, FALSE);
  sysProcessMessages();
  EXPECT_EQ(TypesOf(pswMain), (std::vector<SystemWindowEventType>{SWE_MOUSE}));
}

TEST_F(WindowTest, PixelsWrittenToTheSurfaceReadBack) {
  CSystemWindow *psw = Create(nullptr, {0, 0, 40, 30}, SWF_NOCAPTION | SWF_SHOW);
  CWindowSurface *psur = psw->GetDC();
  ASSERT_NE(psur, nullptr);
  ASSERT_EQ(psur->ws_iWidth, 40);
  ASSERT_EQ(psur->ws_iHeight, 30);
  // Four bytes for each of the 40 pixels, with no padding at the end of a row.
  EXPECT_EQ(psur->ws_iPitch, 160);
  // Each pixel stores its own position, x in the lowest byte and y in the next, so a swapped axis
  // or a wrong pitch shows up. Both sizes are below 256, so the two never overlap.
  for (INDEX y = 0; y < 30; y++) {
    for (INDEX x = 0; x < 40; x++)
      psur->Row(y)[x] = 0xFF000000 | ULONG(y << 8) | ULONG(x);
  }
  const INDEX ctPresents = wf_pob->GetPresentCount(psw->sw_hwHandle);
  // Releasing the surface is what presents it, exactly once.
  psw->ReleaseDC();
  EXPECT_EQ(wf_pob->GetPresentCount(psw->sw_hwHandle), ctPresents + 1);

  CWindowSurface surface;
  ASSERT_TRUE(wf_pob->GetSurface(psw->sw_hwHandle, surface));
  EXPECT_EQ(surface.Row(0)[0], 0xFF000000u);
  // Row 29 is 0x1D and column 39 is 0x27.
  EXPECT_EQ(surface.Row(29)[39], 0xFF001D27u);
  // The byte order in memory is blue, green, red, alpha.
  const UBYTE *pub = surface.ws_pubPixels + 2 * surface.ws_iPitch + 3 * 4;
  // This is the pixel at x = 3, y = 2, so blue holds 3 and green holds 2.
  EXPECT_EQ(pub[0], 3);
  EXPECT_EQ(pub[1], 2);
  EXPECT_EQ(pub[2], 0);
  EXPECT_EQ(pub[3], 0xFF);
}

TEST_F(WindowTest, SurfaceSavesAsTopDownTGA) {
  CTempDir td;
  CSystemWindow *psw = Create(nullptr, {0, 0, 3, 2}, SWF_NOCAPTION);
  CWindowSurface *psur = psw->GetDC();
  ASSERT_NE(psur, nullptr);
  psur->Row(0)[0] = 0x80112233;
  psur->Row(1)[2] = 0xFFAABBCC;
  sysSaveSurfaceTGA(*psur, td.File("shot.tga").c_str());
  psw->ReleaseDC();

  const std::string strBytes = td.Read("shot.tga");
  ASSERT_EQ(strBytes.size(), 18u + 3 * 2 * 4);
  // The TGA header: type 2 is uncompressed true colour, then come width 3 and height 2 as
  // little-endian words and 32 bits per pixel. The 0x28 joins 8 alpha bits with the flag 0x20 for
  // a top-left origin; without that flag readers would show the picture upside down.
  const std::string strHeader = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0x28};
  EXPECT_EQ(strBytes.substr(0, 18), strHeader);
  EXPECT_EQ(strBytes.substr(18, 4), std::string("\x33\x22\x11\x80", 4));
  // The last pixel of the file: row 1 of 3 pixels plus column 2 is index 5.
  EXPECT_EQ(strBytes.substr(18 + 5 * 4, 4), std::string("\xCC\xBB\xAA\xFF", 4));
}

// The folder is not created on the way; the caller gets a file exception.
TEST_F(WindowTest, SavingToAMissingFolderThrows) {
  CTempDir td;
  CWindowSurface surface;
  EXPECT_THROW(sysSaveSurfaceTGA(surface, td.File("missing/shot.tga").c_str()), CFileException);
}

TEST_F(WindowTest, ComposedWindowShowsItsVisibleChildren) {
  CSystemWindow *pswMain = CreateMain();
  CSystemWindow *pswChild = Create(pswMain, {10, 10, 30, 30}, SWF_NOCAPTION | SWF_SHOW);
  CSystemWindow *pswHidden = Create(pswMain, {40, 40, 60, 60}, SWF_NOCAPTION);
  // A child reaching past the main window's client area is cut there.
  CSystemWindow *pswEdge = Create(pswMain, {380, 260, 420, 300}, SWF_NOCAPTION | SWF_SHOW);
  auto fill = [](CSystemWindow *psw, ULONG ulColour) {
    CWindowSurface *psur = psw->GetDC();
    for (INDEX y = 0; y < psur->ws_iHeight; y++)
      std::fill_n(psur->Row(y), psur->ws_iWidth, ulColour);
    psw->ReleaseDC();
  };
  fill(pswMain, 0xFF0000AA);
  fill(pswChild, 0xFF00BB00);
  // The hidden child is painted too, so its absence from the result is due to its visibility and
  // not to missing contents.
  fill(pswHidden, 0xFFCC0000);
  fill(pswEdge, 0xFFDDDDDD);

  const Box2l boxClient = pswMain->GetClientRect();
  std::vector<ULONG> aulPixels(size_t(boxClient.GetWidth()) * boxClient.GetHeight(), 0);
  // A view on the vector's memory, so the vector must outlive it and must not be resized
  // meanwhile.
  const CWindowSurface surTarget = {reinterpret_cast<UBYTE *>(aulPixels.data()), boxClient.GetWidth(),
                                    boxClient.GetHeight(), boxClient.GetWidth() * 4};
  wf_pob->ComposeWindow(pswMain->sw_hwHandle, surTarget);
  EXPECT_EQ(surTarget.Row(5)[5], 0xFF0000AAu);
  EXPECT_EQ(surTarget.Row(10)[10], 0xFF00BB00u);
  // The child's right and bottom edges are exclusive: 29 is its last pixel and 30 shows the main
  // window again.
  EXPECT_EQ(surTarget.Row(29)[29], 0xFF00BB00u);
  EXPECT_EQ(surTarget.Row(30)[30], 0xFF0000AAu);
  EXPECT_EQ(surTarget.Row(50)[50], 0xFF0000AAu);
  // The client area is 392 by 268, so only 12 by 8 pixels of the edge child fall inside; this is
  // the last of them.
  EXPECT_EQ(surTarget.Row(267)[391], 0xFFDDDDDDu);
}
