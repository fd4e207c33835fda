/*
 * Checks the box arithmetic, keys, selection and stack of draw ports against a recording graphics
 * API. Tests build a draw port over a shared 640 x 480 canvas, run one operation, then compare its
 * boxes as text or read the effects from two places: the calls logged by CGfxRecorder and the
 * cached state in gfx_scState. That cache holds the key of the selected draw port, which decides
 * whether a selection sends the viewport again. The later tests follow gfuBeginDrawPort and
 * gfuPopDrawPort as a pair, where a pop must bring back both the previous draw port and its
 * matrices.
 */
#include "engine/gfx/tests/GfxRecorder.h"

#include "core/base/Vector.h"

#include <cstdint>
#include <string>

namespace {

// Text lets a table row hold the expected box as one literal, and a failed comparison prints all
// four sides at once.
std::string BoxText(const Box2l &box) {
  return "(" + std::to_string(box.x0) + ", " + std::to_string(box.y0) + ", " + std::to_string(box.x1) + ", " +
         std::to_string(box.y1) + ")";
}

// Overwrites the whole-canvas boxes that the constructor sets. Nothing is clipped here, so a test
// can give a rectangle and a clip box that differ or reach beyond the canvas.
CDrawPort MakeDrawPort(CCanvas *pcv, const Box2l &boxRect, const Box2l &boxClip) {
  CDrawPort dp(pcv);
  dp.dp_boxRect = boxRect;
  dp.dp_boxClip = boxClip;
  return dp;
}

// The CRC-32 one bit at a time, as the standard defines it.
ULONG ReferenceCrc(const std::vector<UBYTE> &aub) {
  // Starting from all ones makes leading zero bytes count; from zero they would leave the
  // remainder unchanged.
  ULONG ulCrc = 0xFFFFFFFFUL;
  for (UBYTE ub : aub) {
    ulCrc ^= ub;
    // Bits leave at the low end, so the polynomial is in its reflected form and the shift goes
    // right.
    for (INDEX iBit = 0; iBit < 8; iBit++)
      ulCrc = (ulCrc >> 1) ^ ((ulCrc & 1) != 0 ? 0xEDB88320UL : 0);
  }
  return ~ulCrc;
}

// Appends the low ctBytes bytes of the value, highest first: 700 (0x2BC) in 4 bytes gives 00 00 02
// BC.
void AppendBigEndian(std::vector<UBYTE> &aub, UQUAD uq, INDEX ctBytes) {
  for (INDEX i = ctBytes - 1; i >= 0; i--)
    aub.push_back(UBYTE(uq >> (8 * i)));
}

// With w = 1 the matrix's translation takes part. The result is not divided by w, which suits an
// orthographic projection.
Vector4f Transform(const Matrix44f &m, FLOAT x, FLOAT y) {
  return m * Vector4f{x, y, 0.0f, 1.0f};
}

class DrawPortTest : public GfxRecorderFixture {
protected:
  // A fixture member outlives the draw ports in a test body, which keep a plain pointer to it.
  CTextureCanvas dpt_cv{nullptr, 640, 480, 0};
};

TEST_F(DrawPortTest, CanvasDrawPortCoversTheWholeCanvas) {
  const CDrawPort dp(&dpt_cv);
  EXPECT_EQ(dp.dp_pCanvas, &dpt_cv);
  EXPECT_EQ(BoxText(dp.dp_boxRect), "(0, 0, 640, 480)");
  EXPECT_EQ(BoxText(dp.dp_boxClip), "(0, 0, 640, 480)");
  EXPECT_EQ(BoxText(dpt_cv.cv_pdpDrawPort->dp_boxRect), "(0, 0, 640, 480)");
  const CDrawPort dpEmpty;
  EXPECT_EQ(dpEmpty.dp_pCanvas, nullptr);
  EXPECT_EQ(BoxText(dpEmpty.dp_boxRect), "(0, 0, 0, 0)");
}

// The results amount to clamping each side of the box into the clip box's range, then raising
// right and bottom to at least left and top. For {200, 50, 300, 80} both x values clamp to 110,
// giving an empty box that still lies on the edge.
TEST_F(DrawPortTest, ClipToBoxKeepsTheClipBoxInsideItselfAndUninverted) {
  struct Case {
    Box2l box;
    const char *strClip;
  };
  // Clip box (10, 20, 110, 220).
  const Case cases[] = {
      {{30, 40, 50, 60}, "(30, 40, 50, 60)"},       // inside
      {{0, 0, 50, 60}, "(10, 20, 50, 60)"},         // over the top-left corner
      {{0, 0, 500, 500}, "(10, 20, 110, 220)"},     // around it
      {{200, 50, 300, 80}, "(110, 50, 110, 80)"},   // wholly right: zero width on the right edge
      {{30, -50, 60, -10}, "(30, 20, 60, 20)"},     // wholly above: zero height on the top edge
      {{-90, 300, -20, 400}, "(10, 220, 10, 220)"}, // beyond a corner
      {{60, 70, 40, 50}, "(60, 70, 60, 70)"},       // inverted: right and bottom raised to left and top
  };
  for (const Case &c : cases) {
    // Built anew for each case, because ClipToBox narrows the clip box in place and the next case
    // would start from the smaller one.
    CDrawPort dp = MakeDrawPort(&dpt_cv, {0, 0, 640, 480}, {10, 20, 110, 220});
    dp.ClipToBox(c.box);
    EXPECT_EQ(BoxText(dp.dp_boxClip), c.strClip) << BoxText(c.box);
  }
}

// The new rectangle is the union of the given box and the clip box; the old rectangle does not
// count, so the first case shrinks it from (100, 100, 300, 300) to the clip box. A relative box is
// first moved by the old rectangle's corner.
TEST_F(DrawPortTest, EncloseAndRelativeBoxesGrowAroundTheClipBox) {
  struct Case {
    BOOL bRelative;
    Box2l box;
    const char *strRect;
  };
  // Rectangle (100, 100, 300, 300), clip box (120, 130, 200, 210).
  const Case cases[] = {
      {FALSE, {130, 140, 150, 160}, "(120, 130, 200, 210)"}, // inside the clip box: the clip box itself
      {FALSE, {0, 0, 150, 400}, "(0, 0, 200, 400)"},
      {TRUE, {-50, -10, 80, 90}, "(50, 90, 200, 210)"}, // moved to (50, 90, 180, 190) first
      {TRUE, {0, 0, 200, 200}, "(100, 100, 300, 300)"},
  };
  for (const Case &c : cases) {
    CDrawPort dp = MakeDrawPort(&dpt_cv, {100, 100, 300, 300}, {120, 130, 200, 210});
    if (c.bRelative) {
      dp.SetRelativeBox(c.box);
    } else {
      dp.EncloseBox(c.box);
    }
    EXPECT_EQ(BoxText(dp.dp_boxRect), c.strRect) << BoxText(c.box);
    EXPECT_EQ(BoxText(dp.dp_boxClip), "(120, 130, 200, 210)");
  }
}

// The steps are: sort the corners, move by the parent's corner, clip to the parent's clip box,
// then grow the rectangle to enclose that clip box. {400, 0, 500, 100} moves to (500, 50, 600,
// 150), its clip box collapses onto x = 400, and the rectangle's left side is pulled back from 500
// to 400.
TEST_F(DrawPortTest, SubDrawPortsAreClippedToTheParent) {
  struct Case {
    Box2l box;
    const char *strRect;
    const char *strClip;
  };
  // Parent rectangle and clip box (100, 50, 400, 300); boxes relative to (100, 50).
  const Case cases[] = {
      {{10, 20, 110, 70}, "(110, 70, 210, 120)", "(110, 70, 210, 120)"},
      {{110, 70, 10, 20}, "(110, 70, 210, 120)", "(110, 70, 210, 120)"}, // corners given reversed
      {{250, -30, 350, 100}, "(350, 20, 450, 150)", "(350, 50, 400, 150)"},
      // Wholly outside on the right: a clip box of zero width on the parent's right edge, enclosed.
      {{400, 0, 500, 100}, "(400, 50, 600, 150)", "(400, 50, 400, 150)"},
      {{-300, 300, -200, 400}, "(-200, 300, 100, 450)", "(100, 300, 100, 300)"},
  };
  const CDrawPort dpParent = MakeDrawPort(&dpt_cv, {100, 50, 400, 300}, {100, 50, 400, 300});
  for (const Case &c : cases) {
    const CDrawPort dp = dpParent.GetSubDrawPort(c.box);
    EXPECT_EQ(dp.dp_pCanvas, &dpt_cv);
    EXPECT_EQ(BoxText(dp.dp_boxRect), c.strRect) << BoxText(c.box);
    EXPECT_EQ(BoxText(dp.dp_boxClip), c.strClip) << BoxText(c.box);
  }
}

TEST_F(DrawPortTest, SubDrawPortOfAClippedParentStaysInsideTheParentClip) {
  // The parent reaches beyond the canvas on the left; only its clip box may be drawn.
  const CDrawPort dpParent = MakeDrawPort(&dpt_cv, {-100, 0, 200, 100}, {0, 0, 200, 100});
  // Moving by the parent's corner (-100, 0) gives (-100, 10, 50, 60). The rectangle keeps its
  // negative left side, since coordinates inside the draw port count from there, and only the clip
  // box stops at 0.
  const CDrawPort dp = dpParent.GetSubDrawPort({0, 10, 150, 60});
  EXPECT_EQ(BoxText(dp.dp_boxRect), "(-100, 10, 50, 60)");
  EXPECT_EQ(BoxText(dp.dp_boxClip), "(0, 10, 50, 60)");
}

TEST_F(DrawPortTest, FarBoxesDoNotWrapAround) {
  const CDrawPort dpParent = MakeDrawPort(&dpt_cv, {100, 100, 200, 200}, {100, 100, 200, 200});
  // 100 + 0x7FFFFFF0 does not fit in 32 signed bits. A wrapped sum would be negative and put the
  // empty clip box on the parent's left edge, x = 100, instead of its right edge, 200.
  const CDrawPort dp = dpParent.GetSubDrawPort({0x7FFFFFF0, 0, 0x7FFFFFFF, 10});
  EXPECT_EQ(BoxText(dp.dp_boxClip), "(200, 100, 200, 110)");
  EXPECT_EQ(dp.dp_boxRect.x1, 0x7FFFFFFF);
}

TEST_F(DrawPortTest, KeyIsTheCrcOfTheFieldsMostSignificantByteFirst) {
  // The reference routine itself: the standard check value.
  const std::string strCheck = "123456789";
  EXPECT_EQ(ReferenceCrc(std::vector<UBYTE>(strCheck.begin(), strCheck.end())), 0xCBF43926UL);

  const CDrawPort dp = MakeDrawPort(&dpt_cv, {-5, 6, 700, 80}, {0, 6, 640, 80});
  std::vector<UBYTE> aub;
  // The canvas counts by its address, at the pointer size of the build, so the expected key is
  // computed at run time and cannot be a constant.
  AppendBigEndian(aub, UQUAD(std::uintptr_t(&dpt_cv)), INDEX(sizeof(void *)));
  // The order is part of the key: rectangle before clip box, each as left, top, right, bottom.
  // Negative values go in as their 32-bit pattern, -5 as FF FF FF FB.
  for (SLONG sl : {-5, 6, 700, 80, 0, 6, 640, 80})
    AppendBigEndian(aub, ULONG(sl), 4);
  EXPECT_EQ(dp.GetKey(), ReferenceCrc(aub));
}

TEST_F(DrawPortTest, KeysTellDrawPortsApartByEveryField) {
  const CDrawPort dp = MakeDrawPort(&dpt_cv, {0, 0, 100, 100}, {0, 0, 100, 100});
  CDrawPort dpClip = dp;
  EXPECT_EQ(dpClip.GetKey(), dp.GetKey());
  dpClip.dp_boxClip.y1 = 99;
  EXPECT_NE(dpClip.GetKey(), dp.GetKey());
  // The same size as dpt_cv, so only the canvas's address can make the keys differ.
  CTextureCanvas cvOther(nullptr, 640, 480, 0);
  CDrawPort dpCanvas = dp;
  dpCanvas.dp_pCanvas = &cvOther;
  EXPECT_NE(dpCanvas.GetKey(), dp.GetKey());
}

TEST_F(DrawPortTest, ReselectingAnUnchangedDrawPortOnlyResetsTheClipRectangle) {
  CDrawPort dp = MakeDrawPort(&dpt_cv, {10, 10, 100, 100}, {10, 10, 100, 100});
  EXPECT_TRUE(gfxSelectDrawPort(&dp));
  EXPECT_TRUE(gfxSelectDrawPort(&dp));
  EXPECT_EQ(CGfxRecorder::Count("ActivateSurface"), 1);
  EXPECT_EQ(CGfxRecorder::Count("SetViewport"), 1);
  const std::vector<CGfxCall> aClips = CGfxRecorder::Calls("SetClipRect");
  ASSERT_EQ(aClips.size(), 2u);
  EXPECT_EQ(aClips[1].gc_asqArgs, (std::vector<SQUAD>{0, 0, -1, -1}));
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dp);

