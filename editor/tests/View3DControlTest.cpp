/*
 * Checks a 64 x 64 3D view from its camera settings to the pixels it paints. Most tests set a
 * projection, placement or settings record and then read back the view matrix, the projection
 * matrix or the grid letters, often against numbers worked out by hand. Others cover default and
 * damaged settings, the projection list in the toolbar, and the keys that switch projections or
 * start flying. The last part puts a tool that notes its calls into an editor's default slot, to
 * show when mouse and key events go to the tools and when the view keeps them.
 */
#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Projection.h"
#include "core/meta/Registration.h"
#include "editor/View3DControl.h"
#include "editor/ViewSettings.h"
#include "editor/tests/View3DTestSupport.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class View3DControl : public CView3DFixture {
protected:
  void SetUp() override {
    CView3DFixture::SetUp();
    v3_ptd = MakeDocument(FALSE);
    v3_pv = MakeView(v3_ptd, Box2l{0, 0, 64, 64}, v3_ptd, VCP_PERSPECTIVE, SP_NONE);
    ASSERT_NE(v3_pv, nullptr);
    TakeCodeGuards();
  }
  CTestDocument *v3_ptd = nullptr;
  CView3DControl *v3_pv = nullptr;
};

// Where a world point lands in normalised device x for a view and projection matrix.
FLOAT DeviceX(const Matrix34f &mView, const Matrix44f &mProjection, const Vector3f &vPoint) {
  // The point enters with w = 1, and the division by the resulting w also suits a projection that
  // leaves it at 1. The result runs from -1 at the left edge to 1 at the right.
  const Vector3f vCamera = mView * vPoint;
  const Vector4f vClip = mProjection * Vector4f{vCamera.x, vCamera.y, vCamera.z, 1.0f};
  return vClip.x / vClip.w;
}

TEST_F(View3DControl, TheKindRegistersItsSettingsColourAndEightCommandsWithTheirKeys) {
  EXPECT_EQ(v3_pv->GetControlIdent(), IDENT("Control.View3D"));
  EXPECT_NE(v3_pv->bc_ulControlFlags & BCF_AUTOFOCUS, 0u);
  EXPECT_NE(guiFindViewSettings(IDENT("View 3D settings")), nullptr);
  EXPECT_EQ(guiGetColor(IDENT("Color.GridAxisLetter")), COLOR(0xFF000000));
  // The fly-mode preference page hands its object over at once; a new object flies the mouse the plain way.
  EXPECT_NE(guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EngineGUI")), IDENT("Gui/Controls/View3d")),
            nullptr);
  ASSERT_NE(viewGetView3DPreferences(), nullptr);
  EXPECT_FALSE(viewGetView3DPreferences()->vp_bInvertedMouseY);
  IDENT idKind;
  v3_pv->GetSettingsKind(idKind);
  EXPECT_EQ(idKind, IDENT("View 3D settings"));
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.View3DControl"));
  ASSERT_NE(pch, nullptr);
  struct Binding {
    const char *strCommand;
    ULONG ulKey;
  };
  // The two commands of a pair share the low part of the key value and differ in the bit
  // 0x20000000. In the key test further down, F5 reaches the top view and left shift with F5 the
  // bottom view.
  const Binding ab[] = {
      {"SwitchToTopProjection", 0x55},    {"SwitchToBottomProjection", 0x20000055},
      {"SwitchToRightProjection", 0x56},  {"SwitchToLeftProjection", 0x20000056},
      {"SwitchToBackProjection", 0x57},   {"SwitchToFrontProjection", 0x20000057},
      {"SwitchToPerspectiveProjection", 0x58}, {"ToggleFlyMode", 0x60},
  };
  for (const Binding &b : ab) {
    BOOL bFound = FALSE;
    // A binding is confirmed from both ends: the key gives a list of shortcut identifiers, the
    // handler gives the shortcut identifier of the command, and the two have to meet. Other
    // commands on the same key do no harm.
    CStaticStackArray<IDENT> *paid = guiGetCommandsForKey(b.ulKey);
    for (INDEX i = 0; i < pch->ch_acsShortcuts.Count(); i++) {
      const CommandShortcut &cs = pch->ch_acsShortcuts[i];
      if (cs.cs_idCommand != IDENT(b.strCommand)) continue;
      for (INDEX j = 0; j < paid->Count(); j++) bFound |= (*paid)[j] == cs.cs_idShortcut;
    }
    EXPECT_TRUE(bFound) << b.strCommand;
  }
}

