#include "gui/core/NodeTimers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/Captures.h"
#include "gui/core/DataDrag.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"

#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNodeTimer, CBaseTimer, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

std::vector<CNodeTimer *> &NodeTimers() {
  static std::vector<CNodeTimer *> s_apnt;
  return s_apnt;
}

// Keys tell apart the timers of one identifier on different nodes; a node pointer would not fit the key.
ULONG g_ulNextKey = 0;

CNodeTimer *FindNodeTimer(CGuiNode *pgn, IDENT idTimer) {
  for (CNodeTimer *pnt : NodeTimers()) {
    if (pnt->nt_hgnNode.Get() == pgn && pnt->nt_idTimer == idTimer) return pnt;
  }
  return nullptr;
}

INDEX StopOnNodeEnd(void *pContext, CGuiObject *pgoSender);

void DeleteNodeTimer(CNodeTimer *pnt, CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), pnt, &StopOnNodeEnd);
  std::vector<CNodeTimer *> &apnt = NodeTimers();
  for (size_t i = 0; i < apnt.size(); i++) {
    if (apnt[i] == pnt) {
      apnt.erase(apnt.begin() + i);
      break;
    }
  }
  // The destructor stops the platform timer when it still runs.
  memDelete(pnt);
}

INDEX StopOnNodeEnd(void *pContext, CGuiObject *pgoSender) {
  DeleteNodeTimer(static_cast<CNodeTimer *>(pContext), static_cast<CGuiNode *>(pgoSender));
  return 0;
}

} // namespace

INDEX CNodeTimer::OnTimer(IDENT idOwner) {
  CGuiNode *pgn = nt_hgnNode.Get();
  if (pgn == nullptr) return 1;
  guiPushCmdArgs();
  guiAddCmdArgString(idOwner.ConstData());
  guiSendMessage(pgn, IDENT("Message.Timer"));
  guiPopCmdArgs();
  return 1;
}

BOOL guiStartNodeTimer(CGuiNode *pgn, FLOAT fSeconds, IDENT idTimer) {
  if (pgn == nullptr || CGuiObject::IsTerminating(pgn)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CNodeTimer *pntOld = FindNodeTimer(pgn, idTimer);
  if (pntOld != nullptr && guiFindTimer(idTimer, pntOld->nt_ulKey) == pntOld) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // One that the GUI's stop ended is replaced.
  if (pntOld != nullptr) DeleteNodeTimer(pntOld, pgn);
  CNodeTimer *pnt = memNew<CNodeTimer>();
  pnt->nt_hgnNode = Handle<CGuiNode>(pgn);
  pnt->nt_idTimer = idTimer;
  pnt->nt_ulKey = ++g_ulNextKey;
  guiStartTimer(pnt, fSeconds, idTimer, pnt->nt_ulKey);
  if (guiFindTimer(idTimer, pnt->nt_ulKey) != pnt) {
    // Refused (a bad period or identifier) or windowless: nothing is kept.
    memDelete(pnt);
    return FALSE;
  }
  NodeTimers().push_back(pnt);
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), pnt, &StopOnNodeEnd, "Desc.NodeTimer");
  return TRUE;
}

void guiStopNodeTimer(CGuiNode *pgn, IDENT idTimer) {
  CNodeTimer *pnt = pgn == nullptr ? nullptr : FindNodeTimer(pgn, idTimer);
  if (pnt == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  DeleteNodeTimer(pnt, pgn);
}

BOOL guiIsNodeTimerRunning(CGuiNode *pgn, IDENT idTimer) {
  CNodeTimer *pnt = pgn == nullptr ? nullptr : FindNodeTimer(pgn, idTimer);
  return pnt != nullptr && guiFindTimer(idTimer, pnt->nt_ulKey) == pnt;
}

namespace {

// The node services' adapters live while "GNodeHandlers" runs; so does the hook that ends a hidden or
// terminated node's captures, which needs them. Adapters of further input units are created here too.
void StartNodeHandlers() {
  guiCreateNodeCaptureAdapters();
  guiCreateDataDragAdapters();
  guiSetReleaseNodeCapturesHook(&guiReleaseNodeCaptures);
}

void StopNodeHandlers() {
  guiDeleteDataDragAdapters();
  guiSetReleaseNodeCapturesHook(nullptr);
  guiDeleteNodeCaptureAdapters();
}

} // namespace

SVC_DECLARE_SERVICE(GNodeHandlers, EngineGUI, 1, 100, SST_AUTOMATIC, StartNodeHandlers, StopNodeHandlers);