  // A different clip box is a different key: the viewport is set again.
  dp.dp_boxClip.x0 = 20;
  // The same object is selected again, so the change can only be noticed by computing the key
  // afresh, not by comparing pointers.
  gfxSelectDrawPort(&dp);
  EXPECT_EQ(CGfxRecorder::Count("SetViewport"), 2);
}

TEST_F(DrawPortTest, DestroyingTheCurrentDrawPortForgetsItsKey) {
  const Box2l box = {0, 0, 50, 50};
  {
    CDrawPort dp = MakeDrawPort(&dpt_cv, box, box);
    gfxSelectDrawPort(&dp);
    const CDrawPort dpCopy = dp; // a copy is another draw port: its end changes nothing
  }
  EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
  EXPECT_EQ(gfx_scState.sc_iDrawPortKey, 0);
  // Same canvas and boxes, hence the same key as the destroyed draw port. Had the old key stayed
  // in the state, this selection would pass for a repeat and skip the viewport; the count of 2
  // shows that it was set.
  CDrawPort dpSame = MakeDrawPort(&dpt_cv, box, box);
  gfxSelectDrawPort(&dpSame);
  EXPECT_EQ(CGfxRecorder::Count("SetViewport"), 2);
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dpSame);
}

TEST_F(DrawPortTest, VisibleBoxOfAHandMadeDrawPortStaysInsideTheCanvas) {
  // A draw port filled by hand beyond every edge of a 640 x 480 canvas.
  CDrawPort dp = MakeDrawPort(&dpt_cv, {-50, -50, 700, 500}, {-50, -50, 700, 500});
  GfxDrawPortInfo dpi;
  ASSERT_TRUE(gfxGetDrawPortInfo(&dp, dpi));
  EXPECT_EQ(BoxText(dpi.dpi_boxVisible), "(0, 0, 640, 480)");
  gfxSelectDrawPort(&dp);
  // The four values are both input and output. The request spans -50 to 950 on the canvas, is cut
  // to 0 to 640 and 0 to 480, and comes back relative to the draw port's corner.
  PIX x = 0, y = 0, w = 1000, h = 1000;
  ASSERT_TRUE(gfxClipToDrawPort(&dp, &x, &y, &w, &h));
  // Relative to the draw port's corner (-50, -50).
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(DrawPortTest, OrthoProjectionMapsTheRectangleCornersToClipSpaceCorners) {
  CDrawPort dp = MakeDrawPort(&dpt_cv, {100, 50, 300, 150}, {100, 50, 300, 150});
  // A model matrix other than identity, so that the identity check below proves that beginning the
  // draw port replaced it.
  gfxSetModelMatrix(Matrix34f::FromRotation(Matrix33f::Identity(), {1, 2, 3}));
  gfuBeginDrawPort(&dp, TRUE);
  // A reference to the recorder's latest projection, not a copy: read it before anything sends
  // another one.
  const Matrix44f &m = CGfxRecorder::gr_mLastProjection;
  // (0, 0) at the top-left corner, (width, height) = (200, 100) at the bottom-right.
  const Vector4f vTopLeft = Transform(m, 0.0f, 0.0f);
  const Vector4f vBottomRight = Transform(m, 200.0f, 100.0f);
  EXPECT_FLOAT_EQ(vTopLeft.x, -1.0f);
  EXPECT_FLOAT_EQ(vTopLeft.y, 1.0f);
  EXPECT_FLOAT_EQ(vBottomRight.x, 1.0f);
  EXPECT_FLOAT_EQ(vBottomRight.y, -1.0f);
  EXPECT_EQ(gfx_scState.sc_mModel, Matrix34f::Identity());
  EXPECT_EQ(gfx_scState.sc_mView, Matrix34f::Identity());
  // Products cached from the earlier matrices must not survive the change of projection, model and
  // view.
  EXPECT_EQ(gfx_scState.sc_ulValidProducts, 0u);
  gfuPopDrawPort();
}

TEST_F(DrawPortTest, PopRestoresTheDrawPortAndItsMatrices) {
  CDrawPort dpOuter = MakeDrawPort(&dpt_cv, {0, 0, 400, 300}, {0, 0, 400, 300});
  CDrawPort dpInner = dpOuter.GetSubDrawPort({10, 10, 60, 40});
  gfuBeginDrawPort(&dpOuter, TRUE);
  // Copied, because beginning the inner draw port replaces the projection in the state.
  const Matrix44f mOuterProjection = gfx_scState.sc_mProjection;
  const Matrix34f mModel = Matrix34f::FromRotation(Matrix33f::Identity(), {5, 6, 7});
  // Set after the outer begin, so the pop has to restore the matrix in force when the inner draw
  // port began, not the identity that the outer begin left.
  gfxSetModelMatrix(mModel);

  gfuBeginDrawPort(&dpInner, TRUE);
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dpInner);
  EXPECT_EQ(gfx_scState.sc_mModel, Matrix34f::Identity());
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 2);

  gfuPopDrawPort();
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dpOuter);
  EXPECT_EQ(gfx_scState.sc_mModel, mModel);
  // Checked on the recorder, not on the cached state: the projection must really be sent to the
  // API again.
  EXPECT_EQ(CGfxRecorder::gr_mLastProjection, mOuterProjection);
  EXPECT_EQ(gfx_scState.sc_ulValidProducts & (GFX_MV_VALID | GFX_PV_VALID | GFX_PVM_VALID), 0u);

  gfuPopDrawPort();
  EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 0);
}

