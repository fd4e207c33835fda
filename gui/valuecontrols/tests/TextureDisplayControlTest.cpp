// The texture display: its view arithmetic, pictures read back by channel, the mouse and the commands. The
// control stands at window (10, 10) and is 66 x 66 with its 1-pixel border, so its client box is 64 x 64 from
// window (11, 11).

#include "gui/valuecontrols/TextureDisplayControl.h"

#include "core/platform/WindowBackend.h"
#include "engine/gfx/Texture.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests the texture display by setting its view or sending input and then reading back either its
// fields or pixels of the painted canvas. Painted tests turn a client position into a window
// position by adding the texture origin, while calls made straight to OnMouse use client
// positions. The fixture subscribes to the view event and counts it, which separates changes that
// announce themselves from those that do not. A texture has to be made before a test that depends
// on its size or texels.
constexpr PIX TEXTURE_ORIGIN = 11;
constexpr COLOR BLUE = 0xFF0000FF;

// The context is the address of the fixture's counter, handed over at the subscription, so the
// function needs no global state.
INDEX CountEvent(void *pContext, CGuiObject *) {
  ++*static_cast<INDEX *>(pContext);
  return 1;
}

class TextureDisplayControlTest : public CValueControlTest {
protected:
  void SetUp() override {
    CValueControlTest::SetUp();
    StartGui(128, 128);
    CBaseControl *pbc = MakeControl("Control.TextureDisplay", Box2l{10, 10, 76, 76}, "Display");
    ASSERT_NE(pbc, nullptr);
    ptdc = static_cast<CTextureDisplayControl *>(pbc);
    // The counter starts at 0 and is not reset later, so the numbers in the tests are totals since
    // this line.
    guiSubscribeEvent(ptdc, IDENT("Texture view changed"), &ctViewChanged, &CountEvent);
    ASSERT_TRUE(StepUntilIdle());
    // The expected pixels and fractions rest on a client width of 64, so a different border ends
    // the test here rather than giving confusing failures later.
    ASSERT_EQ(guiGetClientBox(ptdc).GetWidth(), 64);
  }
  void TearDown() override {
    // The fixture lets go of its texture before the base class takes down what was started for the
    // test.
    ptxTexture = nullptr;
    CValueControlTest::TearDown();
  }
  // A texture of the size and format with the texels given row by row.
  void MakeTexture(PIX pixWidth, PIX pixHeight, TexFormat txf, std::initializer_list<COLOR> acol) {
    CStaticTexture *pstx = memNew<CStaticTexture>();
    // The fixture holds the texture from here on. A second call replaces the earlier one, as the
    // test without texels does.
    ptxTexture = pstx;
    pstx->Create(pixWidth, pixHeight, txf, 0);
    // SetPixels receives a bare pointer and no count, so the list must hold width · height
    // colours. An empty list skips the call.
    if (acol.size() > 0) pstx->SetPixels(acol.begin());
    ptdc->SetTexture(pstx);
  }
  // Runs a command through the registered handler as the GUI would, and returns its result: 1 when
  // it was carried out, 0 when it was refused or no handler was found.
  INDEX RunCommand(const char *strCommand, const CCmdArgList *pcal) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.TextureDisplayControl"));
    EXPECT_NE(pch, nullptr);
    return pch != nullptr ? pch->ExecuteCommand(ptdc, IDENT(strCommand), nullptr, pcal) : 0;
  }

  CTextureDisplayControl *ptdc = nullptr;
  Ptr<CTexture> ptxTexture;
  INDEX ctViewChanged = 0;
};

TEST_F(TextureDisplayControlTest, ANewDisplayShowsEverythingCentred) {
  EXPECT_EQ(ptdc->GetChannel(), INDEX(TC_RGBA));
  EXPECT_EQ(ptdc->tdc_fCenterU, 0.5f);
  EXPECT_EQ(ptdc->tdc_fCenterV, 0.5f);
  EXPECT_EQ(ptdc->tdc_fZoom, 1.0f);
  EXPECT_TRUE(ptdc->tdc_bBilinear);
  EXPECT_FALSE(ptdc->tdc_bTiling);
}

