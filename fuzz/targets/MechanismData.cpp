// Mechanism data: the bytes read as a metadata file whose object is a mechanism (parts, bodies, joints of any
// kind, hulls), in a current world. Every part's joint then builds its rows into an equation buffer, the first
// body is woken and the mechanism is destroyed. Whatever the file holds (joint lists that loop, members that
// are not finite or huge), this must end without a crash, a hang or a leak.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/Body.h"
#include "engine/physics/EquationSystem.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Mechanism.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

#include <unordered_map>

namespace {

// Rows enough for the joint that wants the most; a joint checks the room before it writes.
constexpr INDEX MAX_ROWS = 64;

void BuildEveryJoint(CMechanism &mch) {
  // Each body of the parts gets a row of placements and velocities.
  std::unordered_map<CBody *, INDEX> mapBodies;
  for (CMechanismPart &mp : mch.mch_aptMechanismParts) {
    if (mp.mp_pboBody != nullptr && mapBodies.emplace(mp.mp_pboBody, INDEX(mapBodies.size())).second) {
      mp.mp_pboBody->bo_iSolverIndex = INDEX(mapBodies.size()) - 1;
    }
  }
  const INDEX ctBodies = INDEX(mapBodies.size()) > 0 ? INDEX(mapBodies.size()) : 1;
  CEquationSystem eqs;
  eqs.eqs_mJacobianSrc.Resize(MAX_ROWS, 6);
  eqs.eqs_mJacobianDst.Resize(MAX_ROWS, 6);
  eqs.eqs_vRhs.Resize(MAX_ROWS);
  eqs.eqs_vLow.Resize(MAX_ROWS);
  eqs.eqs_vHigh.Resize(MAX_ROWS);
  eqs.eqs_vCsp.Resize(MAX_ROWS);
  eqs.eqs_vCfm.Resize(MAX_ROWS);
  eqs.eqs_vFrictionIndex.New(MAX_ROWS);
  eqs.eqs_mBodyPlacements.Resize(ctBodies, 7);
  eqs.eqs_vBodyVelocities.Resize(ctBodies * 6);
  eqs.eqs_fStep = 0.02f;
  for (CMechanismPart &mp : mch.mch_aptMechanismParts) {
    if (mp.mp_pjoJoint == nullptr) continue;
    eqs.eqs_iEquation = 0;
    mp.mp_pjoJoint->GetMaxEquations();
    mp.mp_pjoJoint->BuildEquations(eqs);
  }
}

void ReadMechanism(const UBYTE *pubData, SLONG slSize) {
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType != CMechanism::mdGetStaticType()) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  CMechanism *pmch = static_cast<CMechanism *>(static_cast<CObject *>(mpActual.mp_pObject));
  BuildEveryJoint(*pmch);
  for (CMechanismPart &mpPart : pmch->mch_aptMechanismParts) {
    if (mpPart.mp_pboBody == nullptr) continue;
    mpPart.mp_pboBody->WakeUp();
    break;
  }
  memDeleteObject(pmch);
}

} // namespace

TELMORA_FUZZ_TARGET(mechanism_data) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  Ptr<CWorld> pwo = memNew<CWorld>();
  wldSetCurrentWorld(pwo);
  struct CRestore {
    ~CRestore() { wldSetCurrentWorld(nullptr); }
  } r;
  ReadMechanism(pubData, slSize);
}