TEST_F(DrawPortTest, PoppingAnEmptyStackDeselectsAndLeavesItEmpty) {
  CDrawPort dp = MakeDrawPort(&dpt_cv, {0, 0, 10, 10}, {0, 0, 10, 10});
  gfxSelectDrawPort(&dp);
  gfuPopDrawPort();
  EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
  EXPECT_EQ(gfx_scState.sc_iDrawPortKey, 0);
  // The depth stays at 0 and does not go negative, which would upset the next begin and pop.
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 0);

  // The next pair works as usual.
  gfxSelectDrawPort(&dp);
  gfuBeginDrawPort(dpt_cv.cv_pdpDrawPort, FALSE);
  gfuPopDrawPort();
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dp);
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 0);
}

TEST_F(DrawPortTest, PushWithoutADrawPortRestoresNoMatrix) {
  gfuPushDrawPort();
  CDrawPort dp = MakeDrawPort(&dpt_cv, {0, 0, 10, 10}, {0, 0, 10, 10});
  gfxSelectDrawPort(&dp);
  // Counted just before the pop, so that only a projection sent by the pop itself can change the
  // number.
  const INDEX ctProjections = CGfxRecorder::Count("SetProjectionMatrix");
  gfuPopDrawPort();
  EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
  EXPECT_EQ(CGfxRecorder::Count("SetProjectionMatrix"), ctProjections);
}

TEST_F(DrawPortTest, OrthoProjectionWithoutADrawPortDoesNothing) {
  gfuSetOrthoProjection();
  // Without a draw port there is no width or height to project, so the function must return before
  // its first API call.
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
}

TEST_F(DrawPortTest, EndingAScriptDrawPortPopsOnce) {
  CDrawPort dp = MakeDrawPort(&dpt_cv, {0, 0, 10, 10}, {0, 0, 10, 10});
  {
    gfuBeginDrawPort(&dp, TRUE);
    gfuBeginDrawPort(dpt_cv.cv_pdpDrawPort, TRUE);
    // Declared only for its lifetime: from construction to the end of the block it takes exactly
    // one entry off the stack, leaving the outer draw port current at depth 1.
    const CScriptCurrentDrawPort scdp;
  }
  EXPECT_EQ(gfuGetDrawPortStackDepth(), 1);
  EXPECT_EQ(gfxGetCurrentDrawPort(), &dp);
}

} // namespace
