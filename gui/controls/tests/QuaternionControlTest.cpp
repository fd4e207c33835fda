/*
 * Checks a control that shows a quaternion as three angles in edit boxes and writes edits back to
 * a bound member. The fixture owns the object holding the rotation, a data source exposing it and
 * a counter raised by a data-change listener at every store. A typed angle goes through injected
 * keys into a box, is taken by the control on Enter and reaches the member in the next idle step.
 * Tests therefore step the GUI until idle before they read the member or the counter. Changes in
 * the other direction are picked up by UpdateFromData, which answers whether there was anything
 * new to take.
 */
#include "gui/controls/QuaternionControl.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

MD_MODULE("GuiQuaternionTest");

// A rotation held one level down, so that every store is heard by the data-change listeners.
class CRotationHolder : public CObject {
  MD_DECLARE_CLASS(CRotationHolder)
public:
  Quaternion4f rh_qRotation;
};

MD_BEGIN_CLASS(CRotationHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(rh_qRotation, "1").Label("Rotation")
MD_END_CLASS();

namespace {

const INDEX QC_SC_ENTER = 0x1C, QC_SC_A = 0x1E;
// sin 45 and cos 45 degrees; sin and cos of 22.5 degrees.
const FLOAT S45 = 0.70710677f, S22 = 0.38268343f, C22 = 0.92387953f;

class CRotationHolderSource : public CDataSource {
public:
  // Not owned: it points at the fixture's holder and is set in SetUp before a path is built on
  // this source.
  CRotationHolder *hs_prh = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(CRotationHolder::mdGetStaticType(), hs_prh); }
};

// The first argument is the pointer given at registration, here the fixture's store counter.
void CountStore(void *pct, CDataType *, void *, CDataType *, void *) { ++*static_cast<INDEX *>(pct); }

class QuaternionControlTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    mdRunRegistrations("GuiQuaternionTest");
    StartGui(192, 32);
    qct_hs.hs_prh = &qct_rh;
    guiAddDataPostChangeListener(&CountStore, &qct_ctStores);
  }
  void TearDown() override {
    // The listener holds a pointer into this fixture, so it must go before the fixture does.
    // Removal names the same function and pointer pair as the registration.
    guiRemoveDataPostChangeListener(&CountStore, &qct_ctStores);
    CControlTest::TearDown();
  }

  // Creates the control, collects its edit boxes into qct_apecBoxes and binds it to the holder's
  // rotation if asked. The boxes end up as 0 heading, 1 pitch and 2 banking, the order GetAngle
  // uses too.
  CQuaternionControl *Make(BOOL bBind) {
    CBaseControl *pbc = MakeControl("Control.Quaternion", nullptr, Box2l{0, 0, 180, 20}, "Quaternion");
    CQuaternionControl *pqc = static_cast<CQuaternionControl *>(pbc);
    // The boxes left to right.
    std::vector<CEditControl *> apec;
    CChildListCopy clc(pqc);
    for (INDEX i = 0; i < clc.Count(); i++) {
      CEditControl *pec = guiGetEditControl(guiGetNodeInterface(clc.Get(i)));
      if (pec == nullptr) continue;
      pec->SetFont(IDENT("DefaultFont"), IDENT("Font.Test"));
      apec.push_back(pec);
    }
    // The boxes are sorted by their absolute position, so the layout has to be done first.
    StepUntilIdle();
    std::sort(apec.begin(), apec.end(), [](CEditControl *a, CEditControl *b) {
      return guiGetAbsoluteBox(a).x0 < guiGetAbsoluteBox(b).x0;
    });
    qct_apecBoxes = apec;
    if (bBind) {
      CDataPath dp;
      EXPECT_TRUE(CDataPath(&qct_hs).FindByCodeName(dp, "rh_qRotation"));
      pqc->SetDataPath(dp, "");
    }
    return pqc;
  }
  void Type(INDEX iScan, const char *strText) {
    // Only the key press carries text; the release passes an empty string, so a character is
    // entered once.
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, TRUE, strText);
    PumpMessages();
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, FALSE, "");
    PumpMessages();
  }
  // Replaces a box's text by typing and applies it with Enter.
  void Enter(INDEX iBox, const char *strText) {
    guiSetFocusedControl(qct_apecBoxes[iBox]);
    // With everything selected, the first typed character replaces the old text instead of adding
    // to it.
    qct_apecBoxes[iBox]->SelectAll();
    // Every character uses the same scan code, since the text sent along decides what is entered.
    for (const char *pch = strText; *pch != 0; pch++) Type(QC_SC_A, std::string(1, *pch).c_str());
    Type(QC_SC_ENTER, "\r");
  }
  // Compares bytes, not values: even a change from 0 to -0 counts as a difference, so a recomputed
  // rotation that is merely close fails.
  static BOOL SameBits(const Quaternion4f &q1, const Quaternion4f &q2) {
    return std::memcmp(&q1, &q2, sizeof(q1)) == 0;
  }

  CRotationHolder qct_rh;
  CRotationHolderSource qct_hs;
  INDEX qct_ctStores = 0;
  std::vector<CEditControl *> qct_apecBoxes;
};

