/*
 * Runs the tools of an editor: it creates them by name, starts and ends them, and keeps the
 * command routers, the property sheet and the shared cache in step. StartTool sorts a tool by its
 * type: a command runs once and is deleted, an action tool takes the default or the action slot,
 * and a modifier joins a list. ActivateTool and DeactivateTool connect and disconnect a tool's
 * router, with TLF_ACTIVE as the record of which state it is in. EndTool only takes a tool out,
 * while FinishTool also deletes it. Changes of the lead tool end in RefreshState, which rebuilds
 * the properties and repaints the current view.
 */
#include "editor/ToolsHandler.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/meta/Registration.h"
#include "editor/BaseEditor.h"
#include "editor/ToolCache.h"
#include "editor/ToolsHolder.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataDrag.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeRect.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CToolsHandler, void, 1, 0)
  MD_MEMBER(th_ptlDefaultTool, "1").Flags(SMF_OWNED)
  MD_MEMBER(th_ptlActionTool, "2").Flags(SMF_OWNED)
  MD_MEMBER(th_pcrCommandRouter, "3")
  MD_MEMBER(th_atlModifierTools, "4").Flags(SMF_OWNED)
  MD_MEMBER(th_hhciPropertySheet, "22")
  MD_MEMBER(th_hhciPropertyHolder, "23")
MD_END_CLASS();

namespace {

const IDENT BLOCK_INACCESSIBLE("BlockState.InaccessibleItem");

// Attach and detach both build this name from the identifier, so the identifier must not change
// while the tool is active. A tool called Brush gives CommandRouter.Tool[Brush].
IDENT ToolRouterType(const CTool *ptl) {
  return IDENT(strPrintF("CommandRouter.Tool[%1]", ptl->tl_idIdentifier.ConstData()).ConstData());
}

// The node behind a holder handle, while it lives and is not being destroyed.
CGuiNode *LiveHolderNode(const Handle<IHolderControl> &hhci) {
  IHolderControl *phci = hhci.Get();
  CGuiNode *pgn = phci != nullptr ? phci->GetNode() : nullptr;
  return pgn != nullptr && !guiIsTerminated(pgn) ? pgn : nullptr;
}

// A tool that was never installed, or that leaves for good.
void DeleteTool(CTool *ptl) {
  if (ptl != nullptr) memDeleteObject(ptl);
}

// A command tool runs inside the event bracket of the view it acts on, as a view's own events do, so that
// the editor sees it as one view event.
class CViewEventBracket {
public:
  CViewEventBracket() {
    if (guiGetCurrentDocumentNode() == nullptr || guiGetCurrentView() == nullptr) return;
    // The editor is remembered for the destructor, so the end goes to the editor that got the
    // begin, even if the command makes another one active. Without a current document or view
    // nothing is opened, and nothing is closed.
    veb_pbeEditor = edGetActiveEditor();
    if (veb_pbeEditor != nullptr) veb_pbeEditor->OnBeginViewEvent();
  }
  ~CViewEventBracket() {
    if (veb_pbeEditor != nullptr) veb_pbeEditor->OnEndViewEvent();
  }
  CViewEventBracket(const CViewEventBracket &) = delete;
  CViewEventBracket &operator=(const CViewEventBracket &) = delete;

private:
  CBaseEditor *veb_pbeEditor = nullptr;
};

// The shared cache may go only when every running tool of the current editor lets it.
void ToolCachePass() {
  // Asks the tools of the current editor, whichever handler is being refreshed. A default tool
  // waiting behind an action tool has a say too, and one refusal keeps the whole cache. Without a
  // current handler the cache is simply cleared.
  CToolsHandler *pth = edGetCurrentToolsHandler();
  if (pth != nullptr) {
    if (pth->th_ptlDefaultTool != nullptr && !pth->th_ptlDefaultTool->AllowCacheReset()) return;
    if (pth->th_ptlActionTool != nullptr && !pth->th_ptlActionTool->AllowCacheReset()) return;
    for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) {
      if (!pth->th_atlModifierTools[i]->AllowCacheReset()) return;
    }
  }
  guiClearToolCache();
}

} // namespace

// The lead tool is the one the property sheet shows and the views ask first.
CTool *CToolsHandler::LeadTool(const CToolsHandler *pth) {
  return pth->th_ptlActionTool != nullptr ? pth->th_ptlActionTool : pth->th_ptlDefaultTool;
}

CToolsHandler::CToolsHandler() : th_pcrCommandRouter(guiCreateCommandRouter(this, nullptr, nullptr, nullptr)) {}