TEST_F(View3DControl, EachProjectionLooksAlongItsAxisAndPerspectiveUsesThePlacement) {
  struct Case {
    ViewProjection vp;
    Vector3f vOrientation;
  };
  const Case ac[] = {
      {VCP_TOP, {0, -MTH_PI / 2, 0}},  {VCP_BOTTOM, {0, MTH_PI / 2, 0}}, {VCP_BACK, {0, 0, 0}},
      {VCP_FRONT, {MTH_PI, 0, 0}},     {VCP_RIGHT, {MTH_PI / 2, 0, 0}},  {VCP_LEFT, {-MTH_PI / 2, 0, 0}},
      {VCP_PERSPECTIVE, {0.25f, -0.5f, 0.125f}},
  };
  // Set once before the loop. The six axis views report their own fixed angles, and the last row
  // shows that passing through them did not overwrite the orientation of the placement.
  v3_pv->SetOrientation({0.25f, -0.5f, 0.125f});
  for (const Case &c : ac) {
    v3_pv->SetProjection(c.vp);
    EXPECT_EQ(v3_pv->GetProjection(), c.vp);
    Vector3f v;
    v3_pv->GetViewOrientation(v);
    EXPECT_EQ(v, c.vOrientation) << "projection " << INDEX(c.vp);
  }
}

TEST_F(View3DControl, AxisViewMatricesAreExact) {
  // Target (1, 2, 3), distance 10: the camera sits 10 units out along the view's +Z and looks back.
  struct Case {
    ViewProjection vp;
    Matrix34f mView;
  };
  // Each group of four is one output axis followed by its offset. For the top view the target (1,
  // 2, 3) gives x = 1 - 1 = 0, y = -3 + 3 = 0 and z = 2 - 12 = -10, with the camera at (1, 12, 3).
  const Case ac[] = {
      {VCP_TOP, {1, 0, 0, -1, 0, 0, -1, 3, 0, 1, 0, -12}},
      {VCP_BOTTOM, {1, 0, 0, -1, 0, 0, 1, -3, 0, -1, 0, -8}},
      {VCP_BACK, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -13}},
      {VCP_FRONT, {-1, 0, 0, 1, 0, 1, 0, -2, 0, 0, -1, -7}},
      {VCP_RIGHT, {0, 0, -1, 3, 0, 1, 0, -2, 1, 0, 0, -11}},
      {VCP_LEFT, {0, 0, 1, -3, 0, 1, 0, -2, -1, 0, 0, -9}},
  };
  v3_pv->SetTarget({1, 2, 3});
  v3_pv->SetDistance(10);
  for (const Case &c : ac) {
    v3_pv->SetProjection(c.vp);
    Matrix34f m;
    v3_pv->GetViewMatrix(m);
    // The comparison is exact on purpose: the cosine of a rounded half pi is not quite 0, so a
    // matrix taken straight from the angles would differ.
    EXPECT_EQ(m, c.mView) << "projection " << INDEX(c.vp);
    // The target lies straight ahead at the distance.
    EXPECT_EQ((m * Vector3f{1, 2, 3}), (Vector3f{0, 0, -10})) << "projection " << INDEX(c.vp);
  }
}

