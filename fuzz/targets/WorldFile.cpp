// A world file: the bytes read as a "*.wld" with a small entity class registered, finalised for the PC and
// deleted, once as the game reads it and once as an editor does (with the editor-only property records).
// Whatever the file holds, finalising and deleting must end without a crash, a hang or a leak.

#include "core/base/Exception.h"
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

// Reads and finalises the file with the editor-data switch as given, putting the switch back afterwards.
static void ReadWorld(const UBYTE *pubData, SLONG slSize, BOOL bEditorData) {
  const BOOL bOld = md_bEditorData;
  md_bEditorData = bEditorData;
  struct CRestore {
    BOOL r_bOld;
    ~CRestore() { md_bEditorData = r_bOld; }
  } r{bOld};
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

TELMORA_FUZZ_TARGET(world_file) {
  fuzStartGameRoot();
  RegisterClasses();
  // A refusal of the first read must not keep the second from running.
  try {
    ReadWorld(pubData, slSize, FALSE);
  } catch (const CException &) {
  }
  ReadWorld(pubData, slSize, TRUE);
}
