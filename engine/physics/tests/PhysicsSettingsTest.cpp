// The physics console variables (their declarations and start-up values, and integer values set from the
// console) and the equation buffer's reading of body placements.

#include "core/meta/Globals.h"
#include "core/meta/TypeNames.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/tests/PhysicsTestSupport.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/VirtualMachine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The settings are process-wide variables, so they are reset on both sides of each test: a value
// left by the console test would otherwise show up as a wrong default in the table test, whichever
// runs first.
class PhysicsSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    phytRegisterMetadata();
    phyResetSettings();
  }
  void TearDown() override { phyResetSettings(); }
};

TEST_F(PhysicsSettingsTest, EveryVariableIsDeclaredWithItsTypeAndDefault) {
  struct Case {
    const char *strName;
    // The declared type name, which need not match how the value is used: phy_iEquationOrder is
    // declared BOOL and starts at 2.
    const char *strType;
    double dDefault;
  };
  const Case aCases[] = {
      {"phy_bAdaptiveIterations", "BOOL", 1},
      {"phy_iEquationOrder", "BOOL", 2},
      {"phy_fSolutionThreshold", "FLOAT", 0.1},
      {"phy_iAccIterations", "INDEX", 10},
      {"phy_fSORFactor", "FLOAT", 1.0},
      {"phy_bWarmStarting", "BOOL", 1},
      {"phy_fWarmStartFactor", "FLOAT", 0.9},
      {"phy_bTransferAngularMomentum", "BOOL", 0},
      {"phy_bFrictionIndex", "BOOL", 1},
      {"phy_iSolverSubsteps", "INDEX", 10},
      {"phy_fSubstepSize", "FLOAT", 0.01},
      {"phy_fJointFriction", "FLOAT", 0},
      {"phy_bSleeping", "BOOL", 1},
      // 1/sqrt(1000) and 1/sqrt(2).
      {"phy_fLinearVelocityThreshold", "FLOAT", 0.0316228},
      {"phy_fAngularVelocityThreshold", "FLOAT", 0.0316228},
      {"phy_fQuickSleepLinearVelocityThreshold", "FLOAT", 0.1},
      {"phy_fQuickSleepAngularVelocityThreshold", "FLOAT", 0.707107},
      {"phy_fSleepDelta", "FLOAT", 0.5},
      {"phy_fGlobalCsp", "FLOAT", 0},
      {"phy_fBallCsp", "FLOAT", 0},
      {"phy_fGlobalSp", "FLOAT", 0.2},
      {"phy_fLimitSp", "FLOAT", 0.2},
      {"phy_bTunnelingProtection", "BOOL", 1},
      {"phy_bContactReduction", "BOOL", 1},
      {"phy_iContactClusters", "BOOL", 3},
      {"phy_bDisableSphereInertiaForcing", "BOOL", 0},
      {"phy_bBouncing", "BOOL", 1},
      {"phy_bFrictionRandomized", "BOOL", 1},
      {"phy_bFrictionlessContact", "BOOL", 0},
      {"phy_bDepthCorrection", "BOOL", 1},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    CMetaGlobal *pmg = mdFindGlobal(c.strName);
    ASSERT_NE(pmg, nullptr);
    CDataType *pdt = pmg->mg_tpType.Resolve();
    ASSERT_NE(pdt, nullptr);
    EXPECT_EQ(std::string(mdtGetTypeName(pdt).ConstData()), c.strType);
    if (std::string(c.strType) == "FLOAT") {
      // The expected value is narrowed to FLOAT first, so 0.1 is rounded the same way on both
      // sides of the comparison.
      EXPECT_FLOAT_EQ(*static_cast<const FLOAT *>(pmg->mg_pAddress), FLOAT(c.dDefault));
    } else {
      // BOOL variables are read through an INDEX pointer too, which relies on both types having
      // the same size. The comparison is numeric, so phy_iContactClusters must hold exactly 3, not
      // just something true.
      EXPECT_EQ(*static_cast<const INDEX *>(pmg->mg_pAddress), INDEX(c.dDefault));
    }
  }
  // The table carries only six significant digits, so the two roots are also checked against their
  // formulas; 0.707107 is about 2e-7 from 1/sqrt(2), inside the 1e-6 allowed.
  EXPECT_NEAR(phy_fLinearVelocityThreshold, 1.0 / std::sqrt(1000.0), 1e-6);
  EXPECT_NEAR(phy_fQuickSleepAngularVelocityThreshold, 1.0 / std::sqrt(2.0), 1e-6);
}