TEST_F(View3DControl, AnOrthographicViewShowsTheWidthThePerspectiveViewShowsAtTheTargetDistance) {
  struct Case {
    FLOAT fFOV, fDistance;
  };
  // Half the angle decides half the width: 90 degrees at 10 units gives 10 * tan 45 = 10, and 60
  // degrees at 3 units gives 3 * tan 30, about 1.73.
  const Case ac[] = {{90, 10}, {60, 3}, {120, 250}};
  CDrawPort *pdp = CanvasDrawPort();
  for (const Case &c : ac) {
    v3_pv->SetFOV(c.fFOV);
    v3_pv->SetDistance(c.fDistance);
    // Half the width at the target: the point on the right edge of both views.
    const FLOAT fHalf = c.fDistance * std::tan(c.fFOV * MTH_PI / 360.0f);
    for (ViewProjection vp : {VCP_BACK, VCP_PERSPECTIVE}) {
      v3_pv->SetProjection(vp);
      Matrix34f mView;
      Matrix44f mProjection;
      v3_pv->GetViewMatrix(mView);
      v3_pv->GetProjectionMatrix(mProjection, pdp);
      Vector3f vTarget;
      v3_pv->GetTarget(vTarget);
      // In the back view the camera's right is +X; the perspective camera is turned, so go along its right.
      const Vector3f vRight{mView.m00, mView.m01, mView.m02};
      // The first row of the view matrix is the camera's right axis as a unit vector in world
      // space, so a step of fHalf along it from the target lands on the right edge in either
      // projection.
      const Vector3f vEdge{vTarget.x + vRight.x * fHalf, vTarget.y + vRight.y * fHalf, vTarget.z + vRight.z * fHalf};
      EXPECT_NEAR(DeviceX(mView, mProjection, vEdge), 1.0f, 1e-4f) << c.fFOV << " " << c.fDistance << " " << vp;
    }
  }
}

