/*
 * Registers the project classes with the metadata and forwards player messages to the current
 * project instance. The pointer starts out null, and a message sent while it is null is dropped,
 * not kept for an instance set later.
 */
#include "engine/world/Project.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

CProjectInstance *prj_ppriCurrent = nullptr;

MD_BEGIN_CLASS(CProject, CResource, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CProjectInstance, void, 1, MDO_ABSTRACT)
MD_END_CLASS();

// The members are stored by name only: none has a persistent ID.
MD_BEGIN_CLASS(CBaseGameParams, void, 1, MDO_CREATABLE)
  MD_MEMBER(bgp_strWorld, "").Label("World filename").Flags(SMF_BROWSE)
  MD_MEMBER(bgp_qvStartPos, "").Label("Start pos")
  MD_MEMBER(bgp_strCommands, "").Label("Commands")
MD_END_CLASS();

void prjShowMessage(const CString &strKey, ULONG ulFlags) {
  if (prj_ppriCurrent == nullptr) return;
  prj_ppriCurrent->ShowMessage(strKey, ulFlags);
}
