// A mechanism template holder: the bytes read as a "*.mch" file, finalised for the PC and deleted with every
// template, part tree, shape and parameter set it owns. Whatever the file holds (part trees nested past the
// bound, templates of unknown kinds, members that are not finite), this must end in a holder or a read error,
// without a crash, a hang or a leak.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/MechanismTemplate.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(mechanism_holder) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType != CMechanismTemplateHolder::mdGetStaticType()) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  Ptr<CMechanismTemplateHolder> pmth = static_cast<CMechanismTemplateHolder *>(static_cast<CObject *>(mpActual.mp_pObject));
  pmth->Finalize(PLA_PC, FALSE);
}
