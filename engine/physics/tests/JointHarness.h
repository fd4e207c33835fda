#pragma once
// The one harness of the joint tests. Nothing steps a world, so a joint's equations are checked as rows:
// the harness presets an equation system as a solver does (rows unbounded at -3e38 .. +3e38, zero Jacobians,
// right-hand sides and softness, friction indices -1), places bodies at given placements, velocities and
// solver indices, builds the joint's equations, and checks every entry that the case says is written and
// every other entry of the system to be untouched.
//
// To see a write of a value equal to the preset (a zero Jacobian entry written over a zero), Build runs the
// joint twice: once over the solver's preset and once over a poisoned preset in which every entry holds a
// value no joint writes. An entry the case does not expect must keep the preset in both runs.
//
//   CJointHarness jh(8);                    // rows, step 0.01, building from row 0
//   CBody *pboS = jh.AddBody(0, qvSource);   // solver index 0
//   pjo->jo_pboSrc = pboS;
//   jh.ExpectRow3(JHF_RHS, 0, 0, Vector3f{0, 2, 0});
//   EXPECT_EQ(jh.Build(*pjo), 3);
//   jh.Check();

#include "core/base/Memory.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

enum JointHarnessField {
  JHF_JSRC,     // eqs_mJacobianSrc (column 0-5)
  JHF_JDST,     // eqs_mJacobianDst (column 0-5)
  JHF_RHS,      // eqs_vRhs
  JHF_LOW,      // eqs_vLow
  JHF_HIGH,     // eqs_vHigh
  JHF_CSP,      // eqs_vCsp
  JHF_CFM,      // eqs_vCfm
  JHF_FRICTION, // eqs_vFrictionIndex
};

class CJointHarness {
public:
  // A system of ctRows equations and ctBodies bodies, a step length and the row the joint starts at. The
  // settings are put back to their start-up values; a case changes the phy_* it needs after this.
  explicit CJointHarness(INDEX ctRows, FLOAT fStep = 0.01f, INDEX iFirstRow = 0, INDEX ctBodies = 4)
      : jh_ctRows(ctRows), jh_ctBodies(ctBodies), jh_fStep(fStep), jh_iFirstRow(iFirstRow) {
    phytRegisterMetadata();
    phyResetSettings();
    Allocate();
  }
  ~CJointHarness() {
    for (CBody *pbo : jh_apboBodies) memDeleteObject(pbo);
    phyResetSettings();
  }
  CJointHarness(const CJointHarness &) = delete;
  CJointHarness &operator=(const CJointHarness &) = delete;

  // A body of the kind T (a dynamic body unless said) at a solver index, with its placement and velocities
  // in the system; an index of -1 (or out of range) leaves the body outside the system.
  template <class T = CDynamicBody>
  CBody *AddBody(INDEX iSolverIndex, const QuatVect &qv = QuatVect::Identity(), const Vector3f &v = {},
                 const Vector3f &w = {}) {
    CBody *pbo = memNew<T>();
    pbo->bo_iSolverIndex = iSolverIndex;
    pbo->bo_vVelocity = v;
    pbo->bo_vAngVelocity = w;
    jh_apboBodies.push_back(pbo);
    if (iSolverIndex >= 0 && iSolverIndex < jh_ctBodies) {
      jh_aBodies.push_back({iSolverIndex, qv, v, w});
    }
    return pbo;
  }

  // The expected entries: one value, three consecutive columns of a row, three consecutive rows of a
  // vector field, or a 3x3 block.
  void Expect(JointHarnessField eField, INDEX iRow, INDEX iColumn, FLOAT f) { jh_mExpected[{eField, iRow, iColumn}] = f; }
  void ExpectColumns3(JointHarnessField eField, INDEX iRow, INDEX iColumn, const Vector3f &v) {
    Expect(eField, iRow, iColumn, v.x);
    Expect(eField, iRow, iColumn + 1, v.y);
    Expect(eField, iRow, iColumn + 2, v.z);
  }
  void ExpectRows3(JointHarnessField eField, INDEX iRow, const Vector3f &v) {
    Expect(eField, iRow, 0, v.x);
    Expect(eField, iRow + 1, 0, v.y);
    Expect(eField, iRow + 2, 0, v.z);
  }
  void ExpectBlock33(JointHarnessField eField, INDEX iRow, INDEX iColumn, const Matrix33f &m) {
    for (INDEX i = 0; i < 3; i++) ExpectColumns3(eField, iRow + i, iColumn, m.GetRow(i));
  }
  // An equation's bounds.
  void ExpectBounds(INDEX iRow, FLOAT fLow, FLOAT fHigh) {
    Expect(JHF_LOW, iRow, 0, fLow);
    Expect(JHF_HIGH, iRow, 0, fHigh);
  }

