/*
 * Sets or clears a selection's active flag before calling the matching hook, so an override that
 * asks IsActive already gets the new state.
 */
#include "editor/SceneSelection.h"

#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(SceneSelectionFlags)
  MD_VALUE(SSF_ACTIVE, "Scene selection is active")
MD_END_ENUM();

MD_BEGIN_CLASS(CSceneSelection, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(ssf_ulFlags, "1").Type("SceneSelectionFlags")
MD_END_CLASS();

void CSceneSelection::Activate() {
  ssf_ulFlags |= SSF_ACTIVE;
  OnActivated();
}

void CSceneSelection::Deactivate() {
  ssf_ulFlags &= ~ULONG(SSF_ACTIVE);
  OnDeactivated();
}