CToolsHandler::~CToolsHandler() {
  // No refresh here: the handler is going, so there is nothing left to show or to repaint for it.
  CTool *aptl[2] = {th_ptlActionTool, th_ptlDefaultTool};
  // Both slots are emptied before any hook runs, so a tool that asks for the default or action
  // tool while it ends does not get one that is about to be deleted.
  th_ptlActionTool = nullptr;
  th_ptlDefaultTool = nullptr;
  for (CTool *ptl : aptl) {
    if (ptl == nullptr) continue;
    DeactivateTool(this, ptl);
    ptl->OnEnd();
    DeleteTool(ptl);
  }
  while (th_atlModifierTools.Count() > 0) {
    CTool *ptl = th_atlModifierTools[0];
    // Taken out before its hooks run, which also makes the loop advance whatever they do.
    th_atlModifierTools.Delete(0);
    DeactivateTool(this, ptl);
    ptl->OnEnd();
    DeleteTool(ptl);
  }
  th_atlModifierTools.Clear();
  CGuiNode *pgnBlocked = th_hgnBlockedSheet.Get();
  if (pgnBlocked != nullptr && !guiIsTerminated(pgnBlocked)) guiUnblockNode(pgnBlocked, BLOCK_INACCESSIBLE);
  CGuiNode *pgnHolder = LiveHolderNode(th_hhciPropertyHolder);
  if (pgnHolder != nullptr) guiDestroyNode(pgnHolder);
  // The handler's router goes after the tools, because DeactivateTool detaches each active tool's
  // router from it.
  guiDestroyCommandRouter(th_pcrCommandRouter);
  th_pcrCommandRouter = nullptr;
}

// A null pointer matches an empty slot and so counts as installed; StartTool therefore rejects
// null before it asks.
BOOL CToolsHandler::IsInstalled(const CTool *ptl) const {
  return ptl == th_ptlDefaultTool || ptl == th_ptlActionTool || th_atlModifierTools.GetIndex(ptl) >= 0;
}

void CToolsHandler::AttachToolRouter(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiAttachSubRouter(pth->th_pcrCommandRouter, ptl->GetCommandRouter(), ToolRouterType(ptl), 1000, FALSE);
}

void CToolsHandler::DetachToolRouter(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiDetachSubRouter(pth->th_pcrCommandRouter, ptl->GetCommandRouter(), ToolRouterType(ptl));
}

void CToolsHandler::ActivateTool(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The flag makes a second activation harmless: the router is not attached twice and OnActivate
  // is not called again.
  if (ptl->tl_ulFlags & TLF_ACTIVE) return;
  AttachToolRouter(pth, ptl);
  ptl->OnActivate();
  ptl->tl_ulFlags |= TLF_ACTIVE;
}

void CToolsHandler::DeactivateTool(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!(ptl->tl_ulFlags & TLF_ACTIVE)) return;
  // Mirrors ActivateTool in reverse: the hook still runs with the router attached and the flag
  // set, just as OnActivate runs after the attachment.
  ptl->OnDeactivate();
  ptl->tl_ulFlags &= ~ULONG(TLF_ACTIVE);
  DetachToolRouter(pth, ptl);
}

