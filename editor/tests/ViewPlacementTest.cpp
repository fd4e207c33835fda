/*
 * Checks how a 3D view keeps its camera: angles folded into one turn, a record that views with the
 * same shared number have in common, a manager that can answer in a placement's stead, and damaged
 * numbers clamped on reading. The tests with views run on a fixture that makes a fresh document
 * and empties the count of code guard reports, so TakeCodeGuards later returns just what the
 * test's own calls reported. Views are driven through their setters and getters, while the tests
 * look into vc_vpPlacement or the document's custom data to see or spoil what is stored.
 */
#include "core/base/Memory.h"
#include "editor/DocumentPanel.h"
#include "editor/ViewPlacement.h"
#include "editor/tests/View3DTestSupport.h"
#include "gui/core/Profiles.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ViewPlacementAngles, EveryAngleIsFoldedIntoMinusPiToPi) {
  struct Case {
    FLOAT fAngle, fStored;
  };
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  // Whole turns are added or taken away until the angle fits: 9pi/4 - 2pi = pi/4, and -7pi/2 + 4pi
  // = pi/2. The range is half open, so pi itself becomes -pi. NaN and both infinities become 0.
  const Case ac[] = {
      {3 * MTH_PI / 2, -MTH_PI / 2}, {MTH_PI, -MTH_PI}, {-MTH_PI, -MTH_PI}, {0, 0}, {MTH_PI / 4, MTH_PI / 4}, {-3 * MTH_PI / 2, MTH_PI / 2},
      {9 * MTH_PI / 4, MTH_PI / 4}, {-7 * MTH_PI / 2, MTH_PI / 2},
      // An angle without a value does not survive.
      {std::numeric_limits<FLOAT>::quiet_NaN(), 0}, {fInf, 0}, {-fInf, 0},
  };
  for (const Case &c : ac) {
    const FLOAT f = viewNormalizeAngle(c.fAngle);
    // The tolerance covers the rounding of multiples of pi in a FLOAT. The two range checks after
    // it are exact, and a NaN would fail them as well.
    EXPECT_NEAR(f, c.fStored, 2e-6f) << c.fAngle;
    EXPECT_GE(f, -MTH_PI) << c.fAngle;
    EXPECT_LT(f, MTH_PI) << c.fAngle;
  }
  // Exactly pi comes out as exactly minus pi.
  EXPECT_EQ(viewNormalizeAngle(MTH_PI), -MTH_PI);
}

TEST(ViewPlacementAngles, ANewPlacementLooksDownAt45DegreesFrom10Units) {
  const CView3DPlacement vp;
  EXPECT_EQ(vp.vp_vViewTarget, (Vector3f{0, 0, 0}));
  EXPECT_EQ(vp.vp_vViewOrient, (Vector3f{0, -MTH_PI / 4, 0}));
  EXPECT_EQ(vp.vp_fTargetDistance, 10.0f);
  EXPECT_EQ(vp.vp_pvpmManager, nullptr);
}

// A manager that answers a field of view and lock flags of its own.
class CTestManager : public CViewPlacementManager {
public:
  // VIEW_NO_VALUE stands for a manager without a field of view of its own; the view then falls
  // back to the one set on it.
  FLOAT tm_fFOV = VIEW_NO_VALUE;
  ULONG tm_ulLocks = 0;
  FLOAT GetFOV() override { return tm_fFOV; }
  ULONG GetLockFlags() override { return tm_ulLocks; }
};

class ViewPlacement : public CView3DFixture {
protected:
  void SetUp() override {
    CView3DFixture::SetUp();
    vpt_pdcp = MakeDocument(FALSE);
    // Drops the reports counted while the document was made, so each test starts from zero.
    TakeCodeGuards();
  }
  CView3DControl *View(SharedPlacement sp) {
    return MakeView(vpt_pdcp, Box2l{0, 0, 32, 32}, vpt_pdcp, VCP_PERSPECTIVE, sp);
  }
  CTestDocument *vpt_pdcp = nullptr;
};