TEST_F(TextureDisplayControlTest, TheTextureFitsWithItsProportionsKept) {
  struct Case {
    FLOAT fView, fTexture, fZoom;
    Box2f boxExpected;
  };
  const Case cases[] = {
      // A 2:1 texture in a square port: r = 0.5; bands above and below.
      {1.0f, 2.0f, 1.0f, Box2f{0.0f, -0.5f, 1.0f, 1.5f}},
      // A square texture in a 2:1 port: r = 2; bands left and right.
      {2.0f, 1.0f, 1.0f, Box2f{-0.5f, 0.0f, 1.5f, 1.0f}},
      // Zoom 2 shows half of each side.
      {1.0f, 1.0f, 2.0f, Box2f{0.25f, 0.25f, 0.75f, 0.75f}},
  };
  for (const Case &c : cases) {
    ptdc->tdc_fZoom = c.fZoom;
    // With r = view / texture, the side that does not fit is widened around the centre 0.5. For r
    // = 0.5 the height is 1 / 0.5 = 2, from -0.5 to 1.5; for r = 2 the width is 2. Zoom divides
    // the span: 1 / 2 = 0.5, from 0.25 to 0.75.
    const Box2f box = ptdc->GetVisibleRect(c.fView, c.fTexture);
    EXPECT_FLOAT_EQ(box.x0, c.boxExpected.x0);
    EXPECT_FLOAT_EQ(box.y0, c.boxExpected.y0);
    EXPECT_FLOAT_EQ(box.x1, c.boxExpected.x1);
    EXPECT_FLOAT_EQ(box.y1, c.boxExpected.y1);
  }
}

TEST_F(TextureDisplayControlTest, ChannelsShowWhatTheyName) {
  MakeTexture(2, 1, TXF_RGB8, {RED, BLUE});
  // Filtering would blend the two texels across the port, and the exact colours compared below
  // would not come out.
  ptdc->tdc_bBilinear = FALSE;
  PaintAll();
  SaveImage("TextureDisplayRGBA");
  // u = (x + 0.5) / 64: the left half is the red texel, the right half the blue one (v 0.5 at row 32).
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32), RED);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 54, TEXTURE_ORIGIN + 32), BLUE);
  ptdc->SetChannel(TC_R);
  PaintAll();
  // A single channel is shown as grey: red is full in the left texel, giving white, and zero in
  // the right one, giving black.
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 54, TEXTURE_ORIGIN + 32), 0xFF000000u);
  // A texture without alpha shows nothing on the alpha channel, like no channel at all.
  ptdc->SetChannel(TC_NONE);
  PaintAll();
  // The background colour is read from the picture and not written down, so the test does not
  // depend on what the control paints there.
  const COLOR colNothing = Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32);
  EXPECT_NE(colNothing, RED);
  ptdc->SetChannel(TC_A);
  PaintAll();
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32), colNothing);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 54, TEXTURE_ORIGIN + 32), colNothing);
  // Setting the channel by the method announces nothing, unlike the channel command tested further
  // down.
  EXPECT_EQ(ctViewChanged, 0);
}

TEST_F(TextureDisplayControlTest, TransparentTexelsShowTheChecksOnlyInRGBA) {
  // One fully transparent texel over the whole port: what shows is the checkerboard of 8-pixel cells.
  MakeTexture(1, 1, TXF_RGBA8, {0x00000000});
  PaintAll();
  SaveImage("TextureDisplayChecks");
  // A cell is white when the sum of its column and row is even. Pixel (2, 2) is in cell (0, 0),
  // (10, 2) in cell (1, 0), which is grey, and (10, 10) in cell (1, 1), which is white again.
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 2, TEXTURE_ORIGIN + 2), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 2), 0xFFC8C8C8u);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 10), 0xFFFFFFFFu);
  // RGB shows the texel's colour, opaque, and no checks.
  ptdc->SetChannel(TC_RGB);
  PaintAll();
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 2, TEXTURE_ORIGIN + 2), 0xFF000000u);
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 2), 0xFF000000u);
}