  // Builds the joint over both presets and returns what the build over the solver's preset returned (the
  // two builds must agree, also in the joint's bits).
  INDEX Build(CJoint &jo) {
    return BuildBy([&](CEquationSystem &eqs) { return jo.BuildEquations(eqs); });
  }
  // The same for any builder of rows (a limit's, say): fn(system) returns the count of rows it wrote.
  template <class Fn> INDEX BuildBy(Fn fn) {
    Preset(false);
    const INDEX ct = fn(jh_eqs);
    Snapshot(jh_aClean);
    Preset(true);
    const INDEX ctPoisoned = fn(jh_eqs);
    Snapshot(jh_aPoisoned);
    EXPECT_EQ(ct, ctPoisoned) << "the build depends on what the rows held before";
    Preset(false);
    fn(jh_eqs);
    return ct;
  }

  // Every expected entry holds its value after both builds; every other entry holds its preset.
  void Check(FLOAT fTolerance = 1e-4f) const {
    CheckRun(jh_aClean, false, fTolerance);
    CheckRun(jh_aPoisoned, true, fTolerance);
  }

  CEquationSystem &System() { return jh_eqs; }

  // Whether two FLOATs are the same bit for bit (the unbounded values are compared this way).
  static bool SameBits(FLOAT f1, FLOAT f2) {
    ULONG ul1, ul2;
    std::memcpy(&ul1, &f1, sizeof(ul1));
    std::memcpy(&ul2, &f2, sizeof(ul2));
    return ul1 == ul2;
  }

private:
  using Key = std::tuple<JointHarnessField, INDEX, INDEX>;
  struct CPlacedBody {
    INDEX pb_iIndex;
    QuatVect pb_qv;
    Vector3f pb_v;
    Vector3f pb_w;
  };
  struct CEntry {
    Key en_key;
    FLOAT en_f;
  };
  // A value no joint writes: what a poisoned entry holds.
  static constexpr FLOAT JH_POISON = -12345.678f;

  void Allocate() {
    jh_eqs.eqs_mJacobianSrc.Resize(jh_ctRows, 6);
    jh_eqs.eqs_mJacobianDst.Resize(jh_ctRows, 6);
    jh_eqs.eqs_vRhs.Resize(jh_ctRows);
    jh_eqs.eqs_vLow.Resize(jh_ctRows);
    jh_eqs.eqs_vHigh.Resize(jh_ctRows);
    jh_eqs.eqs_vCsp.Resize(jh_ctRows);
    jh_eqs.eqs_vCfm.Resize(jh_ctRows);
    jh_eqs.eqs_vFrictionIndex.Clear();
    jh_eqs.eqs_vFrictionIndex.New(jh_ctRows);
    jh_eqs.eqs_mBodyPlacements.Resize(jh_ctBodies, 7);
    jh_eqs.eqs_vBodyVelocities.Resize(jh_ctBodies * 6);
  }

  static FLOAT PresetOf(JointHarnessField eField, bool bPoisoned) {
    // The friction index is an INDEX: its poison is a whole number.
    if (bPoisoned) return eField == JHF_FRICTION ? -12345.0f : JH_POISON;
    if (eField == JHF_LOW) return -PHY_UNBOUNDED;
    if (eField == JHF_HIGH) return PHY_UNBOUNDED;
    if (eField == JHF_FRICTION) return -1.0f;
    return 0.0f;
  }

  void Preset(bool bPoisoned) {
    for (INDEX r = 0; r < jh_ctRows; r++) {
      for (INDEX c = 0; c < 6; c++) {
        jh_eqs.eqs_mJacobianSrc.At(r, c) = PresetOf(JHF_JSRC, bPoisoned);
        jh_eqs.eqs_mJacobianDst.At(r, c) = PresetOf(JHF_JDST, bPoisoned);
      }
      jh_eqs.eqs_vRhs[r] = PresetOf(JHF_RHS, bPoisoned);
      jh_eqs.eqs_vLow[r] = PresetOf(JHF_LOW, bPoisoned);
      jh_eqs.eqs_vHigh[r] = PresetOf(JHF_HIGH, bPoisoned);
      jh_eqs.eqs_vCsp[r] = PresetOf(JHF_CSP, bPoisoned);
      jh_eqs.eqs_vCfm[r] = PresetOf(JHF_CFM, bPoisoned);
      jh_eqs.eqs_vFrictionIndex[r] = INDEX(PresetOf(JHF_FRICTION, bPoisoned));
    }
    for (const CPlacedBody &pb : jh_aBodies) {
      MatrixXf &m = jh_eqs.eqs_mBodyPlacements;
      m.SetVector3(pb.pb_iIndex, 0, pb.pb_qv.v);
      m.At(pb.pb_iIndex, 3) = pb.pb_qv.q.x;
      m.At(pb.pb_iIndex, 4) = pb.pb_qv.q.y;
      m.At(pb.pb_iIndex, 5) = pb.pb_qv.q.z;
      m.At(pb.pb_iIndex, 6) = pb.pb_qv.q.w;
      jh_eqs.eqs_vBodyVelocities.SetVector3(pb.pb_iIndex * 6, pb.pb_v);
      jh_eqs.eqs_vBodyVelocities.SetVector3(pb.pb_iIndex * 6 + 3, pb.pb_w);
    }
    jh_eqs.eqs_iEquation = jh_iFirstRow;
    jh_eqs.eqs_fStep = jh_fStep;
  }