TEST_F(ViewPlacement, SettingTheOrientationStoresItFolded) {
  CView3DControl *pv = View(SP_NONE);
  ASSERT_NE(pv, nullptr);
  pv->SetOrientation({3 * MTH_PI / 2, MTH_PI, -MTH_PI});
  Vector3f v;
  pv->GetOrientation(v);
  // 3pi/2 - 2pi = -pi/2 is a rounded result and needs a tolerance, whereas pi and -pi must both
  // come out as exactly -pi.
  EXPECT_NEAR(v.x, -MTH_PI / 2, 1e-6f);
  EXPECT_EQ(v.y, -MTH_PI);
  EXPECT_EQ(v.z, -MTH_PI);
}

TEST_F(ViewPlacement, TwoViewsOnTheSameSharedPlacementShowOneCameraAndAnOwnPlacementStaysApart) {
  CView3DControl *pvA = View(SP_3);
  CView3DControl *pvB = View(SP_3);
  CView3DControl *pvOwn = View(SP_NONE);
  CView3DControl *pvOther = View(SP_4);
  ASSERT_TRUE(pvA != nullptr && pvB != nullptr && pvOwn != nullptr && pvOther != nullptr);
  // The first to ask made the record with the default camera.
  Vector3f v;
  pvB->GetTarget(v);
  EXPECT_EQ(v, (Vector3f{0, 0, 0}));
  pvB->GetOrientation(v);
  EXPECT_EQ(v, (Vector3f{0, -MTH_PI / 4, 0}));
  EXPECT_EQ(pvB->GetDistance(), 10.0f);

  pvA->SetTarget({1, 2, 3});
  pvA->SetOrientation({0.5f, 0.25f, 0});
  pvA->SetDistance(7);
  pvB->GetTarget(v);
  EXPECT_EQ(v, (Vector3f{1, 2, 3}));
  pvB->GetOrientation(v);
  EXPECT_EQ(v, (Vector3f{0.5f, 0.25f, 0}));
  EXPECT_EQ(pvB->GetDistance(), 7.0f);
  // The pointers are compared, not the values: both views must work on one record, since equal
  // copies would drift apart at the next change.
  EXPECT_EQ(pvA->GetPlacement(), pvB->GetPlacement());
  Matrix34f mA, mB;
  pvA->GetViewMatrix(mA);
  pvB->GetViewMatrix(mB);
  EXPECT_EQ(mA, mB);

  // The own camera and the one under the other number still hold the defaults, so the changes made
  // through pvA reached nothing but its own record.
  for (CView3DControl *pv : {pvOwn, pvOther}) {
    pv->GetTarget(v);
    EXPECT_EQ(v, (Vector3f{0, 0, 0}));
    EXPECT_EQ(pv->GetDistance(), 10.0f);
  }
  EXPECT_EQ(pvOwn->GetPlacement(), &pvOwn->vc_vpPlacement);
  // The camera is a record of the document's custom data under the number's name.
  CCustomDataHolder *pcdh = vpt_pdcp->GetCustomDataHolder();
  CPlacementData *ppd = viewFindPlacementData(pcdh, IDENT("Shared placement 3"), FALSE);
  ASSERT_NE(ppd, nullptr);
  EXPECT_EQ(&ppd->pd_vpPlacement, pvA->GetPlacement());
  // Four views leave two records, one for SP_3 and one for SP_4: pvB found the record already
  // there, and pvOwn keeps its camera inside itself.
  EXPECT_EQ(pcdh->cdh_ccdCustomDatas.Count(), 2);
  EXPECT_EQ(TakeCodeGuards(), 0);
}