TEST_F(TextureDisplayControlTest, ATextureWithoutTexelsDrawsNothing) {
  MakeTexture(2, 1, TXF_RGB8, {RED, BLUE});
  ptdc->SetChannel(TC_NONE);
  PaintAll();
  // The colour of an empty display is taken first, for comparison with the picture of the texture
  // without texels.
  const COLOR colNothing = Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32);
  ptdc->SetChannel(TC_RGBA);
  // A width of 0 leaves no proportion to compute with, and the picture must still be painted
  // without one.
  MakeTexture(0, 4, TXF_RGB8, {});
  PaintAll();
  EXPECT_EQ(Pixel(TEXTURE_ORIGIN + 10, TEXTURE_ORIGIN + 32), colNothing);
  // The answer is the middle of the texture. With a square texture at zoom 1 the same corner would
  // give 0.
  EXPECT_EQ(ptdc->GetTexCoordAt(Vector2l{0, 0}).x, 0.5f);
}

TEST_F(TextureDisplayControlTest, AZoomDragOfTenPixelsMultipliesByOnePointOne) {
  MakeTexture(2, 2, TXF_RGB8, {RED, BLUE, BLUE, RED});
  // Space has to be down before the button, because the press decides between a zoom drag and the
  // menu.
  InjectKey(SCAN_SPACE, TRUE);
  InjectMouseButton(TEXTURE_ORIGIN + 32, TEXTURE_ORIGIN + 20, HMB_RIGHT, TRUE);
  ASSERT_TRUE(ptdc->tdc_bZooming);
  InjectMouseMove(TEXTURE_ORIGIN + 32, TEXTURE_ORIGIN + 30);
  EXPECT_NEAR(ptdc->tdc_fZoom, 1.1f, 1e-5);
  // Ten up divides by 1.1 again.
  InjectMouseMove(TEXTURE_ORIGIN + 32, TEXTURE_ORIGIN + 20);
  // The pointer is back where the drag began, so 1.1 / 1.1 has to give the starting zoom up to
  // rounding; hence the tolerance instead of an exact comparison.
  EXPECT_NEAR(ptdc->tdc_fZoom, 1.0f, 1e-5);
  InjectMouseButton(TEXTURE_ORIGIN + 32, TEXTURE_ORIGIN + 20, HMB_RIGHT, FALSE);
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_FALSE(ptdc->tdc_bZooming);
}

TEST_F(TextureDisplayControlTest, ASpaceDragMovesTheTextureWithThePointer) {
  MakeTexture(2, 2, TXF_RGB8, {RED, BLUE, BLUE, RED});
  InjectKey(SCAN_SPACE, TRUE);
  InjectMouseButton(TEXTURE_ORIGIN + 32, TEXTURE_ORIGIN + 32, HMB_LEFT, TRUE);
  ASSERT_TRUE(ptdc->tdc_bPanning);
  // 16 pixels right of 64 are a quarter of the texture: the centre moves a quarter left.
  InjectMouseMove(TEXTURE_ORIGIN + 48, TEXTURE_ORIGIN + 32);
  // 16 / 64 = 0.25 and 0.5 - 0.25 = 0.25. The centre goes against the pointer, which is what makes
  // the texture appear to follow it.
  EXPECT_FLOAT_EQ(ptdc->tdc_fCenterU, 0.25f);
  EXPECT_FLOAT_EQ(ptdc->tdc_fCenterV, 0.5f);
  InjectMouseButton(TEXTURE_ORIGIN + 48, TEXTURE_ORIGIN + 32, HMB_LEFT, FALSE);
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_FALSE(ptdc->tdc_bPanning);
}

