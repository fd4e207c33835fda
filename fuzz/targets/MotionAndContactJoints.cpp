// Bytes taken as one manipulator, linear or angular motion joint or contact as mechanism data may carry it,
// with any member values (NaN, infinities, huge numbers, counts far out of range), between bodies at any
// placements and velocities and solver indices, under any of the contact switches, built into a system
// sized by what the joint reports. Layout (little-endian, short input reads as zeros): the kind (a byte); a
// byte of switches (bits 0-4: bouncing, random friction, frictionless contacts, depth correction, friction
// indices; bit 5: a destination body; bits 6 and 7: both bodies ask for random friction); a byte that gives
// the contact materials (bit 0 the source's, bit 1 the destination's); the equation count and both solver
// indices (SLONGs); the generator's two words; the step; then floats for the joint's members, both bodies'
// placements and velocities and the materials. Nothing may crash, and no entry outside the joint's rows may
// change.

#include "core/base/Random.h"
#include "engine/physics/AngularMotionJoint.h"
#include "engine/physics/Body.h"
#include "engine/physics/ContactJoint.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/LinearMotionJoint.h"
#include "engine/physics/ManipulatorJoint.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/MaterialAttributes.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>
#include <cstring>


namespace {

class CReader {
public:
  CReader(const UBYTE *pub, SLONG sl) : rd_pub(pub), rd_ct(sl > 0 ? size_t(sl) : 0) {}
  template <class T> T Read() {
    T value{};
    if (rd_i + sizeof(T) <= rd_ct) std::memcpy(&value, rd_pub + rd_i, sizeof(T));
    rd_i += sizeof(T);
    return value;
  }
  Vector3f Vector() {
    const FLOAT x = Read<FLOAT>();
    const FLOAT y = Read<FLOAT>();
    return {x, y, Read<FLOAT>()};
  }
  QuatVect Placement() {
    QuatVect qv;
    qv.q.x = Read<FLOAT>();
    qv.q.y = Read<FLOAT>();
    qv.q.z = Read<FLOAT>();
    qv.q.w = Read<FLOAT>();
    qv.v = Vector();
    return qv;
  }

private:
  const UBYTE *rd_pub;
  size_t rd_ct;
  size_t rd_i = 0;
};

// One guard row before the joint's rows and one after them.
constexpr INDEX GUARD_ROWS = 2;
constexpr INDEX BODIES = 2;
constexpr FLOAT PRESET_JACOBIAN = 0.0f;

void Preset(CEquationSystem &eqs, INDEX ctRows) {
  eqs.eqs_mJacobianSrc.Resize(ctRows, 6);
  eqs.eqs_mJacobianDst.Resize(ctRows, 6);
  eqs.eqs_vRhs.Resize(ctRows);
  eqs.eqs_vLow.Resize(ctRows);
  eqs.eqs_vHigh.Resize(ctRows);
  eqs.eqs_vCsp.Resize(ctRows);
  eqs.eqs_vCfm.Resize(ctRows);
  eqs.eqs_vFrictionIndex.New(ctRows);
  for (INDEX r = 0; r < ctRows; r++) {
    eqs.eqs_vLow[r] = -PHY_UNBOUNDED;
    eqs.eqs_vHigh[r] = PHY_UNBOUNDED;
    eqs.eqs_vFrictionIndex[r] = -1;
  }
  eqs.eqs_mBodyPlacements.Resize(BODIES, 7);
  eqs.eqs_vBodyVelocities.Resize(BODIES * 6);
}

void PlaceBody(CEquationSystem &eqs, INDEX i, const QuatVect &qv, const Vector3f &v, const Vector3f &w) {
  eqs.eqs_mBodyPlacements.SetVector3(i, 0, qv.v);
  eqs.eqs_mBodyPlacements.At(i, 3) = qv.q.x;
  eqs.eqs_mBodyPlacements.At(i, 4) = qv.q.y;
  eqs.eqs_mBodyPlacements.At(i, 5) = qv.q.z;
  eqs.eqs_mBodyPlacements.At(i, 6) = qv.q.w;
  eqs.eqs_vBodyVelocities.SetVector3(6 * i, v);
  eqs.eqs_vBodyVelocities.SetVector3(6 * i + 3, w);
}

// A row the joint did not report must hold the preset still.
void CheckUntouched(const CEquationSystem &eqs, INDEX r) {
  for (INDEX c = 0; c < 6; c++) {
    if (eqs.eqs_mJacobianSrc.At(r, c) != PRESET_JACOBIAN || eqs.eqs_mJacobianDst.At(r, c) != PRESET_JACOBIAN) {
      std::abort();
    }
  }
  if (eqs.eqs_vRhs[r] != 0.0f || eqs.eqs_vCsp[r] != 0.0f || eqs.eqs_vCfm[r] != 0.0f) std::abort();
  if (eqs.eqs_vLow[r] != -PHY_UNBOUNDED || eqs.eqs_vHigh[r] != PHY_UNBOUNDED) std::abort();
  if (eqs.eqs_vFrictionIndex[r] != -1) std::abort();
}

CJoint *MakeJoint(UBYTE ubKind, CReader &rd, INDEX iCount) {
  switch (ubKind % 4) {
  case 0: {
    CManipulatorJoint *pjo = memNew<CManipulatorJoint>();
    pjo->jo_qvPosInSrc = rd.Placement();
    pjo->jo_qvPosInDst = rd.Placement();
    pjo->jo_fMaxLinVel = rd.Read<FLOAT>();
    pjo->jo_fMaxAngVel = rd.Read<FLOAT>();
    pjo->jo_fMaxForce = rd.Read<FLOAT>();
    pjo->jo_fMaxTorque = rd.Read<FLOAT>();
    return pjo;
  }
  case 1: {
    CLinearMotionJoint *pjo = memNew<CLinearMotionJoint>();
    pjo->jo_vDirectionAxis = rd.Vector();
    pjo->jo_vSideAxis = rd.Vector();
    pjo->jo_vUpAxis = rd.Vector();
    pjo->jo_fBreakForce = rd.Read<FLOAT>();
    pjo->jo_fAccelForce = rd.Read<FLOAT>();
    pjo->jo_fVelocity = rd.Read<FLOAT>();
    pjo->jo_im = iCount;
    return pjo;
  }
  case 2: {
    CAngularMotionJoint *pjo = memNew<CAngularMotionJoint>();
    pjo->jo_fAngVelocity = rd.Read<FLOAT>();
    pjo->jo_fTorque = rd.Read<FLOAT>();
    pjo->jo_vRotAxis = rd.Vector();
    return pjo;
  }
  default: {
    CContactJoint *pjo = memNew<CContactJoint>();
    pjo->jo_vPosition = rd.Vector();
    pjo->jo_vNormal = rd.Vector();
    pjo->jo_fDepth = rd.Read<FLOAT>();
    pjo->jo_vInSrc = rd.Vector();
    pjo->jo_vInDst = rd.Vector();
    pjo->jo_bUseRollingFriction = iCount & 1;
    return pjo;
  }
  }
}

Ptr<CMaterialAttributes> MakeMaterial(CReader &rd) {
  Ptr<CMaterialAttributes> pma = memNew<CMaterialAttributes>();
  pma->ma_fFriction = rd.Read<FLOAT>();
  pma->ma_fRollingFriction = rd.Read<FLOAT>();
  pma->ma_fBounce = rd.Read<FLOAT>();
  return pma;
}

} // namespace