TEST_F(View3DControl, TheNearPlaneIsTheClipValueOrAHundredthOfTheDistanceAndNeverZero) {
  struct Case {
    FLOAT fClip, fDistance, fNear;
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const Case ac[] = {
      {0.1f, 100.0f, 0.1f}, {0.1f, 2.0f, 0.02f}, {5.0f, 200.0f, 2.0f},
      // Damaged values: no value gives the default, a clip plane at or behind the eye the smallest one, and a
      // zero distance still leaves the plane in front of the camera.
      {fNaN, 100.0f, 0.1f},  {0.0f, 100.0f, 1e-6f}, {-3.0f, 100.0f, 1e-6f}, {0.1f, 0.0f, 1e-7f},
  };
  // For sound values the smaller of the clip value and a hundredth of the distance wins: 0.1
  // against 1 gives 0.1, 0.1 against 0.02 gives 0.02, and 5 against 2 gives 2.
  for (const Case &c : ac) {
    v3_pv->GetView3DSettings()->vs_fNearClipPlane = c.fClip;
    v3_pv->SetDistance(c.fDistance);
    // Read back from the perspective frustum; the box of an axis view takes the same near value.
    Matrix44f m;
    v3_pv->GetProjectionMatrix(m, CanvasDrawPort());
    // The expected values run from 2 down to 1e-7, so the tolerance is a share of each. A fixed
    // one would accept nearly anything for the smallest.
    EXPECT_NEAR(mthGetNearDistance(m), c.fNear, c.fNear * 1e-3f) << c.fClip << " " << c.fDistance;
  }
}

TEST_F(View3DControl, APortWithoutHeightIsSquareAndTheMatrixStaysFinite) {
  // With a height of 0, the ratio of width to height would be a division by zero. Equal scales in
  // m00 and m11 show that the ratio was taken as 1.
  CDrawPort dp = CanvasDrawPort()->GetSubDrawPort(Box2l{0, 0, 40, 0});
  for (ViewProjection vp : {VCP_TOP, VCP_PERSPECTIVE}) {
    v3_pv->SetProjection(vp);
    Matrix44f m;
    v3_pv->GetProjectionMatrix(m, &dp);
    EXPECT_TRUE(std::isfinite(m.m11)) << vp;
    EXPECT_EQ(m.m00, m.m11) << vp;
  }
}

TEST_F(View3DControl, DamagedSettingsAreClampedWhereTheCameraUsesThem) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  struct Case {
    FLOAT fFOV;
    INDEX iProjection;
    FLOAT fMinDistance;
    FLOAT fFOVUsed;
    ViewProjection vpUsed;
    FLOAT fMinUsed;
  };
  // Angles and distances that are not finite fall back to a default, while finite ones out of
  // range go to the nearest limit: an infinite angle becomes 90, but 1e30 becomes 179 and -20
  // becomes 1. The projection numbers 7, -1 and 1000 name no view and become perspective, while 3
  // is the front view and is kept.
  const Case ac[] = {
      {fNaN, 7, fNaN, 90, VCP_PERSPECTIVE, 0.002f},
      {fInf, -1, -5.0f, 90, VCP_PERSPECTIVE, 1e-5f},
      {1e30f, 3, 1e30f, 179, VCP_FRONT, 1e6f},
      {-20.0f, 1000, 0.5f, 1, VCP_PERSPECTIVE, 0.5f},
  };
  // The records come back through the metadata, as a stored layout brings them.
  for (const Case &c : ac) {
    CView3DSettings *pvs = v3tNewSettings(VCP_PERSPECTIVE, SP_NONE);
    pvs->vs_fFOV = c.fFOV;
    pvs->vs_vpProjection = ViewProjection(c.iProjection);
    pvs->vs_fMinTargetDistance = c.fMinDistance;
    CViewSettings *pvsLoaded = guiCloneViewSettings(pvs);
    ASSERT_NE(pvsLoaded, nullptr);
    v3_pv->SetSettings(*pvsLoaded);
    guiDeleteViewSettings(pvsLoaded);
    guiDeleteViewSettings(pvs);
    EXPECT_EQ(v3_pv->GetFOV(), c.fFOVUsed) << c.fFOV;
    EXPECT_EQ(v3_pv->GetProjection(), c.vpUsed) << c.iProjection;
    EXPECT_EQ(v3_pv->GetMinTargetDistance(), c.fMinUsed) << c.fMinDistance;
    Matrix44f m;
    v3_pv->GetProjectionMatrix(m, CanvasDrawPort());
    for (FLOAT f : {m.m00, m.m11, m.m22, m.m23}) EXPECT_TRUE(std::isfinite(f)) << c.fFOV;
  }
}

TEST_F(View3DControl, SettingsAreMade3DOncePlainSettingsGiveOnlyTheBackColour) {
  CView3DSettings *pvsOwn = v3_pv->GetView3DSettings();
  ASSERT_NE(pvsOwn, nullptr);
  CView3DSettings *pvs3 = v3tNewSettings(VCP_LEFT, SP_7);
  pvs3->vs_idBackColor = IDENT("Color.A");
  pvs3->vs_fFOV = 45;
  pvs3->vs_fNearClipPlane = 0.5f;
  pvs3->vs_fMinTargetDistance = 0.25f;
  v3_pv->SetSettings(*pvs3);
  guiDeleteViewSettings(pvs3);
  // The view keeps its settings object and copies the new values into it, so the pointer taken at
  // the start goes on showing the current values. The checks below rely on that.
  EXPECT_EQ(v3_pv->GetView3DSettings(), pvsOwn);
  EXPECT_EQ(pvsOwn->vs_idBackColor, IDENT("Color.A"));
  EXPECT_EQ(pvsOwn->vs_vpProjection, VCP_LEFT);
  EXPECT_EQ(pvsOwn->vs_Placement, SP_7);
  EXPECT_EQ(pvsOwn->vs_fFOV, 45.0f);
  EXPECT_EQ(pvsOwn->vs_fNearClipPlane, 0.5f);
  EXPECT_EQ(pvsOwn->vs_fMinTargetDistance, 0.25f);
  CViewSettings vsPlain;
  vsPlain.vs_idBackColor = IDENT("Color.B");
  v3_pv->SetSettings(vsPlain);
  EXPECT_EQ(pvsOwn->vs_idBackColor, IDENT("Color.B"));
  EXPECT_EQ(pvsOwn->vs_vpProjection, VCP_LEFT);
  EXPECT_EQ(pvsOwn->vs_fFOV, 45.0f);
  // A view given plain settings first still gets 3D settings.
  CView3DControl *pvFresh = edGetView3DControl(
      guiCreateControl(v3_ptd, IDENT("Control.View3D"), CGNodeRect(Box2l{0, 0, 8, 8}), IDENT("Fresh")));
  ASSERT_NE(pvFresh, nullptr);
  pvFresh->SetSettings(vsPlain);
  ASSERT_NE(pvFresh->GetView3DSettings(), nullptr);
  EXPECT_EQ(pvFresh->GetView3DSettings()->vs_vpProjection, VCP_PERSPECTIVE);
}