TEST_F(ViewPlacement, FindingARecordMakesOneOnlyWhenAskedAndANullHolderIsReported) {
  CCustomDataHolder *pcdh = vpt_pdcp->GetCustomDataHolder();
  const IDENT id = viewSharedPlacementName(15);
  EXPECT_EQ(id, IDENT("Shared placement 15"));
  EXPECT_EQ(viewFindPlacementData(pcdh, id, FALSE), nullptr);
  CPlacementData *ppd = viewFindPlacementData(pcdh, id, TRUE);
  ASSERT_NE(ppd, nullptr);
  EXPECT_EQ(ppd->cd_idIdentifier, id);
  EXPECT_EQ(ppd->pd_vpPlacement.vp_fTargetDistance, 10.0f);
  // Once the record exists the flag makes no difference: both calls return the same pointer, and
  // the count stays at 1 with no duplicate.
  EXPECT_EQ(viewFindPlacementData(pcdh, id, TRUE), ppd);
  EXPECT_EQ(viewFindPlacementData(pcdh, id, FALSE), ppd);
  EXPECT_EQ(pcdh->cdh_ccdCustomDatas.Count(), 1);
  // Even a request to make the record yields null without a holder. This is the one call here that
  // adds a report.
  EXPECT_EQ(viewFindPlacementData(nullptr, id, TRUE), nullptr);
  EXPECT_EQ(TakeCodeGuards(), 1);
}

TEST_F(ViewPlacement, AManagerAnswersInThePlacementsSteadAndItsMissingFieldOfViewFallsBack) {
  CView3DControl *pv = View(SP_NONE);
  ASSERT_NE(pv, nullptr);
  pv->SetFOV(70);
  CTestManager tm;
  // The link is needed in both directions: the view finds the manager through its placement, and
  // the manager reads and writes the placement it points to.
  tm.vpm_pvpPlacement = &pv->vc_vpPlacement;
  pv->vc_vpPlacement.vp_pvpmManager = &tm;
  // tm_fFOV is still VIEW_NO_VALUE, so the 70 set on the view shows through; once the manager
  // holds 30, that value wins.
  EXPECT_EQ(pv->GetFOV(), 70.0f);
  tm.tm_fFOV = 30;
  EXPECT_EQ(pv->GetFOV(), 30.0f);
  // Through the manager the orientation is folded too.
  pv->SetOrientation({3 * MTH_PI / 2, 0, 0});
  EXPECT_NEAR(pv->vc_vpPlacement.vp_vViewOrient.x, -MTH_PI / 2, 1e-6f);
  pv->SetTarget({4, 5, 6});
  pv->SetDistance(3);
  EXPECT_EQ(pv->vc_vpPlacement.vp_vViewTarget, (Vector3f{4, 5, 6}));
  EXPECT_EQ(pv->GetDistance(), 3.0f);
  // The manager lives on this test's stack, so the link is cut before it goes and the view is not
  // left with a dangling pointer.
  pv->vc_vpPlacement.vp_pvpmManager = nullptr;
}

TEST_F(ViewPlacement, AManagerWithoutAPlacementAnswersZeroAndReportsEachCallOnce) {
  CViewPlacementManager vpm;
  for (INDEX iRound = 0; iRound < 2; iRound++) {
    vpm.SetTarget({1, 1, 1});
    vpm.SetOrientation({1, 1, 1});
    vpm.SetDistance(4);
    // The nines show that the getter writes zeros itself instead of leaving the caller's vector
    // untouched.
    Vector3f v{9, 9, 9};
    vpm.GetTarget(v);
    EXPECT_EQ(v, (Vector3f{0, 0, 0}));
    v = {9, 9, 9};
    vpm.GetOrientation(v);
    EXPECT_EQ(v, (Vector3f{0, 0, 0}));
    EXPECT_EQ(vpm.GetDistance(), 0.0f);
    EXPECT_EQ(vpm.GetFOV(), VIEW_NO_VALUE);
    EXPECT_EQ(vpm.GetLockFlags(), 0u);
    // Six of the eight calls report in the first round. The second round repeats them and counts
    // 0, because a report already made is not made again.
    EXPECT_EQ(TakeCodeGuards(), iRound == 0 ? 6 : 0);
  }
}

TEST_F(ViewPlacement, AViewWithoutADocumentUsesItsOwnCameraReportedOnce) {
  CView3DControl *pv = MakeView(vpt_pdcp, Box2l{0, 0, 32, 32}, nullptr, VCP_PERSPECTIVE, SP_3);
  ASSERT_NE(pv, nullptr);
  TakeCodeGuards();
  EXPECT_EQ(pv->GetPlacement(), &pv->vc_vpPlacement);
  EXPECT_EQ(pv->GetPlacement(), &pv->vc_vpPlacement);
  EXPECT_EQ(TakeCodeGuards(), 1);
  // Asking for SP_3 without a document must not create the shared record in some other document.
  EXPECT_EQ(viewFindPlacementData(vpt_pdcp->GetCustomDataHolder(), IDENT("Shared placement 3"), FALSE), nullptr);
}