CTool *CToolsHandler::CreateTool(IDENT idName) {
  const CRegisteredTool *prt = guiGetTool(idName); // logs an unregistered name
  if (prt == nullptr || prt->rt_pfCreate == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CTool *ptl = prt->rt_pfCreate();
  if (ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The name and the handler are set after construction, so a tool's constructor cannot rely on
  // them. The registered set-up function comes last and finds both in place.
  ptl->tl_idIdentifier = idName;
  ptl->tl_pcmdhCommandHandler = guiFindCommandHandler(idName);
  if (prt->rt_pfSetUp != nullptr) prt->rt_pfSetUp(idName, ptl);
  return ptl;
}

void CToolsHandler::InstallActionTool(CToolsHandler *pth, CTool *ptl) {
  // The first action tool becomes the default one; later ones go into the action slot above it.
  // With both slots empty, starting A and then B leaves A as default and B as action tool.
  if (pth->th_ptlDefaultTool == nullptr) pth->th_ptlDefaultTool = ptl;
  else pth->th_ptlActionTool = ptl;
  ActivateTool(pth, ptl);
  RefreshState(pth);
}

// Takes over the tool on all paths but one: a tool that is already installed stays where it is.
// TRUE does not mean that the tool still exists, since a finished command and a tool that only
// switched off its running twin are deleted, so the caller must not use the pointer afterwards.
BOOL CToolsHandler::StartTool(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    DeleteTool(ptl);
    return FALSE;
  }
  // An installed tool already belongs to the handler: starting it again would delete it twice.
  if (pth->IsInstalled(ptl)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  switch (ptl->GetToolType()) {
  case TT_COMMAND: {
    BOOL bStarted = FALSE;
    {
      // The inner scope closes the bracket after the command has been finished and deleted, but
      // before the result is returned.
      const CViewEventBracket veb;
      bStarted = ptl->Start();
      FinishTool(pth, ptl);
    }
    return bStarted;
  }
  case TT_ACTION: {
    CTool *ptlRunning = pth->th_ptlActionTool;
    if (ptlRunning != nullptr) {
      // Compared before FinishTool, which deletes the running tool and its identifier with it.
      const BOOL bSameKind = ptlRunning->tl_idIdentifier == ptl->tl_idIdentifier;
      // Starting an action tool of the same name works as a switch that turns it off. Ending the
      // running tool has already made the default tool active again, so the new tool is dropped
      // and the call counts as a success.
      FinishTool(pth, ptlRunning);
      if (bSameKind) {
        DeleteTool(ptl);
        return TRUE;
      }
    }
    // The default tool steps back before Start, so that the two do not hold active routers
    // together. If Start refuses, the default tool is activated again, but an action tool that was
    // finished above does not come back.
    if (pth->th_ptlDefaultTool != nullptr) DeactivateTool(pth, pth->th_ptlDefaultTool);
    if (!ptl->Start()) {
      if (pth->th_ptlDefaultTool != nullptr) ActivateTool(pth, pth->th_ptlDefaultTool);
      DeleteTool(ptl);
      return FALSE;
    }
    InstallActionTool(pth, ptl);
    return TRUE;
  }
  case TT_MODIFIER: {
    for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) {
      CTool *ptlRunning = pth->th_atlModifierTools[i];
      // Modifiers switch off by name as well, but different ones run side by side. With Snap and
      // Grid running, starting another Snap ends the first and leaves Grid alone.
      if (ptlRunning->tl_idIdentifier != ptl->tl_idIdentifier) continue;
      FinishTool(pth, ptlRunning);
      DeleteTool(ptl);
      return TRUE;
    }
    if (!ptl->Start()) {
      DeleteTool(ptl);
      return FALSE;
    }
    pth->th_atlModifierTools.Add(ptl);
    ActivateTool(pth, ptl);
    RefreshState(pth);
    return TRUE;
  }
  }
  // Reached only if GetToolType answers with a value outside the enum; no slot would own such a
  // tool, so it is deleted.
  DeleteTool(ptl);
  return FALSE;
}

// Does not delete the tool, so after success the caller has to. FALSE means that the handler does
// not hold it; a command tool gets TRUE without an OnEnd call, because it is never installed.
BOOL CToolsHandler::EndTool(CToolsHandler *pth, CTool *ptl) {
  if (pth == nullptr || ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  switch (ptl->GetToolType()) {
  case TT_COMMAND:
    return TRUE;
  case TT_ACTION:
    if (ptl == pth->th_ptlActionTool) {
      DeactivateTool(pth, ptl);
      ptl->OnEnd();
      pth->th_ptlActionTool = nullptr;
      if (pth->th_ptlDefaultTool != nullptr) ActivateTool(pth, pth->th_ptlDefaultTool);
      // Refreshing while the ended tool still exists lets a live sheet drop the controls bound to
      // its property source before FinishTool deletes the tool.
      RefreshState(pth);
      return TRUE;
    }
    if (ptl == pth->th_ptlDefaultTool) {
      DeactivateTool(pth, ptl);
      ptl->OnEnd();
      pth->th_ptlDefaultTool = nullptr;
      // The action tool moves down into the default slot. It is already active, so it needs no new
      // activation, and the lead tool stays the same.
      if (pth->th_ptlActionTool != nullptr) {
        pth->th_ptlDefaultTool = pth->th_ptlActionTool;
        pth->th_ptlActionTool = nullptr;
      }
      RefreshState(pth);
      return TRUE;
    }
    return FALSE;
  case TT_MODIFIER:
    if (pth->th_atlModifierTools.GetIndex(ptl) < 0) return FALSE;
    DeactivateTool(pth, ptl);
    ptl->OnEnd();
    pth->th_atlModifierTools.RemoveOrdered(ptl);
    return TRUE;
  }
  return FALSE;
}

BOOL CToolsHandler::FinishTool(CToolsHandler *pth, CTool *ptl) {
  const BOOL bEnded = EndTool(pth, ptl);
  // A tool the handler does not hold would otherwise be deleted while a slot still names it.
  if (pth != nullptr && pth->IsInstalled(ptl)) {
    DBG_CODEGUARD_ONCE();
    return bEnded;
  }
  DeleteTool(ptl);
  return bEnded;
}

void CToolsHandler::ActivateTools(CToolsHandler *pth) {
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the lead tool is activated; a default tool behind an action tool stays inactive until
  // EndTool brings it back.
  CTool *ptlLead = LeadTool(pth);
  if (ptlLead != nullptr) ActivateTool(pth, ptlLead);
  for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) ActivateTool(pth, pth->th_atlModifierTools[i]);
}

void CToolsHandler::DeactivateTools(CToolsHandler *pth) {
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTool *ptlLead = LeadTool(pth);
  if (ptlLead != nullptr) DeactivateTool(pth, ptlLead);
  for (INDEX i = 0; i < pth->th_atlModifierTools.Count(); i++) DeactivateTool(pth, pth->th_atlModifierTools[i]);
}

void CToolsHandler::UnblockPropertySheet(CToolsHandler *pth) {
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGuiNode *pgnBlocked = pth->th_hgnBlockedSheet.Get();
  // The handle is cleared first, so a repeated call finds nothing and a block is not lifted twice.
  pth->th_hgnBlockedSheet = nullptr;
  if (pgnBlocked != nullptr && !guiIsTerminated(pgnBlocked)) guiUnblockNode(pgnBlocked, BLOCK_INACCESSIBLE);
}

void CToolsHandler::BlockPropertySheet(CToolsHandler *pth) {
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGuiNode *pgnSheet = LiveHolderNode(pth->th_hhciPropertySheet);
  if (pgnSheet == nullptr) return;
  CGuiNode *pgnBlocked = pth->th_hgnBlockedSheet.Get();
  // The same sheet is not blocked again, so one unblock is enough however often this was called.
  if (pgnBlocked == pgnSheet) return;
  // The sheet was replaced since it was blocked: the old one is given back first.
  if (pgnBlocked != nullptr) UnblockPropertySheet(pth);
  guiBlockNode(pgnSheet, BLOCK_INACCESSIBLE);
  pth->th_hgnBlockedSheet = pgnSheet;
}

void CToolsHandler::RefreshProperties(CToolsHandler *pth) {
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CGuiNode *pgnSheet = LiveHolderNode(pth->th_hhciPropertySheet);
  if (pgnSheet == nullptr) return;
  CGuiNode *pgnOld = LiveHolderNode(pth->th_hhciPropertyHolder);
  // The holder is rebuilt instead of updated, since another lead tool may fill it in its own way.
  // Without a lead tool the new holder stays empty.
  if (pgnOld != nullptr) guiDestroyNode(pgnOld);
  const SLONG aslWhole[4] = {0, 0, 300000, 300000};
  IHolderControl *phci =
      guiCreateHolderControl(pgnSheet, guiRectFromLegacyValues(aslWhole), IDENT("ToolProperties"));
  pth->th_hhciPropertyHolder = phci;
  CGuiNode *pgnHolder = phci != nullptr ? phci->GetNode() : nullptr;
  CTool *ptlLead = LeadTool(pth);
  if (pgnHolder != nullptr && ptlLead != nullptr) ptlLead->FillProperties(pgnHolder);
}

void CToolsHandler::RefreshState(CToolsHandler *pth) {
  RefreshProperties(pth);
  ToolCachePass();
  // Repaints the current view, which need not belong to the handler passed in.
  CGuiNode *pgnView = guiGetCurrentView();
  if (pgnView != nullptr) guiInvalidateNodeLegacy(pgnView);
}

BOOL CToolsHandler::StartToolByName(IDENT idName) {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  if (pth == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Created only once a handler is known, so no tool is left without an owner.
  CTool *ptl = CreateTool(idName);
  if (ptl == nullptr) return FALSE;
  return StartTool(pth, ptl);
}

CToolsHandler *edGetCurrentToolsHandler() {
  CToolsHolder *ptho = guiGetCurrentToolsHolder();
  return ptho != nullptr ? ptho->GetToolsHandler() : nullptr;
}

CTool *edGetDefaultTool() {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  return pth != nullptr ? pth->th_ptlDefaultTool : nullptr;
}

CTool *edGetActionTool() {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  return pth != nullptr ? pth->th_ptlActionTool : nullptr;
}

INDEX edGetModifierToolCount() {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  return pth != nullptr ? pth->th_atlModifierTools.Count() : 0;
}

CTool *edGetModifierTool(INDEX iTool) {
  CToolsHandler *pth = edGetCurrentToolsHandler();
  if (pth == nullptr || iTool < 0 || iTool >= pth->th_atlModifierTools.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pth->th_atlModifierTools[iTool];
}

BOOL toolHandleMouse(CTool *ptl, MouseEventType met, const Vector2l &vPoint, CViewControl *pvcView) {
  if (ptl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!ptl->OnMouse(met, vPoint)) return FALSE;
  // Only a tool that used the drag-over event accepts the drop; one that ignored it has already
  // returned above.
  if (met == MET_DATA_DRAG_OVER) guiAcceptToolDataDrop(ptl, pvcView);
  return TRUE;
}