TEST_F(View3DControl, AViewWithoutSettingsIsAPerspectiveOfNinetyDegreesReportedOnce) {
  CView3DControl *pv = edGetView3DControl(
      guiCreateControl(v3_ptd, IDENT("Control.View3D"), CGNodeRect(Box2l{0, 0, 32, 32}), IDENT("Bare")));
  ASSERT_NE(pv, nullptr);
  pv->SetDocument(v3_ptd);
  TakeCodeGuards();
  EXPECT_EQ(pv->GetFOV(), 90.0f);
  EXPECT_EQ(pv->GetProjection(), VCP_PERSPECTIVE);
  const INDEX ctFirst = TakeCodeGuards();
  EXPECT_GE(ctFirst, 1);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(pv->GetFOV(), 90.0f);
    EXPECT_EQ(pv->GetProjection(), VCP_PERSPECTIVE);
  }
  EXPECT_EQ(TakeCodeGuards(), 0);
  // The toolbar has nothing to bind without settings, and the matrices still come out whole.
  Matrix44f m;
  pv->GetProjectionMatrix(m, nullptr);
  EXPECT_TRUE(std::isfinite(m.m00));
  pv->FillToolbar(pv);
  EXPECT_EQ(pv->GetEditorHolder(), nullptr);
}

TEST_F(View3DControl, TheToolbarListsTheSevenProjectionsAndSetsTheOneChosenAndIsMadeOnce) {
  v3_pv->CreateToolbar();
  v3_pv->CreateToolbar();
  ASSERT_TRUE(StepUntilIdle());
  CGuiNode *pgnHolder = v3_pv->GetEditorHolder();
  ASSERT_NE(pgnHolder, nullptr);
  INDEX ctDropDowns = 0;
  CDropDownControl *pddc = nullptr;
  std::vector<std::string> astrNames;
  // The strip sits on top, 18 pixels high; the drop-down takes its first 100 pixels.
  CGuiNode *pgnStrip = guiFindChild(v3_pv, IDENT("View 3D control toolbar"), GFC_HIDDEN);
  ASSERT_NE(pgnStrip, nullptr);
  EXPECT_EQ(guiGetAbsoluteBox(pgnStrip).GetHeight(), 18);
  // A depth-first search with its own stack over the nodes below the strip. It goes on after the
  // first hit, so that a second drop-down, as from a toolbar filled twice, would be counted.
  std::vector<CGuiNode *> apgn = {pgnStrip};
  while (!apgn.empty()) {
    CGuiNode *pgn = apgn.back();
    apgn.pop_back();
    if (guiIsOfClass(pgn, CDropDownControl::mdGetStaticType())) {
      ctDropDowns++;
      pddc = static_cast<CDropDownControl *>(pgn);
    }
    for (INDEX i = 0; i < pgn->gn_pgnp->gnp_cgnChildNodes.Count(); i++) {
      apgn.push_back(pgn->gn_pgnp->gnp_cgnChildNodes[i]);
    }
  }
  ASSERT_EQ(ctDropDowns, 1);
  for (INDEX i = 0; i < pddc->ddc_addmMembers.Count(); i++) {
    astrNames.push_back(pddc->ddc_addmMembers[i].ddm_strName.ConstData());
  }
  EXPECT_EQ(astrNames,
            (std::vector<std::string>{"Top", "Bottom", "Back", "Front", "Right", "Left", "Perspective"}));
  guiDropDownSelect(guiGetNodeInterface(pddc), IDENT("Right"));
  EXPECT_EQ(v3_pv->GetProjection(), VCP_RIGHT);
  EXPECT_EQ(guiGetAbsoluteBox(pddc).GetWidth(), 100);
}