  void Snapshot(std::vector<CEntry> &aEntries) const {
    aEntries.clear();
    for (INDEX r = 0; r < jh_ctRows; r++) {
      for (INDEX c = 0; c < 6; c++) {
        aEntries.push_back({{JHF_JSRC, r, c}, jh_eqs.eqs_mJacobianSrc.At(r, c)});
        aEntries.push_back({{JHF_JDST, r, c}, jh_eqs.eqs_mJacobianDst.At(r, c)});
      }
      aEntries.push_back({{JHF_RHS, r, 0}, jh_eqs.eqs_vRhs[r]});
      aEntries.push_back({{JHF_LOW, r, 0}, jh_eqs.eqs_vLow[r]});
      aEntries.push_back({{JHF_HIGH, r, 0}, jh_eqs.eqs_vHigh[r]});
      aEntries.push_back({{JHF_CSP, r, 0}, jh_eqs.eqs_vCsp[r]});
      aEntries.push_back({{JHF_CFM, r, 0}, jh_eqs.eqs_vCfm[r]});
      aEntries.push_back({{JHF_FRICTION, r, 0}, FLOAT(jh_eqs.eqs_vFrictionIndex[r])});
    }
  }

  static std::string Describe(const Key &key) {
    static const char *const astrFields[] = {"JacobianSrc", "JacobianDst", "Rhs",  "Low",
                                             "High",        "Csp",         "Cfm",  "FrictionIndex"};
    std::ostringstream strm;
    strm << astrFields[std::get<0>(key)] << "[" << std::get<1>(key) << "][" << std::get<2>(key) << "]";
    return strm.str();
  }

  void CheckRun(const std::vector<CEntry> &aEntries, bool bPoisoned, FLOAT fTolerance) const {
    const char *strRun = bPoisoned ? " (over the poisoned preset)" : " (over the solver's preset)";
    for (const CEntry &en : aEntries) {
      const auto it = jh_mExpected.find(en.en_key);
      if (it == jh_mExpected.end()) {
        const FLOAT fPreset = PresetOf(std::get<0>(en.en_key), bPoisoned);
        EXPECT_TRUE(SameBits(en.en_f, fPreset) || en.en_f == fPreset)
            << Describe(en.en_key) << " was written (" << en.en_f << ") but should be untouched" << strRun;
        continue;
      }
      const FLOAT fExpected = it->second;
      if (std::fabs(fExpected) >= PHY_UNBOUNDED) {
        EXPECT_TRUE(SameBits(en.en_f, fExpected))
            << Describe(en.en_key) << " is " << en.en_f << ", expected " << fExpected << strRun;
      } else {
        const FLOAT fScale = std::fabs(fExpected) > 1.0f ? std::fabs(fExpected) : 1.0f;
        EXPECT_NEAR(en.en_f, fExpected, fTolerance * fScale) << Describe(en.en_key) << strRun;
      }
    }
  }

  CEquationSystem jh_eqs;
  INDEX jh_ctRows;
  INDEX jh_ctBodies;
  FLOAT jh_fStep;
  INDEX jh_iFirstRow;
  std::vector<CBody *> jh_apboBodies;
  std::vector<CPlacedBody> jh_aBodies;
  std::map<Key, FLOAT> jh_mExpected;
  std::vector<CEntry> jh_aClean;
  std::vector<CEntry> jh_aPoisoned;
};

// Every entry of the first ctRows rows outside rows iFirst .. iEnd - 1 holds what the solver preset there:
// for joints whose members are too wild to name each written entry, only that nothing strayed.
inline void jhExpectRowsOutsideUntouched(const CEquationSystem &eqs, INDEX iFirst, INDEX iEnd, INDEX ctRows) {
  for (INDEX r = 0; r < ctRows; r++) {
    if (r >= iFirst && r < iEnd) continue;
    SCOPED_TRACE(r);
    for (INDEX c = 0; c < 6; c++) {
      EXPECT_EQ(eqs.eqs_mJacobianSrc.At(r, c), 0.0f);
      EXPECT_EQ(eqs.eqs_mJacobianDst.At(r, c), 0.0f);
    }
    EXPECT_EQ(eqs.eqs_vRhs[r], 0.0f);
    EXPECT_EQ(eqs.eqs_vCsp[r], 0.0f);
    EXPECT_EQ(eqs.eqs_vCfm[r], 0.0f);
    EXPECT_EQ(eqs.eqs_vLow[r], -PHY_UNBOUNDED);
    EXPECT_EQ(eqs.eqs_vHigh[r], PHY_UNBOUNDED);
    EXPECT_EQ(eqs.eqs_vFrictionIndex[r], -1);
  }
}