// Compares component by component, so q and -q do not match although they are the same rotation.
void ExpectNear(const Quaternion4f &q, const Quaternion4f &qExpected) {
  EXPECT_NEAR(q.x, qExpected.x, 1e-5f);
  EXPECT_NEAR(q.y, qExpected.y, 1e-5f);
  EXPECT_NEAR(q.z, qExpected.z, 1e-5f);
  EXPECT_NEAR(q.w, qExpected.w, 1e-5f);
}

TEST_F(QuaternionControlTest, ThreeThinBoxesShareTheWidthInThirds) {
  Make(FALSE);
  ASSERT_EQ(qct_apecBoxes.size(), 3u);
  // 180 pixels over three boxes give 60 each; one pixel of rounding is allowed.
  const SLONG aslLeft[3] = {0, 60, 120};
  for (INDEX i = 0; i < 3; i++) {
    const Box2l box = guiGetAbsoluteBox(qct_apecBoxes[i]);
    EXPECT_NEAR(box.x0, aslLeft[i], 1) << i;
    EXPECT_NEAR(box.x1, aslLeft[i] + 60, 1) << i;
    EXPECT_EQ(box.y1 - box.y0, 20) << i;
  }
}

// Each member is shown as its angles, and showing it writes nothing back, however many idle passes follow.
TEST_F(QuaternionControlTest, ARotationIsShownAsItsAnglesAndNeverWrittenBackByViewing) {
  struct Case {
    const char *c_strName;
    Quaternion4f c_q;
    FLOAT c_afAngles[3];
  };
  // A quaternion holds the sine and cosine of half the angle: heading 90 puts sin 45 in y and cos
  // 45 in w, pitch 45 puts sin 22.5 in x. The angles are listed as heading, pitch, banking.
  const Case cases[] = {
      {"identity", {0, 0, 0, 1}, {0, 0, 0}},
      {"heading 90", {0, S45, 0, S45}, {90, 0, 0}},
      {"pitch 45", {S22, 0, 0, C22}, {0, 45, 0}},
      {"banking -90", {0, 0, -S45, S45}, {0, 0, -90}},
  };
  for (const Case &c : cases) {
    qct_rh.rh_qRotation = c.c_q;
    qct_ctStores = 0;
    CQuaternionControl *pqc = Make(TRUE);
    for (INDEX iPass = 0; iPass < 3; iPass++) StepUntilIdle();
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_NEAR(pqc->GetAngle(i), c.c_afAngles[i], 1e-3f) << c.c_strName << " angle " << i;
      EXPECT_NEAR(qct_apecBoxes[i]->GetValueFloat(), c.c_afAngles[i], 1e-3f) << c.c_strName << " box " << i;
    }
    EXPECT_EQ(qct_ctStores, 0) << c.c_strName;
    EXPECT_TRUE(SameBits(qct_rh.rh_qRotation, c.c_q)) << c.c_strName;
    EXPECT_FALSE(pqc->UpdateFromData()) << c.c_strName;
    // The control is bound to the same member as the next case's, so it is removed before that
    // case changes the member.
    guiDestroyNode(pqc);
    StepUntilIdle();
  }
}