// ---- Grid letters ----

TEST_F(View3DControl, TheGridLettersOfEachAxisViewNameTheAxesAtTheEdges) {
  struct Case {
    ViewProjection vp;
    const char *astrRightLeftTopBottom[4];
  };
  // The letters agree with the view matrices tested above: in the top view the right axis is (1,
  // 0, 0) and the up axis (0, 0, -1), hence "+X" at the right and "-Z" on top.
  const Case ac[] = {
      {VCP_TOP, {"+X", "-X", "-Z", "+Z"}},   {VCP_BOTTOM, {"+X", "-X", "+Z", "-Z"}},
      {VCP_BACK, {"+X", "-X", "+Y", "-Y"}},  {VCP_FRONT, {"-X", "+X", "+Y", "-Y"}},
      {VCP_RIGHT, {"-Z", "+Z", "+Y", "-Y"}}, {VCP_LEFT, {"+Z", "-Z", "+Y", "-Y"}},
  };
  // Two glyphs of 7 pixels, 12 high, kept inside the 64 x 64 port.
  const SLONG aslX[4] = {50, 0, 25, 25}, aslY[4] = {26, 26, 0, 52};
  // The positions follow from a text 14 wide and 12 high: the right edge gives 64 - 14 = 50, the
  // bottom 64 - 12 = 52, and centring gives 50 / 2 = 25 across and 52 / 2 = 26 down.
  for (const Case &c : ac) {
    v3_pv->SetProjection(c.vp);
    CStaticStackArray<CGridLabel> agl;
    v3_pv->GetGridLabels(CanvasDrawPort(), agl);
    ASSERT_EQ(agl.Count(), 4);
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_STREQ(agl[i].gl_strText, c.astrRightLeftTopBottom[i]) << c.vp << " edge " << i;
      EXPECT_EQ(agl[i].gl_slX, aslX[i]) << c.vp << " edge " << i;
      EXPECT_EQ(agl[i].gl_slY, aslY[i]) << c.vp << " edge " << i;
    }
  }
}

TEST_F(View3DControl, TheTopViewPaintsItsLettersInBlackAtTheEdges) {
  v3_pv->SetProjection(VCP_TOP);
  CDrawPort *pdp = CanvasDrawPort();
  gfuBeginDrawPort(pdp, TRUE);
  gfuFillDrawPort(0xFFFFFFFF);
  v3_pv->PaintGrid(pdp);
  gfuPopDrawPort();
  KeepImage(SaveImage(), "View3DTopGridLetters");
  // Each glyph's ink is 5 x 7 pixels one pixel into its cell: "+X" at the right, "-Z" on top, "-X" at the left,
  // "+Z" at the bottom.
  struct Ink {
    PIX x, y;
  };
  // The points are the middles of the glyphs, where these letters and signs all have ink. "+X"
  // starts at (50, 26) and its ink at (51, 27), so the middle of the plus is (53, 30), and that of
  // the X, one cell of 7 pixels further, is (60, 30).
  for (const Ink &ink : {Ink{53, 30}, Ink{60, 30}, Ink{28, 4}, Ink{35, 4}, Ink{3, 30}, Ink{28, 56}}) {
    EXPECT_EQ(Pixel(ink.x, ink.y), COLOR(0xFF000000)) << ink.x << "," << ink.y;
  }
  // Between the letters nothing is black.
  for (const Ink &ink : {Ink{32, 20}, Ink{45, 30}, Ink{20, 30}, Ink{32, 45}}) {
    EXPECT_NE(Pixel(ink.x, ink.y), COLOR(0xFF000000)) << ink.x << "," << ink.y;
  }
}