TELMORA_FUZZ_TARGET(motion_and_contact_joints) {
  fuzRegisterMetadata();
  CReader rd(pubData, slSize);
  const UBYTE ubKind = rd.Read<UBYTE>();
  const UBYTE ubSwitches = rd.Read<UBYTE>();
  const UBYTE ubMaterials = rd.Read<UBYTE>();
  const INDEX iCount = rd.Read<SLONG>();
  const INDEX iSrcIndex = rd.Read<SLONG>();
  const INDEX iDstIndex = rd.Read<SLONG>();
  const ULONG ulRandomA = rd.Read<ULONG>();
  const ULONG ulRandomB = rd.Read<ULONG>();
  const FLOAT fStep = rd.Read<FLOAT>();

  phyResetSettings();
  phy_bBouncing = (ubSwitches & 0x01) ? TRUE : FALSE;
  phy_bFrictionRandomized = (ubSwitches & 0x02) ? TRUE : FALSE;
  phy_bFrictionlessContact = (ubSwitches & 0x04) ? TRUE : FALSE;
  phy_bDepthCorrection = (ubSwitches & 0x08) ? TRUE : FALSE;
  phy_bFrictionIndex = (ubSwitches & 0x10) ? TRUE : FALSE;
  mthSetRandomState(ulRandomA, ulRandomB);

  CJoint *pjo = MakeJoint(ubKind, rd, iCount);
  CBody *pboSrc = memNew<CDynamicBody>();
  CBody *pboDst = (ubSwitches & 0x20) ? memNew<CDynamicBody>() : nullptr;
  pboSrc->bo_iSolverIndex = iSrcIndex;
  pboSrc->bo_fFrictionMultiplier = rd.Read<FLOAT>();
  pboSrc->bo_fBounceMultiplier = rd.Read<FLOAT>();
  if (ubSwitches & 0x40) pboSrc->as_ulFlags |= ASF_RANDOMFRICTION;
  if (pboDst != nullptr) {
    pboDst->bo_iSolverIndex = iDstIndex;
    pboDst->bo_fFrictionMultiplier = rd.Read<FLOAT>();
    pboDst->bo_fBounceMultiplier = rd.Read<FLOAT>();
    if (ubSwitches & 0x80) pboDst->as_ulFlags |= ASF_RANDOMFRICTION;
  }
  pjo->jo_pboSrc = pboSrc;
  pjo->jo_pboDst = pboDst;
  if (auto *pjoContact = dynamic_cast<CContactJoint *>(pjo)) {
    Ptr<CMaterialAttributes> pmaSrc = (ubMaterials & 1) ? MakeMaterial(rd) : nullptr;
    Ptr<CMaterialAttributes> pmaDst = (ubMaterials & 2) ? MakeMaterial(rd) : nullptr;
    pjoContact->SetMaterials(pmaSrc, pmaDst);
  }

  const INDEX ctMax = pjo->GetMaxEquations();
  if (ctMax < 0 || ctMax > 6) std::abort();
  const INDEX ctRows = ctMax + GUARD_ROWS;
  CEquationSystem eqs;
  Preset(eqs, ctRows);
  for (INDEX i = 0; i < BODIES; i++) {
    const QuatVect qv = rd.Placement();
    const Vector3f v = rd.Vector();
    PlaceBody(eqs, i, qv, v, rd.Vector());
  }
  eqs.eqs_iEquation = 1;
  eqs.eqs_fStep = fStep;
  const INDEX ct = pjo->BuildEquations(eqs);
  if (ct < 0 || ct > ctMax) std::abort();
  for (INDEX r = 0; r < ctRows; r++) {
    if (r < 1 || r >= 1 + ct) CheckUntouched(eqs, r);
  }
  pjo->WakeIfDriven();

  memDeleteObject(pjo);
  memDeleteObject(pboSrc);
  if (pboDst != nullptr) memDeleteObject(pboDst);
  phyResetSettings();
}
