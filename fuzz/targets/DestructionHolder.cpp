// A destruction holder: the bytes read as a "*.dtn" with a concrete effect and custom-data class registered,
// every effect's distribution asked for its placements and directions, the holder finalised for the PC and
// deleted. Whatever the file holds (non-finite or huge sizes and counts, classes that cannot be made, cut
// files), this must end without a crash, a hang or a leak.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/Destruction.h"
#include "fuzz/FuzzTarget.h"

class CFuzzSparksDFX : public CBaseDFX {
  MD_DECLARE_CLASS(CFuzzSparksDFX)
public:
  INDEX fsd_ctSparks = 0;
};
class CFuzzDebrisData : public CDestructionData {
  MD_DECLARE_CLASS(CFuzzDebrisData)
public:
  CString fdd_strTag;
};

MD_MODULE("DestructionFuzz");
MD_BEGIN_CLASS(CFuzzSparksDFX, CBaseDFX, 1, MDO_CREATABLE)
MD_MEMBER(fsd_ctSparks, "100")
MD_END_CLASS();
MD_BEGIN_CLASS(CFuzzDebrisData, CDestructionData, 1, MDO_CREATABLE)
MD_MEMBER(fdd_strTag, "100")
MD_END_CLASS();

namespace {

// A file may ask for any count of pieces; a player would cap it, and so does this.
constexpr INDEX MAX_PLACEMENTS = 64;

void RegisterClasses() {
  static const bool s_bDone = [] {
    fuzRegisterMetadata();
    mdRunRegistrations("DestructionFuzz");
    return true;
  }();
  (void)s_bDone;
}

void PlaceEveryEffect(const CDestructionHolder &dh) {
  for (INDEX iConfig = 0; iConfig < dh.dh_cdcConfigs.Count(); iConfig++) {
    const CDestructionConfig *pdc = dh.dh_cdcConfigs[iConfig];
    if (pdc == nullptr) continue;
    for (INDEX iEffect = 0; iEffect < pdc->dc_cdeEffects.Count(); iEffect++) {
      const CBaseDFX *pe = pdc->dc_cdeEffects[iEffect];
      if (pe == nullptr || pe->bde_pdepDistribution == nullptr) continue;
      const CDFXDistribution &dd = *pe->bde_pdepDistribution;
      const INDEX ctPlacements = dd.GetPlacementCount();
      for (INDEX i = 0; i < ctPlacements && i < MAX_PLACEMENTS; i++) {
        QuatVect qv;
        dd.GetPlacement(qv, i);
        Vector3f v;
        dd.GetDirection(v, dd.dfxd_qvRelPlacement.v, qv);
      }
    }
  }
}

} // namespace

TELMORA_FUZZ_TARGET(destruction_holder) {
  fuzStartGameRoot();
  RegisterClasses();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType != CDestructionHolder::mdGetStaticType()) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  Ptr<CDestructionHolder> pdh = static_cast<CDestructionHolder *>(static_cast<CObject *>(mpActual.mp_pObject));
  dtnQueryEditData(pdh.Get());
  PlaceEveryEffect(*pdh);
  pdh->Finalize(PLA_PC, FALSE);
  PlaceEveryEffect(*pdh);
}