TEST_F(View3DControl, InPerspectiveTheLettersStandAboveTheVisibleGridEdges) {
  // Looking down 45 degrees at the origin from 10 units: the far edge (-Z) lies above the near one (+Z), and
  // +X lies right of -X.
  v3_pv->SetTarget({0, 0, 0});
  v3_pv->SetOrientation({0, -MTH_PI / 4, 0});
  v3_pv->SetDistance(10);
  CStaticStackArray<CGridLabel> agl;
  v3_pv->GetGridLabels(CanvasDrawPort(), agl);
  std::vector<std::string> astr;
  SLONG aslX[4] = {}, aslY[4] = {};
  for (INDEX i = 0; i < agl.Count(); i++) {
    astr.push_back(agl[i].gl_strText);
    const INDEX j = astr.back() == "+X" ? 0 : astr.back() == "-X" ? 1 : astr.back() == "+Z" ? 2 : 3;
    aslX[j] = agl[i].gl_slX;
    aslY[j] = agl[i].gl_slY;
  }
  // The grid is wider than the view: only the edges in front of the camera and inside the frustum show.
  for (const std::string &str : astr) EXPECT_TRUE(str == "+X" || str == "-X" || str == "+Z" || str == "-Z");
  // The places are compared only when all four edges are in sight. Here y grows downwards, so the
  // far edge, which stands higher, has the smaller value.
  if (astr.size() == 4) {
    EXPECT_GT(aslX[0], aslX[1]);
    EXPECT_LT(aslY[3], aslY[2]);
  }
}

// ---- Commands and the tools ----

TEST_F(View3DControl, FunctionKeysOfAFocusedViewSwitchItsProjection) {
  guiSetFocusedControl(v3_pv);
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_EQ(guiGetFocusedControl(), v3_pv);
  struct Case {
    std::vector<INDEX> aiKeys;
    ViewProjection vp;
  };
  const Case ac[] = {
      {{SCAN_F5}, VCP_TOP},
      {{SCAN_LSHIFT, SCAN_F5}, VCP_BOTTOM},
      {{SCAN_F8}, VCP_PERSPECTIVE},
  };
  for (const Case &c : ac) {
    for (INDEX iKey : c.aiKeys) InjectKey(iKey, TRUE);
    for (auto it = c.aiKeys.rbegin(); it != c.aiKeys.rend(); ++it) InjectKey(*it, FALSE);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(v3_pv->GetProjection(), c.vp) << c.aiKeys.size();
  }
  // Escape flies; the view holds both captures until it lands.
  PressKeys({SCAN_ESCAPE});
  EXPECT_TRUE(v3_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), v3_pv);
  EXPECT_EQ(guiGetKeyboardCapture(), v3_pv);
  PressKeys({SCAN_ESCAPE});
  EXPECT_FALSE(v3_pv->IsFlying());
  EXPECT_EQ(guiGetMouseCapture(), nullptr);
  EXPECT_EQ(guiGetKeyboardCapture(), nullptr);
}

} // namespace

// A tool that notes the view calls it gets.
class CView3DTestTool : public CTool {
  MD_DECLARE_CLASS(CView3DTestTool)
public:
  // The comma notes the call and then answers FALSE, so the view sees the event as declined and
  // goes on with its own handling. The capture check in the tools test depends on this.
  BOOL OnMouse(MouseEventType, const Vector2l &) override { return edtNote("mouse"), FALSE; }
  INDEX OnFlyMouse(MouseEventType, const Vector2l &) override { return edtNote("fly mouse"), 0; }
  INDEX OnViewKeyboard(KeyboardEventType, INDEX) override { return edtNote("key"), 0; }
  INDEX OnFlyKeyboard(KeyboardEventType, INDEX) override { return edtNote("fly key"), 0; }
};