TEST_F(TextureDisplayControlTest, TheZoomStaysWithinItsBounds) {
  struct Case {
    FLOAT fZoom, fExpected;
  };
  // The bounds are 1/1024 and 1024. Zero and negative values go to the lower one, so the zoom
  // never becomes 0 here and can be divided by.
  const Case cases[] = {{2.0f, 2.0f}, {1e9f, 1024.0f}, {0.0f, 1.0f / 1024.0f}, {-5.0f, 1.0f / 1024.0f},
                        {INFINITY, 1024.0f}};
  for (const Case &c : cases) {
    ptdc->SetZoom(c.fZoom);
    EXPECT_EQ(ptdc->tdc_fZoom, c.fExpected) << c.fZoom;
  }
  // No number keeps the zoom there was.
  ptdc->SetZoom(NAN);
  // 1024 is what the infinite case, the last in the table, left behind.
  EXPECT_EQ(ptdc->tdc_fZoom, 1024.0f);
}

TEST_F(TextureDisplayControlTest, ADoubleClickAlignsWithTwoEvents) {
  MakeTexture(2, 2, TXF_RGB8, {RED, BLUE, BLUE, RED});
  // Centre and zoom are both moved away from their defaults, so that the alignment has two things
  // to put back.
  ptdc->tdc_fCenterU = 0.1f;
  ptdc->tdc_fZoom = 3.0f;
  Vector2l v{5, 5};
  // The first press of a double click also arrives on its own. Without Space it is not handled and
  // must leave the view alone.
  EXPECT_FALSE(ptdc->OnMouse(MET_LMOUSE_DOWN, v));
  EXPECT_TRUE(ptdc->OnMouse(MET_LMOUSE_DOWN2X, v));
  EXPECT_EQ(ptdc->tdc_fCenterU, 0.5f);
  EXPECT_EQ(ptdc->tdc_fZoom, 1.0f);
  // Two events come from one double click, so a subscriber has to cope with being called more than
  // once for a single action.
  EXPECT_EQ(ctViewChanged, 2);
}

TEST_F(TextureDisplayControlTest, CtrlSpaceClickCentresZoomsAndSwallowsTheNextEvent) {
  MakeTexture(2, 2, TXF_RGB8, {RED, BLUE, BLUE, RED});
  InjectKey(SCAN_CTRL, TRUE);
  InjectKey(SCAN_SPACE, TRUE);
  Vector2l v{16, 48};
  EXPECT_TRUE(ptdc->OnMouse(MET_LMOUSE_DOWN, v));
  InjectKey(SCAN_SPACE, FALSE);
  InjectKey(SCAN_CTRL, FALSE);
  // (16, 48) of 64 x 64 at zoom 1 is (0.25, 0.75).
  EXPECT_FLOAT_EQ(ptdc->tdc_fCenterU, 0.25f);
  EXPECT_FLOAT_EQ(ptdc->tdc_fCenterV, 0.75f);
  // One click doubles the zoom, from 1 to 2, after the clicked point has become the centre.
  EXPECT_EQ(ptdc->tdc_fZoom, 2.0f);
  EXPECT_TRUE(ptdc->tdc_bIgnoreNextMouseEvent);
  Vector2l vNext{0, 0};
  // The event is of a different button and kind to show that whichever comes next is taken. It is
  // reported as handled, and the flag is cleared, so only one event is lost.
  EXPECT_TRUE(ptdc->OnMouse(MET_RMOUSE_DOWN2X, vNext));
  EXPECT_FALSE(ptdc->tdc_bIgnoreNextMouseEvent);
}