TEST_F(ViewPlacement, DamagedPlacementsFromTheProfileAreClampedWhenUsed) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strName;
    Vector3f vTarget, vOrientation;
    FLOAT fDistance;
    Vector3f vTargetUsed;
    FLOAT fDistanceUsed;
  };
  // Each component is judged by itself: {NaN, 1, 2} loses only its x and reads {0, 1, 2}. A
  // distance that is not finite falls back to 10, while a finite one is limited to 1e-5 up to 1e6,
  // so 1e30 gives 1e6 and -4 gives 1e-5.
  const Case ac[] = {
      {"Damaged 0", {fNaN, 1, 2}, {fNaN, 0, 0}, fNaN, {0, 1, 2}, 10.0f},
      {"Damaged 1", {fInf, -fInf, 5}, {0, fInf, 0}, fInf, {0, 0, 5}, 10.0f},
      {"Damaged 2", {1, 2, 3}, {0, 0, 0}, 1e30f, {1, 2, 3}, 1e6f},
      {"Damaged 3", {1, 2, 3}, {0, 0, 0}, -4.0f, {1, 2, 3}, 1e-5f},
  };
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  for (const Case &c : ac) {
    CPlacementData *ppd = viewFindPlacementData(pcdh, IDENT(c.strName), TRUE);
    ASSERT_NE(ppd, nullptr);
    ppd->pd_vpPlacement.vp_vViewTarget = c.vTarget;
    ppd->pd_vpPlacement.vp_vViewOrient = c.vOrientation;
    ppd->pd_vpPlacement.vp_fTargetDistance = c.fDistance;
  }
  // The damage has to survive the way through the saved profile; the records are looked up again
  // afterwards instead of keeping pointers from before.
  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Default/"));
  CView3DControl *pv = View(SP_NONE);
  ASSERT_NE(pv, nullptr);
  for (const Case &c : ac) {
    CPlacementData *ppd = viewFindPlacementData(guiGetPreservedDataHolder(), IDENT(c.strName), FALSE);
    ASSERT_NE(ppd, nullptr) << c.strName;
    // The fields are assigned directly, past the setters, so the damaged numbers reach the getters
    // and the matrices as they were read.
    pv->vc_vpPlacement.vp_vViewTarget = ppd->pd_vpPlacement.vp_vViewTarget;
    pv->vc_vpPlacement.vp_vViewOrient = ppd->pd_vpPlacement.vp_vViewOrient;
    pv->vc_vpPlacement.vp_fTargetDistance = ppd->pd_vpPlacement.vp_fTargetDistance;
    Vector3f v;
    pv->GetTarget(v);
    EXPECT_EQ(v, c.vTargetUsed) << c.strName;
    EXPECT_EQ(pv->GetDistance(), c.fDistanceUsed) << c.strName;
    for (ViewProjection vp : {VCP_TOP, VCP_PERSPECTIVE}) {
      pv->SetProjection(vp);
      Matrix34f mView;
      Matrix44f mProjection;
      pv->GetViewMatrix(mView);
      pv->GetProjectionMatrix(mProjection, CanvasDrawPort());
      // The matrices are walked as flat arrays from m00, 12 values for the 3x4 and 16 for the 4x4,
      // which relies on their elements lying next to each other. A damaged orientation is checked
      // only here, by the matrices staying finite.
      const FLOAT *pfView = &mView.m00;
      for (INDEX i = 0; i < 12; i++) EXPECT_TRUE(std::isfinite(pfView[i])) << c.strName << " " << vp << " " << i;
      const FLOAT *pfProjection = &mProjection.m00;
      for (INDEX i = 0; i < 16; i++) EXPECT_TRUE(std::isfinite(pfProjection[i])) << c.strName << " " << vp;
    }
  }
}

} // namespace