// An editor whose tools the test fills.
class CView3DTestEditor : public CBaseEditor {
  MD_DECLARE_CLASS(CView3DTestEditor)
public:
  CToolsHolder v3te_thoTools;
  CToolsHolder *GetToolsHolder() override { return &v3te_thoTools; }
};

MD_MODULE("EditorTest");
MD_BEGIN_CLASS(CView3DTestTool, CTool, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CView3DTestEditor, CBaseEditor, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

class View3DTools : public View3DControl {
protected:
  void SetUp() override {
    View3DControl::SetUp();
    v3t_pe = memNew<CView3DTestEditor>();
    // Placed in the slot directly, without StartTool, so no start or activation is run. The
    // handler owns the tool from here and deletes it when the editor goes.
    v3t_pe->v3te_thoTools.tho_thHandler.th_ptlDefaultTool = memNew<CView3DTestTool>();
    MakeCurrent(v3_ptd, v3t_pe);
    edtJournal().clear();
  }
  void TearDown() override {
    // Leaves the view landed whatever state a test ended in. A flying view lands at the first
    // toggle; one on the ground takes off and is brought down by the second.
    v3_pv->ToggleFlyMode();
    if (v3_pv->IsFlying()) v3_pv->ToggleFlyMode();
    v3_ptd->td_pbeCurrent = nullptr;
    View3DControl::TearDown();
    // Deleted after the base teardown, so that the editor outlives whatever that still does with
    // the view, and after td_pbeCurrent was cleared, so that the document holds no pointer to it.
    memDeleteObject(v3t_pe);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> astr = edtJournal();
    edtJournal().clear();
    return astr;
  }
  CView3DTestEditor *v3t_pe = nullptr;
};

TEST_F(View3DTools, ToolsGetTheMouseOnlyWhenNotFlyingWithoutSpaceOrCaptureAndKeysOnlyOutsideFlight) {
  Vector2l v{10, 10};
  v3_pv->OnMouse(MET_MOUSE_MOVE, v);
  v3_pv->OnKeyboard(KET_DIRECT_KEY_PRESS, 0x42, 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"mouse", "key"}));
  // Space held: the mouse is the camera's.
  InjectKey(SCAN_SPACE, TRUE);
  v3_pv->OnMouse(MET_MOUSE_MOVE, v);
  // The view goes by the state of the key, which the mouse call does not carry, so space must be
  // let go or it would affect the steps below.
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_EQ(Take(), (std::vector<std::string>{}));
  // A press the tools declined gives the view the capture: the tools wait for the release.
  v3_pv->OnMouse(MET_LMOUSE_DOWN, v);
  EXPECT_EQ(v3_pv->vc_ulMouseCapture, VMC_LEFT);
  v3_pv->OnMouse(MET_MOUSE_MOVE, v);
  v3_pv->OnMouse(MET_LMOUSE_UP, v);
  // The one note is the press, offered to the tools before the view took the capture. The move,
  // and the release that ended the capture, went to the view alone.
  EXPECT_EQ(Take(), (std::vector<std::string>{"mouse"}));
  EXPECT_EQ(v3_pv->vc_ulMouseCapture, 0u);
  // Flying: mouse and keys go to the tools' fly operations only.
  v3_pv->ToggleFlyMode();
  ASSERT_TRUE(v3_pv->IsFlying());
  v3_pv->OnMouse(MET_MOUSE_MOVE, v);
  v3_pv->OnKeyboard(KET_DIRECT_KEY_PRESS, 0x42, 1);
  // That "mouse" and "key" are missing is part of the check: flight swaps the tools' operations,
  // it does not add to them.
  EXPECT_EQ(Take(), (std::vector<std::string>{"fly mouse", "fly key"}));
}

} // namespace
