/*
 * Carries a tip from a request under the mouse to a panel on the root node, using an idle pass, a
 * timer and one shared state. InfoTipIdle collects a request and compares it with the shown or
 * pending tip: a match keeps that tip, otherwise it ends and the request becomes pending. When the
 * timer fires, or at once under force, CreateDueTip lets the tip create itself; a node tip
 * messages its node, whose handler calls a show function. Show builds the panel and marks the tip
 * shown, and the panel's termination later ends the tip.
 */
#include "gui/augments/InfoTips.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"

#include <algorithm>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CInfoTipControl, void, 1, MDO_CREATABLE)
  MD_MEMBER(itc_hgnControl, "1")
  MD_MEMBER(itc_iWidth, "2")
  MD_MEMBER(itc_iHeight, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CInfoTipData, void, 1, MDO_CREATABLE)
  MD_MEMBER(itd_hgnPanel, "1")
  MD_MEMBER(itd_aitcControls, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(CInfoTipImp, void, 1, MDO_CREATABLE)
  MD_MEMBER(iti_hgnPanel, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CBaseInfoTip, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();
MD_BEGIN_CLASS(CNodeInfoTip, CBaseInfoTip, 1, MDO_CREATABLE)
  MD_MEMBER(nit_hgnNode, "1")
MD_END_CLASS();

namespace {

class CInfoTipTimer : public CBaseTimer {
public:
  BOOL itt_bRunning = FALSE;
  INDEX OnTimer(IDENT idOwner) override;
};

struct CFiller {
  CDataType *f_pdt = nullptr;
  FInfoTipFiller f_pf = nullptr;
};

// A tip moves through the slots from requested to pending to shown. A node tip is also in
// its_apnitNodeTips until Show takes it out, so the list and the first two slots can name the same
// object; releasing the tip removes it from the list.
struct CInfoTipState {
  CBaseInfoTip *its_pbitShown = nullptr;
  CBaseInfoTip *its_pbitPending = nullptr;
  CBaseInfoTip *its_pbitRequested = nullptr;
  BOOL its_bForce = FALSE;
  BOOL its_bEnabled = TRUE;
  // In screen coordinates, and meaningful only while its_bArea is set. With no area, the mouse
  // counts as inside.
  Box2l its_boxArea = {0, 0, 0, 0};
  BOOL its_bArea = FALSE;
  std::vector<CNodeInfoTip *> its_apnitNodeTips; // requested and not yet shown
  std::vector<CFiller> its_afByType;
  CInfoTipTimer *its_pittTimer = nullptr;
  FSetControlCaption its_pfSetCaption = nullptr;
};

CInfoTipState &State() {
  static CInfoTipState s_its;
  return s_its;
}

const IDENT &TimerOwner() {
  static const IDENT s_id("Timer.InfoTip");
  return s_id;
}

void StopTimer() {
  CInfoTipTimer *ptt = State().its_pittTimer;
  // The flag keeps guiStopTimer from being called for a timer that is not running, so callers can
  // stop without checking.
  if (ptt == nullptr || !ptt->itt_bRunning) return;
  ptt->itt_bRunning = FALSE;
  guiStopTimer(ptt, TimerOwner());
}

void StartTimer() {
  CInfoTipTimer *ptt = State().its_pittTimer;
  if (ptt == nullptr) return;
  // A start while running restarts the full delay instead of adding a second run.
  StopTimer();
  ptt->itt_bRunning = TRUE;
  guiStartTimer(ptt, 0.5f, TimerOwner(), 0);
}

BOOL Inside(const Box2l &box, const Vector2l &v) {
  // All four edges belong to the box: with x0 = 0 and x1 = 10, a mouse at x = 10 is still inside.
  return v.x >= box.x0 && v.x <= box.x1 && v.y >= box.y0 && v.y <= box.y1;
}

BOOL MouseInArea() { return !State().its_bArea || Inside(State().its_boxArea, guiGetMousePosition()); }

// The screen box of a node: its absolute box carried to desktop coordinates.
Box2l ScreenBox(CGuiNode *pgn) {
  // Only the extent is taken from the absolute box; the corner comes from the node's local origin.
  // A box of (10, 10, 110, 40) whose origin maps to (300, 200) gives (300, 200, 400, 230).
  const Box2l box = guiGetAbsoluteBox(pgn);
  const Vector2l v0 = guiLocalToRoot(pgn, {0, 0});
  return Box2l{v0.x, v0.y, v0.x + (box.x1 - box.x0), v0.y + (box.y1 - box.y0)};
}

// A node made in the toolkit's order under the parent.
CGuiNode *CreateNodeOfKind(IDENT idKind, CGuiNode *pgnParent, const Box2l &box, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  if (pgoi == nullptr) return nullptr;
  // A kind can be registered and still not make nodes; its object is destroyed here so that it
  // does not leak.
  if (!guiIsOfClass(pgoi, IGuiNode::mdGetStaticType())) {
    guiDestroyObject(pgoi);
    return nullptr;
  }
  guiInitializeObject(pgoi);
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, pgnParent);
  guiSetNodeIdent(pgn, idIdentifier);
  guiSetRelativeRect(pgn, CGNodeRect(box));
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  return pgn;
}

// The panel of the panel library when it is there, else a plain node that holds the tip's controls.
CGuiNode *CreatePanel(CGuiNode *pgnRoot) {
  const IDENT idKind("Panel.InfoTip");
  // The 10 by 10 box is a placeholder: Show sets the real one once the controls have been
  // measured.
  if (guiFindObjectKind(idKind) != nullptr) return CreateNodeOfKind(idKind, pgnRoot, Box2l{0, 0, 10, 10}, IDENT());
  IPlainNode *pi = guiCreatePlainNode(pgnRoot, CGNodeRect(Box2l{0, 0, 10, 10}), idKind);
  return pi != nullptr ? pi->GetNode() : nullptr;
}

// Takes the variable by reference and clears it before the release, so no slot names a tip that is
// being deleted.
void ReleaseRequested(CBaseInfoTip *&pbit) {
  if (pbit == nullptr) return;
  CBaseInfoTip *pbitOld = pbit;
  pbit = nullptr;
  pbitOld->ReleaseInfoTip();
}

BOOL IsSameType(CBaseInfoTip *pbit1, CBaseInfoTip *pbit2) { return pbit1->mdGetDataType() == pbit2->mdGetDataType(); }

// A shown tip's panel terminated: the tip ends.
INDEX OnPanelTerminate(void *pContext, CGuiObject *) {
  CBaseInfoTip *pbit = static_cast<CBaseInfoTip *>(pContext);
  CInfoTipImp *piti = pbit->bit_pitiPrivate;
  delete piti->iti_pitdData;
  piti->iti_pitdData = nullptr;
  piti->iti_hgnPanel = nullptr;
  CInfoTipState &its = State();
  if (its.its_pbitShown == pbit) {
    its.its_pbitShown = nullptr;
    // The area was the ended tip's; left behind it would hold every later request of another place back.
    its.its_bArea = FALSE;
    its.its_boxArea = Box2l{0, 0, 0, 0};
  }
  pbit->DestroyInfoTip();
  pbit->ReleaseInfoTip();
  return TRUE;
}

// Touches neither the tip nor its_pbitShown itself: destroying the panel raises the event that
// runs OnPanelTerminate, and that does the clean-up. The terminating test keeps a panel from being
// destroyed again during its own end.
void DestroyShownPanel() {
  CBaseInfoTip *pbit = State().its_pbitShown;
  if (pbit == nullptr) return;
  CGuiNode *pgnPanel = pbit->bit_pitiPrivate->iti_hgnPanel.Get();
  if (pgnPanel != nullptr && !CGuiObject::IsTerminating(pgnPanel)) guiDestroyNode(pgnPanel);
}

// The tip due now. A node tip that its node did not show is still in the node-tip list (a failed show has
// released it already): it is dropped, so that no request outlives its pass unowned. A tip of any other kind
// only asks its owner to show a node tip: once asked, nothing holds it any more, and it is released.
void CreateDueTip(CBaseInfoTip *pbit) {
  CInfoTipState &its = State();
  its.its_pbitPending = nullptr;
  // The class is found out before CreateInfoTip, because a failed show deletes the tip. Afterwards
  // the pointer of a node tip is only compared, not followed, until the list proves that it still
  // exists.
  const BOOL bNodeTip = dynamic_cast<CNodeInfoTip *>(pbit) != nullptr;
  pbit->CreateInfoTip();
  if (its.its_pbitShown == pbit) return;
  if (!bNodeTip) {
    pbit->ReleaseInfoTip();
    return;
  }
  std::vector<CNodeInfoTip *> &apnit = its.its_apnitNodeTips;
  for (CNodeInfoTip *pnit : apnit) {
    if (static_cast<CBaseInfoTip *>(pnit) != pbit) continue;
    pnit->ReleaseInfoTip();
    return;
  }
}

INDEX CInfoTipTimer::OnTimer(IDENT) {
  // Stopping first makes the timer fire once per start, and clears the running flag before the
  // tip's handlers run.
  StopTimer();
  CInfoTipState &its = State();
  if (its.its_pbitShown != nullptr || its.its_pbitPending == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  CreateDueTip(its.its_pbitPending);
  return 1;
}

void InfoTipIdle(void *) {
  CInfoTipState &its = State();
  // A tip offered since the last pass, outside one, is not this pass's request: it is dropped, not lost.
  ReleaseRequested(its.its_pbitRequested);
  IMouseController *pimc = guiGetMouseController();
  // Handlers reached by this call offer their tips through guiSetCurrentInfoTip, which keeps the
  // first. The slot is read and emptied right after, so the request is owned by this function from
  // there on.
  if (pimc != nullptr) pimc->HandleMouseEvent(MET_REQUEST_INFOTIP);
  CBaseInfoTip *pbitRequested = its.its_pbitRequested;
  its.its_pbitRequested = nullptr;
  if (its.its_pbitShown != nullptr) {
    CBaseInfoTip *pbitShown = its.its_pbitShown;
    // The order of the tests matters: UpdateInfoTip may measure the node's area anew, and
    // MouseInArea must test against that new area. If a test fails, the panel goes and the
    // request, even one for the same node, starts over as pending.
    if (pbitRequested != nullptr && guiIsOfClass(pbitShown, pbitRequested->mdGetDataType()) &&
        pbitShown->IsSameInfoTip(pbitRequested) && pbitShown->UpdateInfoTip() && MouseInArea()) {
      ReleaseRequested(pbitRequested);
      return;
    }
    DestroyShownPanel();
  } else if (its.its_pbitPending != nullptr) {
    CBaseInfoTip *pbitPending = its.its_pbitPending;
    if (pbitRequested != nullptr && IsSameType(pbitPending, pbitRequested) &&
        pbitPending->IsSameInfoTip(pbitRequested) && MouseInArea()) {
      ReleaseRequested(pbitRequested);
      return;
    }
    // The slot is cleared and the timer stopped before the release, so the timer cannot fire for a
    // deleted tip.
    its.its_pbitPending = nullptr;
    StopTimer();
    pbitPending->ReleaseInfoTip();
  }
  if (pbitRequested == nullptr) return;
  its.its_pbitPending = pbitRequested;
  // Under force the tip is created within this same pass; otherwise it waits for the timer, and
  // later passes keep it as long as the same tip is requested.
  if (its.its_bForce) CreateDueTip(pbitRequested);
  else StartTimer();
}

INDEX EnableForce(void *) {
  State().its_bForce = TRUE;
  return TRUE;
}

INDEX DisableForce(void *) {
  State().its_bForce = FALSE;
  return TRUE;
}

void RegisterInfoTipCommands() {
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  if (pch == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CCommandHandler::RegisterCommand(pch, "Command.EnableInfoTipForce", "", &EnableForce, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.DisableInfoTipForce", "", &DisableForce, nullptr);
  // Press and release of one key are bound to the two commands, so force lasts while the key is
  // held.
  CCommandHandler::BindShortcut(pch, "Command.EnableInfoTipForce", "", 0x51, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.DisableInfoTipForce", "", 0x51, CAE_DIRECT_KEYRELEASE, nullptr);
  // The idle pass is added here, after the command handler was found; it is what drives requests,
  // so without it no tip becomes pending.
  guiAddIdleCallback(&InfoTipIdle, nullptr);
}

void DropAll() {
  CInfoTipState &its = State();
  StopTimer();
  // A request offered since the last pass goes too: the next start's first pass would release it again.
  ReleaseRequested(its.its_pbitRequested);
  CBaseInfoTip *pbitPending = its.its_pbitPending;
  its.its_pbitPending = nullptr;
  // A pending node tip leaves the list with this release, so the loop below does not delete it a
  // second time.
  if (pbitPending != nullptr) pbitPending->ReleaseInfoTip();
  // What is left were requests that never became pending; a shown tip went with its panel and the root.
  std::vector<CNodeInfoTip *> apnit;
  apnit.swap(its.its_apnitNodeTips);
  for (CNodeInfoTip *pnit : apnit) memDelete(pnit);
  if (its.its_pbitShown != nullptr) {
    CBaseInfoTip *pbit = its.its_pbitShown;
    its.its_pbitShown = nullptr;
    // The data pointer is set to null after the delete because the tip's destructor deletes it
    // too.
    delete pbit->bit_pitiPrivate->iti_pitdData;
    pbit->bit_pitiPrivate->iti_pitdData = nullptr;
    memDelete(pbit);
  }
  its.its_bArea = FALSE;
  its.its_bForce = FALSE;
}

void StartInfoTips() {
  // The static is initialised once, so starting the service again does not add the registration
  // twice. The timer is made anew, since StopInfoTips deletes it.
  static const bool s_bRegistered = (guiAddStartRegistration(&RegisterInfoTipCommands, TRUE), true);
  (void)s_bRegistered;
  CInfoTipState &its = State();
  if (its.its_pittTimer == nullptr) its.its_pittTimer = memNew<CInfoTipTimer>();
}

void StopInfoTips() {
  // The idle pass is removed first so that none can file a request during the clean-up. The timer
  // is deleted last, after DropAll has stopped it.
  guiRemoveIdleCallback(&InfoTipIdle, nullptr);
  DropAll();
  CInfoTipState &its = State();
  if (its.its_pittTimer != nullptr) memDelete(its.its_pittTimer);
  its.its_pittTimer = nullptr;
}

// The filler of the content's type, or of its nearest registered base.
FInfoTipFiller FindFiller(CDataType *pdt) {
  FInfoTipFiller pfBest = nullptr;
  CDataType *pdtBest = nullptr;
  if (pdt == nullptr) return nullptr;
  for (const CFiller &f : State().its_afByType) {
    if (f.f_pdt == pdt) return f.f_pf;
  }
  for (const CFiller &f : State().its_afByType) {
    if (!mdtIsDerivedFrom(pdt, f.f_pdt)) continue;
    // A candidate replaces the best one only if it derives from it. With fillers for A and for B
    // derived from A, content of a class derived from B gets B's filler whichever was registered
    // first.
    if (pdtBest == nullptr || mdtIsDerivedFrom(f.f_pdt, pdtBest)) {
      pdtBest = f.f_pdt;
      pfBest = f.f_pf;
    }
  }
  return pfBest;
}

// Hands the tip over to the caller, who must then mark it shown or release it, as the list no
// longer holds it. Null means that the node has no open request.
CNodeInfoTip *TakeNodeTip(CGuiNode *pgn) {
  std::vector<CNodeInfoTip *> &apnit = State().its_apnitNodeTips;
  for (size_t i = 0; i < apnit.size(); i++) {
    if (apnit[i]->nit_hgnNode.Get() != pgn) continue;
    CNodeInfoTip *pnit = apnit[i];
    apnit.erase(apnit.begin() + INDEX(i));
    return pnit;
  }
  return nullptr;
}

// Measures first and places second, since each control is as wide as the widest. An own size of 0
// or more wins over the preferred one, and a height still negative becomes 18. Preferred sizes of
// 80 by 16 and 120 by -1 give a panel of 120 by 34, with the boxes (0, 0, 120, 16) and (0, 16,
// 120, 34).
void LayOut(CInfoTipData *pitd, Vector2l &vSize) {
  INDEX iWidth = 0;
  INDEX iHeight = 0;
  for (INDEX i = 0; i < pitd->itd_aitcControls.Count(); i++) {
    const CInfoTipControl &itc = pitd->itd_aitcControls[i];
    CGuiNode *pgn = itc.itc_hgnControl.Get();
    const Vector2l vPreferred = pgn != nullptr ? guiGetPreferredSize(pgn) : Vector2l{-1, -1};
    const INDEX iW = itc.itc_iWidth >= 0 ? itc.itc_iWidth : vPreferred.x;
    INDEX iH = itc.itc_iHeight >= 0 ? itc.itc_iHeight : vPreferred.y;
    if (iH < 0) iH = 18;
    iWidth = std::max(iWidth, iW);
    iHeight += iH;
  }
  // Stacked from the top, each as wide as the panel.
  INDEX iY = 0;
  for (INDEX i = 0; i < pitd->itd_aitcControls.Count(); i++) {
    const CInfoTipControl &itc = pitd->itd_aitcControls[i];
    CGuiNode *pgn = itc.itc_hgnControl.Get();
    const Vector2l vPreferred = pgn != nullptr ? guiGetPreferredSize(pgn) : Vector2l{-1, -1};
    // Must choose the height by the same rule as the first loop, or the stack would not fill the
    // size returned. A control whose node is gone still takes its room.
    INDEX iH = itc.itc_iHeight >= 0 ? itc.itc_iHeight : vPreferred.y;
    if (iH < 0) iH = 18;
    if (pgn != nullptr) guiSetRelativeBox(pgn, Box2l{0, iY, iWidth, iY + iH});
    iY += iH;
  }
  vSize = {iWidth, iHeight};
}

// The common show: the content filled by the filler (or the text's label), laid out and placed.
void Show(CGuiNode *pgn, FInfoTipFiller pfFiller, const CMetaPointer &mpContent, const CString *pstrText,
          const Box2l *pboxArea) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A show is valid only as the answer to a request: without one for this node it is reported and
  // nothing is built. From here on each early exit has to release the tip.
  CNodeInfoTip *pnit = TakeNodeTip(pgn);
  if (pnit == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pstrText == nullptr && pfFiller == nullptr) {
    DBG_CODEGUARD_ONCE();
    pnit->ReleaseInfoTip();
    return;
  }
  CGuiNode *pgnRoot = guiGetRootNode();
  CGuiNode *pgnPanel = pgnRoot != nullptr ? CreatePanel(pgnRoot) : nullptr;
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    pnit->ReleaseInfoTip();
    return;
  }
  // The data belongs to this function until the tip takes it over below, so the exit in between
  // deletes it by hand.
  CInfoTipData *pitd = new CInfoTipData;
  pitd->itd_hgnPanel = pgnPanel;
  pitd->itd_mpContent = mpContent;
  if (pstrText != nullptr) CInfoTipData::AddLabel(pitd, *pstrText);
  else pfFiller(mpContent, pitd);

  Vector2l vSize;
  LayOut(pitd, vSize);
  const Box2l boxRoot = guiGetClientBox(pgnRoot);
  // The panel's box is relative to the root, so the bounds start at (0, 0) and the mouse is
  // converted to the root's client coordinates.
  const Box2l boxBounds = {0, 0, boxRoot.x1 - boxRoot.x0, boxRoot.y1 - boxRoot.y0};
  const Vector2l vMouse = guiRootToClient(pgnRoot, guiGetMousePosition());
  guiSetRelativeBox(pgnPanel, guiPlaceInfoTip(vMouse, vSize, boxBounds));

  CInfoTipState &its = State();
  // Another tip may still be up. Ending it must come before the area is set, because
  // OnPanelTerminate clears the area; if the old tip is still shown afterwards, the new one is
  // given up.
  if (its.its_pbitShown != nullptr) {
    DestroyShownPanel();
    if (its.its_pbitShown != nullptr) {
      DBG_CODEGUARD_ONCE();
      guiDestroyNode(pgnPanel);
      delete pitd;
      pnit->ReleaseInfoTip();
      return;
    }
  }
  its.its_boxArea = pboxArea != nullptr ? *pboxArea : ScreenBox(pgn);
  its.its_bArea = TRUE;
  its.its_pbitShown = pnit;
  pnit->bit_pitiPrivate->iti_pitdData = pitd;
  pnit->bit_pitiPrivate->iti_hgnPanel = pgnPanel;
  // Subscribed last, when tip, data and panel are joined. From now on the end of the panel,
  // whatever causes it, frees the data and the tip; before this line, destroying the panel would
  // leave both to the caller.
  guiSubscribeEvent(pgnPanel, IDENT("Event.Terminate"), pnit, &OnPanelTerminate, "Desc.InfoTipInterface");
}

} // namespace

SVC_DECLARE_SERVICE(InfoTips, EngineGUI, 1, 100, SST_AUTOMATIC, StartInfoTips, StopInfoTips);

// The control becomes a child of the panel and is entered in the data, where LayOut finds it. A
// width or height of -1 leaves that measure to the control's preferred size.
CGuiNode *CInfoTipData::AddControl(CInfoTipData *pitd, IDENT idKind, INDEX iWidth, INDEX iHeight) {
  CGuiNode *pgnPanel = pitd != nullptr ? pitd->itd_hgnPanel.Get() : nullptr;
  if (pgnPanel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CGuiNode *pgn = CreateNodeOfKind(idKind, pgnPanel, Box2l{0, 0, 10, 10}, IDENT());
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CInfoTipControl itc;
  itc.itc_hgnControl = pgn;
  itc.itc_iWidth = iWidth;
  itc.itc_iHeight = iHeight;
  pitd->itd_aitcControls.Push(itc);
  return pgn;
}

CGuiNode *CInfoTipData::AddLabel(CInfoTipData *pitd, const CString &strText) {
  CGuiNode *pgn = AddControl(pitd, IDENT("Control.Label"), -1, -1);
  if (pgn == nullptr) return nullptr;
  FSetControlCaption pf = State().its_pfSetCaption;
  // Without a setter the label stays in the tip with no caption, and the caller still gets its
  // node.
  if (pf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return pgn;
  }
  pf(pgn, strText);
  return pgn;
}

CBaseInfoTip::CBaseInfoTip() : bit_pitiPrivate(new CInfoTipImp) { bit_pitiPrivate->iti_pbitTip = this; }

CBaseInfoTip::~CBaseInfoTip() {
  // The data is null when the tip ended with its panel, and deleting null does nothing.
  delete bit_pitiPrivate->iti_pitdData;
  delete bit_pitiPrivate;
}

INDEX CNodeInfoTip::CreateInfoTip() {
  CGuiNode *pgn = nit_hgnNode.Get();
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // The handler may call a show function that fails and deletes this tip, so no member may be used
  // after the message.
  return guiSendMessage(pgn, IDENT("Message.CreateInfoTip"));
}

INDEX CNodeInfoTip::UpdateInfoTip() {
  CGuiNode *pgn = nit_hgnNode.Get();
  if (pgn == nullptr || CGuiObject::IsTerminating(pgn)) return 0;
  // An unanswered message still returns TRUE, so the tip stays up with its old area. Only a node
  // that is gone or terminating makes the idle pass end the tip here.
  if (guiSendMessage(pgn, IDENT("Message.UpdateInfoTip")) != 0) {
    State().its_boxArea = ScreenBox(pgn);
    State().its_bArea = TRUE;
  }
  return TRUE;
}

INDEX CNodeInfoTip::DestroyInfoTip() {
  CGuiNode *pgn = nit_hgnNode.Get();
  // The handle is cleared before the message, so the tip no longer refers to the node while the
  // handler runs.
  nit_hgnNode = nullptr;
  if (pgn == nullptr) return 0;
  return guiSendMessage(pgn, IDENT("Message.DestroyInfoTip"));
}

BOOL CNodeInfoTip::IsSameInfoTip(CBaseInfoTip *pbitOther) {
  if (pbitOther == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CNodeInfoTip *pnit = dynamic_cast<CNodeInfoTip *>(pbitOther);
  return pnit != nullptr && pnit->nit_hgnNode.Get() == nit_hgnNode.Get();
}

void CNodeInfoTip::ReleaseInfoTip() {
  std::vector<CNodeInfoTip *> &apnit = State().its_apnitNodeTips;
  // The list must not keep a pointer to a deleted tip. For a tip that was shown this removes
  // nothing, since TakeNodeTip took it out.
  apnit.erase(std::remove(apnit.begin(), apnit.end(), this), apnit.end());
  memDelete(this);
}

void guiRequestNodeInfoTip(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CNodeInfoTip *pnit = memNew<CNodeInfoTip>();
  pnit->nit_hgnNode = pgn;
  // Listed before it is offered: a refused offer releases the tip, which takes it off the list
  // again. In the reverse order the list would receive a deleted pointer.
  State().its_apnitNodeTips.push_back(pnit);
  guiSetCurrentInfoTip(pnit);
}

// Takes over the tip in both outcomes. The first offer wins the slot; a later one is released at
// once, so after FALSE the caller must not use its pointer.
BOOL guiSetCurrentInfoTip(CBaseInfoTip *pbit) {
  if (pbit == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CInfoTipState &its = State();
  if (its.its_pbitRequested == nullptr) {
    its.its_pbitRequested = pbit;
    return TRUE;
  }
  pbit->ReleaseInfoTip();
  return FALSE;
}

void guiShowNodeInfoTip(CGuiNode *pgn, const CMetaPointer &mpContent, const Box2l *pboxArea) {
  // Content of a type for which no filler is found, its bases included, arrives with a null filler
  // and Show refuses it.
  Show(pgn, FindFiller(mpContent.mp_pdtDataType), mpContent, nullptr, pboxArea);
}

void guiShowNodeInfoTip(CGuiNode *pgn, const CString &strText, const Box2l *pboxArea) {
  Show(pgn, nullptr, CMetaPointer(), &strText, pboxArea);
}

void guiShowNodeInfoTipStyled(CGuiNode *pgn, IDENT, const CMetaPointer &mpContent, const Box2l *pboxArea) {
  // No filler is registered by identifier in this system: the show is refused.
  Show(pgn, nullptr, mpContent, nullptr, pboxArea);
}

void guiRegisterInfoTipFiller(CDataType *pdt, FInfoTipFiller pfFiller) {
  if (pdt == nullptr || pfFiller == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CFiller &f : State().its_afByType) {
    if (f.f_pdt == pdt) {
      // One entry per type: registering again replaces the filler in place.
      f.f_pf = pfFiller;
      return;
    }
  }
  State().its_afByType.push_back(CFiller{pdt, pfFiller});
}

// Ends a shown tip through its panel and a pending one directly. Either way the tip is normally
// deleted, so the caller should drop its pointer; a tip in neither slot is left alone.
void guiHideInfoTip(CBaseInfoTip *pbit) {
  if (pbit == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CInfoTipState &its = State();
  if (its.its_pbitShown == pbit) {
    DestroyShownPanel();
  } else if (its.its_pbitPending == pbit) {
    its.its_pbitPending = nullptr;
    StopTimer();
    pbit->ReleaseInfoTip();
  }
}

BOOL guiIsInfoTipForced() { return State().its_bForce; }
BOOL guiGetInfoTipsEnabled() { return State().its_bEnabled; }
void guiSetInfoTipsEnabled(BOOL bEnabled) { State().its_bEnabled = bEnabled != FALSE; }
CBaseInfoTip *guiGetShownInfoTip() { return State().its_pbitShown; }
CBaseInfoTip *guiGetPendingInfoTip() { return State().its_pbitPending; }
Box2l guiGetInfoTipArea() { return State().its_bArea ? State().its_boxArea : Box2l{0, 0, 0, 0}; }

// Tries four places around the mouse and keeps the one with the largest visible area. With bounds
// of 800 by 600, a tip of 100 by 40 and the mouse at (750, 580), the place below has no visible
// area and the right one shows 38 by 40. Left and above both fit whole, and left wins as the
// earlier: (646, 560, 746, 600).
Box2l guiPlaceInfoTip(const Vector2l &vMouse, const Vector2l &vSize, const Box2l &boxBounds) {
  const SLONG slW = vSize.x;
  const SLONG slH = vSize.y;
  // How far the tip would run past the right and bottom bounds if it began at the mouse;
  // candidates are moved back by this much along their free axis.
  const SLONG slS = std::max<SLONG>(0, vMouse.x + slW - boxBounds.x1);
  const SLONG slT = std::max<SLONG>(0, vMouse.y + slH - boxBounds.y1);
  const Box2l aboxCandidates[4] = {
      {vMouse.x - slS, vMouse.y + 20, vMouse.x + slW - slS, vMouse.y + slH + 20},      // below
      {vMouse.x + 12, vMouse.y - slT, vMouse.x + slW + 12, vMouse.y + slH - slT},      // right
      {vMouse.x - slW - 4, vMouse.y - slT, vMouse.x - 4, vMouse.y + slH - slT},        // left
      {vMouse.x - slS, vMouse.y - slH - 4, vMouse.x + slW - slS, vMouse.y - 4},        // above
  };
  Box2l boxBest = {0, 0, 0, 0};
  // Below any possible area, so the first candidate is taken even when it is clipped to nothing.
  SQUAD sqBest = -1;
  for (const Box2l &box : aboxCandidates) {
    Box2l boxClipped = {std::max(box.x0, boxBounds.x0), std::max(box.y0, boxBounds.y0),
                        std::min(box.x1, boxBounds.x1), std::min(box.y1, boxBounds.y1)};
    // A box wholly outside would have a negative extent, and two of those would multiply to a
    // positive area. Collapsing them to zero keeps such a box from winning.
    if (boxClipped.x1 < boxClipped.x0) boxClipped.x1 = boxClipped.x0;
    if (boxClipped.y1 < boxClipped.y0) boxClipped.y1 = boxClipped.y0;
    const SQUAD sqArea = SQUAD(boxClipped.x1 - boxClipped.x0) * SQUAD(boxClipped.y1 - boxClipped.y0);
    // Strictly greater, so on equal areas the order of the table decides.
    if (sqArea > sqBest) {
      sqBest = sqArea;
      boxBest = boxClipped;
    }
  }
  return boxBest;
}

// Returns the former setter so that a caller can put it back. Null is accepted and leaves new
// labels without a caption.
FSetControlCaption guiSetInfoTipCaptionSetter(FSetControlCaption pfSetter) {
  const FSetControlCaption pfOld = State().its_pfSetCaption;
  State().its_pfSetCaption = pfSetter;
  return pfOld;
}