// Pitch 45 after heading 90: q_H(90) q_P(45) = (s45 s22, s45 c22, -s45 s22, s45 c22).
TEST_F(QuaternionControlTest, AnAngleTypedIntoABoxIsStoredOnceInTheNextIdleStep) {
  qct_rh.rh_qRotation = {0, S45, 0, S45};
  CQuaternionControl *pqc = Make(TRUE);
  StepUntilIdle();
  // Box 1 is the pitch; the heading of 90 comes from the member and must survive the edit.
  Enter(1, "45");
  // The control has the angle as soon as Enter is handled, while the store waits for the idle step
  // below.
  EXPECT_FLOAT_EQ(pqc->GetAngle(1), 45.0f);
  StepUntilIdle();
  EXPECT_EQ(qct_ctStores, 1);
  // In numbers about (0.271, 0.653, -0.271, 0.653).
  ExpectNear(qct_rh.rh_qRotation, {S45 * S22, S45 * C22, -S45 * S22, S45 * C22});
  // What it stored is what it holds: no further refresh.
  EXPECT_FALSE(pqc->UpdateFromData());
  StepUntilIdle();
  EXPECT_EQ(qct_ctStores, 1);
}

TEST_F(QuaternionControlTest, AnAngleThatDoesNotScanIsRefusedAndNothingIsStored) {
  qct_rh.rh_qRotation = {0, S45, 0, S45};
  CQuaternionControl *pqc = Make(TRUE);
  StepUntilIdle();
  Enter(0, "east");
  StepUntilIdle();
  EXPECT_TRUE(qct_apecBoxes[0]->IsTextRefused());
  // The refused text leaves the control's own angle at the member's 90, so there is no change to
  // store.
  EXPECT_NEAR(pqc->GetAngle(0), 90.0f, 1e-3f);
  EXPECT_EQ(qct_ctStores, 0);
  EXPECT_TRUE(SameBits(qct_rh.rh_qRotation, {0, S45, 0, S45}));
}

TEST_F(QuaternionControlTest, AMemberWithNaNIsTakenOnceAndNotStoredOnEveryPass) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  // NaN is unequal even to itself, so a plain value comparison would find a change on every pass;
  // the repeated idle steps would expose that.
  qct_rh.rh_qRotation = {fNaN, 0, 0, 1};
  CQuaternionControl *pqc = Make(TRUE);
  for (INDEX iPass = 0; iPass < 4; iPass++) StepUntilIdle();
  EXPECT_EQ(qct_ctStores, 0);
  EXPECT_FALSE(pqc->UpdateFromData());
  EXPECT_TRUE(std::isnan(qct_rh.rh_qRotation.x));
}

TEST_F(QuaternionControlTest, ARefreshTakesAMemberThatDiffersInOneComponentWhole) {
  qct_rh.rh_qRotation = {0, 0, 0, 1};
  CQuaternionControl *pqc = Make(TRUE);
  StepUntilIdle();
  EXPECT_FALSE(pqc->UpdateFromData());
  // A direct assignment bypasses the listeners, so the counter stays at 0 unless the control
  // itself writes.
  qct_rh.rh_qRotation = {0, 0, -S45, S45};
  EXPECT_TRUE(pqc->UpdateFromData());
  EXPECT_NEAR(pqc->GetAngle(2), -90.0f, 1e-3f);
  // The control remembers the member's exact bits, not a quaternion rebuilt from the angles, which
  // could differ by rounding and look like a change.
  EXPECT_TRUE(SameBits(pqc->qc_qStored, {0, 0, -S45, S45}));
  StepUntilIdle();
  EXPECT_EQ(qct_ctStores, 0);
}

TEST_F(QuaternionControlTest, AnUnboundControlKeepsTheTypedAnglesAndStoresNothing) {
  CQuaternionControl *pqc = Make(FALSE);
  StepUntilIdle();
  // Without a data path there is no member to refresh from, so the 30 must still be there after
  // the idle step.
  Enter(2, "30");
  StepUntilIdle();
  EXPECT_FLOAT_EQ(pqc->GetAngle(2), 30.0f);
  EXPECT_EQ(qct_ctStores, 0);
}

TEST_F(QuaternionControlTest, TheDefaultStyleChoosesTheControlForQuaternionMembers) {
  EXPECT_EQ(guiGetControlLink(IDENT("Quaternion4f")), IDENT("Control.Quaternion"));
  Make(FALSE);
  ASSERT_EQ(qct_apecBoxes.size(), 3u);
}

} // namespace