TEST_F(PhysicsSettingsTest, CountsDeclaredAsBooleansKeepTheValuesTheConsoleSets) {
  vmGetVM();
  scrStartCompiler();
  // The start-up value is already 2, so 1 is stored first; the final 2 then has to come from the
  // second command.
  vmGetVM()->vmExecuteCommand(CString("phy_iEquationOrder = 1;"), FALSE);
  vmGetVM()->vmExecuteCommand(CString("phy_iEquationOrder = 2;"), FALSE);
  // A store that folded BOOL values to 0 or 1 would leave 1 here, and an ignored command would
  // leave the default 3.
  vmGetVM()->vmExecuteCommand(CString("phy_iContactClusters = 5;"), FALSE);
  vmGetVM()->vmExecuteCommand(CString("phy_fGlobalSp = 0.5;"), FALSE);
  scrStopCompiler();
  EXPECT_EQ(phy_iEquationOrder, 2);
  EXPECT_EQ(phy_iContactClusters, 5);
  EXPECT_FLOAT_EQ(phy_fGlobalSp, 0.5f);
}

TEST(EquationSystemTest, APlacementReadsAsTheIdentityOutsideTheMatrix) {
  phytRegisterMetadata();
  CEquationSystem eqs;
  eqs.eqs_mBodyPlacements.Resize(2, 7);
  // Row 1: position (1, 2, 3), rotation (0, 0, 0.6, 0.8).
  const FLOAT afRow[7] = {1, 2, 3, 0, 0, 0.6f, 0.8f};
  for (INDEX c = 0; c < 7; c++) eqs.eqs_mBodyPlacements.At(1, c) = afRow[c];
  CDynamicBody bo;
  struct Case {
    INDEX iSolverIndex;
    bool bIdentity;
  };
  // With two rows, 2 is the first index past the end, yet it is below the 7 columns, so a bound
  // taken from the wrong dimension would let it through. Index 0 is valid but its row is never
  // filled.
  const Case aCases[] = {{1, false}, {-1, true}, {2, true}, {7, true}, {0, false}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.iSolverIndex);
    bo.bo_iSolverIndex = c.iSolverIndex;
    const QuatVect qv = eqs.GetBodyPlacement(&bo);
    if (c.bIdentity) {
      EXPECT_EQ(qv, QuatVect::Identity());
    } else if (c.iSolverIndex == 1) {
      // QuatVect lists the rotation before the position, while the matrix row stores the position
      // first.
      EXPECT_EQ(qv, (QuatVect{{0, 0, 0.6f, 0.8f}, {1, 2, 3}}));
    } else {
      // A row never written holds zeros: read as stored, not replaced.
      EXPECT_EQ(qv, (QuatVect{{0, 0, 0, 0}, {0, 0, 0}}));
    }
  }
  EXPECT_EQ(eqs.GetBodyPlacement(nullptr), QuatVect::Identity());

  // A matrix narrower than 7 columns gives the identity for every row.
  CEquationSystem eqsNarrow;
  eqsNarrow.eqs_mBodyPlacements.Resize(2, 6);
  // A nonzero cell makes a partial read of the narrow row visible: it would give X = 5 instead of
  // the identity.
  eqsNarrow.eqs_mBodyPlacements.At(1, 0) = 5.0f;
  bo.bo_iSolverIndex = 1;
  EXPECT_EQ(eqsNarrow.GetBodyPlacement(&bo), QuatVect::Identity());
}

TEST(EquationSystemTest, RoomIsCheckedInEveryPerEquationField) {
  CEquationSystem eqs;
  eqs.eqs_mJacobianSrc.Resize(6, 6);
  eqs.eqs_mJacobianDst.Resize(6, 6);
  for (VectorXf *pv : {&eqs.eqs_vRhs, &eqs.eqs_vLow, &eqs.eqs_vHigh, &eqs.eqs_vCsp, &eqs.eqs_vCfm}) pv->Resize(6);
  // Three equations are in use out of six, so 3 + 3 = 6 just fits and 3 + 4 = 7 does not.
  eqs.eqs_iEquation = 3;
  EXPECT_TRUE(eqs.HasRoom(3));
  EXPECT_FALSE(eqs.HasRoom(4));
  // One shorter vector is enough to refuse: 3 + 3 exceeds 5, while 3 + 2 still fits, so the
  // smallest field decides.
  eqs.eqs_vCfm.Resize(5);
  EXPECT_FALSE(eqs.HasRoom(3));
  EXPECT_TRUE(eqs.HasRoom(2));
  // A negative position must be refused by itself, since -1 + 1 = 0 would pass a check of the
  // upper bound alone.
  eqs.eqs_iEquation = -1;
  EXPECT_FALSE(eqs.HasRoom(1));
}

} // namespace
