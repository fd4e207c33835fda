#include "editor/ToolsHolder.h"

#include "editor/BaseEditor.h"

void CToolsHolder::SetCurrent() {
  tho_bCurrent = TRUE;
  CToolsHandler::ActivateTools(GetToolsHandler());
}

void CToolsHolder::UnsetCurrent() {
  tho_bCurrent = FALSE;
  CToolsHandler::DeactivateTools(GetToolsHandler());
}

void CToolsHolder::SetPrimary() { CToolsHandler::UnblockPropertySheet(GetToolsHandler()); }

void CToolsHolder::UnsetPrimary() { CToolsHandler::BlockPropertySheet(GetToolsHandler()); }

void CToolsHolder::Release() {
  if (tho_bCurrent) UnsetCurrent();
}

CToolsHolder *guiGetCurrentToolsHolder() {
  CBaseEditor *pbe = edGetActiveEditor();
  return pbe != nullptr ? pbe->GetToolsHolder() : nullptr;
}