TEST_F(TextureDisplayControlTest, TheChannelCommandWantsItsIndex) {
  // The holder builds the argument list with the single index 3 and keeps it for both calls.
  const CCmdArgHolder cah(3);
  EXPECT_EQ(RunCommand("TextureDisplayControl.SetTextureChannel", cah.cah_pcalList), 1);
  EXPECT_EQ(ptdc->GetChannel(), 3);
  EXPECT_EQ(ctViewChanged, 1);
  // The same channel again: no event.
  EXPECT_EQ(RunCommand("TextureDisplayControl.SetTextureChannel", cah.cah_pcalList), 1);
  EXPECT_EQ(ctViewChanged, 1);
  const CCmdArgList calEmpty;
  // Without the index the command returns 0 and the channel stays at 3. The two toggles below need
  // no argument and accept the same empty list.
  EXPECT_EQ(RunCommand("TextureDisplayControl.SetTextureChannel", &calEmpty), 0);
  EXPECT_EQ(ptdc->GetChannel(), 3);
  EXPECT_EQ(RunCommand("TextureDisplayControl.ToggleTextureTiling", &calEmpty), 1);
  EXPECT_TRUE(ptdc->tdc_bTiling);
  EXPECT_EQ(RunCommand("TextureDisplayControl.ToggleBilinearFiltering", &calEmpty), 1);
  EXPECT_FALSE(ptdc->tdc_bBilinear);
}

TEST_F(TextureDisplayControlTest, ARightClickOpensTheChannelsAndSwitches) {
  ptdc->SetChannel(TC_G);
  InjectMouseButton(TEXTURE_ORIGIN + 20, TEXTURE_ORIGIN + 20, HMB_RIGHT, TRUE);
  InjectMouseButton(TEXTURE_ORIGIN + 20, TEXTURE_ORIGIN + 20, HMB_RIGHT, FALSE);
  IMenuPanel *pimp = guiGetTopMenu();
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  // Seven channels, a separator and the three switches.
  ASSERT_EQ(apgn.Count(), 11);
  const char *astrCaptions[] = {"None", "RGBA", "RGB", "R", "G", "B", "A"};
  for (INDEX i = 0; i < 7; i++) EXPECT_EQ(guiGetNodeCaption(apgn[i]), CString(astrCaptions[i])) << i;
  EXPECT_EQ(guiGetNodeCaption(apgn[8]), CString("&Auto align"));
  EXPECT_EQ(guiGetNodeCaption(apgn[10]), CString("&Bilinear"));
  // With Space held the right button starts a zoom drag instead.
  PressKeys({0x01});
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  InjectKey(SCAN_SPACE, TRUE);
  InjectMouseButton(TEXTURE_ORIGIN + 20, TEXTURE_ORIGIN + 20, HMB_RIGHT, TRUE);
  // The menu would normally come with this button, so its absence is checked before the drag
  // itself.
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  EXPECT_TRUE(ptdc->tdc_bZooming);
  InjectMouseButton(TEXTURE_ORIGIN + 20, TEXTURE_ORIGIN + 20, HMB_RIGHT, FALSE);
  InjectKey(SCAN_SPACE, FALSE);
}

TEST_F(TextureDisplayControlTest, TheFlatFunctionsReachTheControl) {
  // The flat functions take the interface of the node and not the control, which is why the
  // pointer is converted first.
  IGuiObject *pi = guiGetNodeInterface(ptdc);
  guiTextureDisplaySetZoom(pi, 4.0f);
  guiTextureDisplaySetViewPosition(pi, 0.25f, 0.75f);
  guiTextureDisplaySetChannels(pi, TC_G);
  Vector2f vCenter;
  // The zoom starts at a value that differs from the expected 4, so a function that writes nothing
  // would be noticed.
  FLOAT fZoom = 0.0f;
  guiTextureDisplayGetView(pi, vCenter, fZoom);
  EXPECT_EQ(fZoom, 4.0f);
  EXPECT_EQ(vCenter.x, 0.25f);
  EXPECT_EQ(vCenter.y, 0.75f);
  EXPECT_EQ(guiTextureDisplayGetChannels(pi), TC_G);
  guiTextureDisplayResetView(pi);
  EXPECT_EQ(ptdc->tdc_fZoom, 1.0f);
}

} // namespace
