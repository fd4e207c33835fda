/*
 * Carries an editor's change of standing to its tools handler, reached through the virtual
 * GetToolsHandler on each call so that a derived holder can supply another one.
 */
#include "editor/ToolsHolder.h"

#include "editor/BaseEditor.h"

void CToolsHolder::SetCurrent() {
  tho_ulFlags |= THF_CURRENT;
  OnEditorCurrent();
  CToolsHandler::ActivateTools(GetToolsHandler());
}

void CToolsHolder::UnsetCurrent() {
  tho_ulFlags &= ~THF_CURRENT;
  OnEditorNotCurrent();
  CToolsHandler::DeactivateTools(GetToolsHandler());
}

void CToolsHolder::SetPrimary() {
  OnEditorPrimary();
  CToolsHandler::UnblockPropertySheet(GetToolsHandler());
}

void CToolsHolder::UnsetPrimary() {
  CToolsHandler::BlockPropertySheet(GetToolsHandler());
  OnEditorNotPrimary();
}

void CToolsHolder::Release() {
  // UnsetCurrent clears the mark, so a second Release finds nothing to do.
  if (IsCurrent()) UnsetCurrent();
}

CToolsHolder *guiGetCurrentToolsHolder() {
  CBaseEditor *pbe = edGetActiveEditor();
  return pbe != nullptr ? pbe->GetToolsHolder() : nullptr;
}
