/*
 * Gives each scripting domain a state manager of its own and switches which manager is the current
 * one. The constructor makes the manager, activation hands out its raw pointer, and the domain
 * keeps ownership throughout. The destructor therefore withdraws the pointer before freeing the
 * manager, but only if it is this domain's that is current.
 */
#include "engine/world/ScriptingDomain.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/script/StateMachine.h"
#include "engine/world/Entity.h"

MD_MODULE("Engine");

namespace {

// New steppers made through the metadata start with no entity.
CMetaPointer NewSteppers(CDataType *pdt, INDEX ct) {
  CMetaPointer mp = CMetaOperations<CEntityStepper>::New(pdt, ct);
  CEntityStepper *pes = static_cast<CEntityStepper *>(mp.mp_pObject);
  // A negative count stands for a single object, so -1 sets one handle, while 0 sets none.
  const INDEX ctMade = ct < 0 ? 1 : ct;
  for (INDEX i = 0; i < ctMade; i++) pes[i].es_henEntity.SetHandle(0);
  return mp;
}

} // namespace

MD_BEGIN_CLASS(CEntityStepper, void, 1, MDO_CREATABLE)
MD_MEMBER(es_henEntity, "1")
MD_MEMBER(es_iPrecedence, "2")
MD_OPERATION(DTFN_NEW, &NewSteppers)
MD_END_CLASS();

MD_BEGIN_CLASS(CScriptingDomain, void, 1, MDO_CREATABLE)
MD_MEMBER(sd_aesSteppers, "2")
MD_MEMBER(sd_bUpdateSteppers, "3").Type("BOOL")
MD_MEMBER(sd_pstmStateManager, "4").Flags(SMF_OWNED)
MD_END_CLASS();

CScriptingDomain::CScriptingDomain() {
  sd_pstmStateManager = memNew<CStateManager>();
}

CScriptingDomain::~CScriptingDomain() {
  // A manager that stays current after its domain is gone would be stepped in freed memory.
  if (sd_pstmStateManager != nullptr && stmGetStateManager() == sd_pstmStateManager) stmSetStateManager(nullptr);
  if (sd_pstmStateManager != nullptr) memDelete(sd_pstmStateManager);
  sd_pstmStateManager = nullptr;
}

void ActivateStateManager(CScriptingDomain *psd) {
  stmSetStateManager(psd != nullptr ? psd->sd_pstmStateManager : nullptr);
}

void DeactivateStateManager() { stmSetStateManager(nullptr); }

void ForgetEntity(CScriptingDomain *psd, CEntity *pen) {
  if (psd == nullptr || psd->sd_pstmStateManager == nullptr || pen == nullptr) return;
  // The handle and the data type are both taken from the entity, so it must still exist when this
  // is called.
  psd->sd_pstmStateManager->RemoveObject(hdlGetHandle(pen), pen->mdGetDataType());
}
