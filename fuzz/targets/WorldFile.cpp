// A world file: the bytes read as a "*.wld" with a small entity class registered, finalised for the PC and
// deleted. Whatever the file holds, finalising and deleting must end without a crash, a hang or a leak.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/world/Entity.h"
#include "engine/world/World.h"
#include "fuzz/FuzzTarget.h"

class CWfEntity : public CEntity {
  MD_DECLARE_CLASS(CWfEntity)
};
class CWfProperties : public CEntityProperties {
  MD_DECLARE_CLASS(CWfProperties)
public:
  INDEX wfp_iHealth = 0;
};

MD_MODULE("WorldFuzz");
MD_BEGIN_CLASS(CWfEntity, CEntity, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CWfProperties, CEntityProperties, 1, MDO_CREATABLE)
MD_MEMBER(wfp_iHealth, "100")
MD_END_CLASS();

namespace {

CEntityClass *_pecKept = nullptr; // kept for the process

void RegisterClasses() {
  static const bool s_bDone = [] {
    fuzRegisterMetadata();
    mdRunRegistrations("WorldFuzz");
    CEntityClass *pec = memNew<CEntityClass>();
    CSmartObject::AddRef(pec);
    _pecKept = pec;
    pec->ec_pdtEntity = CWfEntity::mdGetStaticType();
    pec->ec_pdtProperties = CWfProperties::mdGetStaticType();
    entSetClassOfType(pec->ec_pdtEntity, pec);
    entSetClassOfType(pec->ec_pdtProperties, pec);
    return true;
  }();
  (void)s_bDone;
}

} // namespace

TELMORA_FUZZ_TARGET(world_file) {
  fuzStartGameRoot();
  RegisterClasses();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType != CWorld::mdGetStaticType()) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  Ptr<CWorld> pwo = static_cast<CWorld *>(static_cast<CObject *>(mpActual.mp_pObject));
  pwo->Finalize(PLA_PC, FALSE);
}
