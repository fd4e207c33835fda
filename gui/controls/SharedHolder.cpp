/*
 * Keeps a record for each item node, pairing it with its holder control, and follows the item
 * through event subscriptions. AddItem makes the record and subscribes; show, hide and state
 * events then lead to UpdateItem, and termination leads to RemoveItem. Showing an item takes
 * effect at once, while hiding or losing one only schedules a message to the shared holder itself.
 * HandleMessage receives it later and decides from the records as they are then, not as they were
 * when the event came.
 */
#include "gui/controls/SharedHolder.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CloseAugments.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ScheduledActions.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CSharedHolderItem, void, 1, MDO_CREATABLE)
  MD_MEMBER(chi_hgnNode, "1")
  MD_MEMBER(chi_hgniHolder, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CSharedHolder, CGuiNode, 1, MDO_CREATABLE)
  MD_MEMBER(sh_bBlocked, "1").Type("BOOL")
  MD_MEMBER(sh_bAutoHide, "2").Type("BOOL")
  MD_MEMBER(sh_ashiItems, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(ISharedHolder, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &SharedHolderKind() {
  static const IDENT s_id("AuxNode.SharedHolder");
  return s_id;
}
const IDENT &InaccessibleItem() {
  static const IDENT s_id("BlockState.InaccessibleItem");
  return s_id;
}
const IDENT &HideMessage() {
  static const IDENT s_id("Message.HideSharedHolder");
  return s_id;
}
const IDENT &DestroyMessage() {
  static const IDENT s_id("Message.DestroySharedHolder");
  return s_id;
}
const char *const DESC = "CSharedHolder";

CSharedHolder *HolderOf(ISharedHolder *pish) {
  CGuiObject *pgo = pish != nullptr ? IGuiObject::GetObject(pish) : nullptr;
  return guiIsOfClass(pgo, CSharedHolder::mdGetStaticType()) ? static_cast<CSharedHolder *>(pgo) : nullptr;
}

// Gives null for a sender that is not a node; FindItem answers -1 for that, so UpdateItem and
// RemoveItem report it and change nothing.
CGuiNode *SenderNode(CGuiObject *pgo) {
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}

// The handlers on each item node; the context is the shared holder, the sender the item.
INDEX OnItemActivate(void *, CGuiObject *) { return 1; }
// The record goes first, so that the scheduled message finds a count of 0 when this was the last
// item.
INDEX OnItemTerminate(void *pv, CGuiObject *pgo) {
  CSharedHolder *psh = static_cast<CSharedHolder *>(pv);
  psh->RemoveItem(SenderNode(pgo));
  guiScheduleMessage(psh, DestroyMessage(), nullptr, SAO_AFTER);
  return 1;
}
INDEX OnItemShownOrHidden(void *pv, CGuiObject *pgo) {
  static_cast<CSharedHolder *>(pv)->UpdateItem(SenderNode(pgo));
  return 1;
}
// "Message.StateBlocked" and "Message.StateUnblocked" carry the state's name.
INDEX OnItemStateChanged(void *pv, CGuiObject *pgo) {
  const CString strState = guiGetCmdArgString(0);
  if (!guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Other states blocked on the item have no bearing on its visibility here, so they are left
  // unhandled with 0.
  if (!strState.EqualsNoCase(InaccessibleItem().ConstData())) return 0;
  static_cast<CSharedHolder *>(pv)->UpdateItem(SenderNode(pgo));
  return 1;
}

struct ItemEvent {
  const char *strEvent;
  FSimpleICE pfHandler;
};
// AddItem and RemoveItem both walk this table, which keeps subscriptions and unsubscriptions
// paired; a new event needs only a row here.
const ItemEvent ITEM_EVENTS[] = {
    {"Event.Activate", &OnItemActivate},         {"Event.Terminate", &OnItemTerminate},
    {"Event.Show", &OnItemShownOrHidden},        {"Event.Hide", &OnItemShownOrHidden},
    {"Message.StateBlocked", &OnItemStateChanged}, {"Message.StateUnblocked", &OnItemStateChanged},
};

CGuiObject *CreateSharedHolder() { return memNew<CSharedHolder>(); }
IGuiObject *CreateSharedHolderInterface() { return memNew<ISharedHolder>(); }

void InitializeSharedHolder(IDENT, IGuiObject *pgoi) {
  CGuiNode *pgn = static_cast<ISharedHolder *>(pgoi)->GetNode();
  IActivationAugment *piaa = IActivationAugment::Attach(pgn);
  if (piaa != nullptr) {
    piaa->JoinGroup(IDENT("ActivationGroup.ActiveSharedHolder"), TRUE);
    piaa->SetAutoActivate(IDENT("ActivationGroup.ActiveSharedHolder"), TRUE);
  }
  ICaptionAugment::Attach(pgn, "SharedHolder");
  guiAttachCloseAugment(pgn);
  guiAttachNoCloseAugment(pgn);
}

void ClassInitNothing() {}

} // namespace

SVC_DECLARE_SERVICE(SharedHolder, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterSharedHolderKind, nullptr);

CSharedHolder::CSharedHolder() { sh_ashiItems.ssa_ctGrowStep = 1; }

INDEX CSharedHolder::FindItem(CGuiNode *pgn) {
  // Without this test a null argument would match a record whose handle no longer yields a node.
  if (pgn == nullptr) return -1;
  for (INDEX i = 0; i < sh_ashiItems.Count(); i++) {
    if (sh_ashiItems[i].chi_hgnNode.Get() == pgn) return i;
  }
  return -1;
}

IHolderControl *CSharedHolder::AddItem(CGuiNode *pgn) {
  // An item held twice would be shown by two holder controls and removed once.
  if (pgn == nullptr || FindItem(pgn) >= 0 || pgn == this) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Created only after the checks, so a refused item leaves no empty holder control behind.
  IHolderControl *pihc = guiCreateHolderControl(this, gnrFull(), IDENT());
  if (pihc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiSetParent(pgn, pihc->GetNode());
  CSharedHolderItem shi;
  shi.chi_hgnNode = Handle<CGuiNode>(pgn);
  shi.chi_hgniHolder = Handle<IHolderControl>(pihc);
  // The record must be in place before UpdateItem runs, since that looks the node up through
  // FindItem.
  sh_ashiItems.Push(shi);
  for (const ItemEvent &ie : ITEM_EVENTS) guiSubscribeEvent(pgn, IDENT(ie.strEvent), this, ie.pfHandler, DESC);
  // The subscriptions report only later changes, so the item's present state is applied here.
  UpdateItem(pgn);
  return pihc;
}

void CSharedHolder::UpdateItem(CGuiNode *pgn) {
  const INDEX i = FindItem(pgn);
  if (i < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const BOOL bHide = guiIsNodeHidden(pgn) || guiIsNodeBlocked(pgn, InaccessibleItem());
  IHolderControl *pihc = sh_ashiItems[i].chi_hgniHolder.Get();
  // Events that leave the outcome unchanged stop here. An item that is both hidden and blocked,
  // for example, stays hidden when only one of the two is lifted.
  if (pihc == nullptr || pihc->IsHidden() == bHide) return;
  if (bHide) {
    pihc->Hide();
    // Other items may still be visible, so HandleMessage has to count before the shared holder
    // disappears; showing needs no count, as one visible item is enough.
    guiScheduleMessage(this, HideMessage(), nullptr, SAO_AFTER);
    return;
  }
  pihc->Show();
  if (sh_bAutoHide) {
    if (guiIsNodeHidden(this)) guiShowNode(this);
  } else if (sh_bBlocked) {
    // sh_bBlocked limits this to a block that HandleMessage placed itself; one placed by other
    // code, with the flag still FALSE, is not lifted here.
    guiUnblockNode(this, InaccessibleItem());
    sh_bBlocked = FALSE;
  }
}

void CSharedHolder::RemoveItem(CGuiNode *pgn) {
  const INDEX i = FindItem(pgn);
  if (i < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (const ItemEvent &ie : ITEM_EVENTS) guiUnsubscribeEvent(pgn, IDENT(ie.strEvent), this, ie.pfHandler);
  // The last item takes the removed one's place: the order of the items is not kept.
  const INDEX iLast = sh_ashiItems.Count() - 1;
  // With items A, B, C, removing A copies C into slot 0 and then deletes slot 2. When the removed
  // item is already the last, the copy is skipped.
  if (i != iLast) sh_ashiItems[i] = sh_ashiItems[iLast];
  sh_ashiItems.Delete(iLast);
}

// Handles the two messages the shared holder schedules to itself and answers 0 to anything else.
// Several may arrive for one change; repeats do no harm, because each branch tests the current
// state before acting.
INDEX CSharedHolder::HandleMessage(IDENT idMessage) {
  if (idMessage == HideMessage()) {
    INDEX ctVisible = 0;
    for (INDEX i = 0; i < sh_ashiItems.Count(); i++) {
      IHolderControl *pihc = sh_ashiItems[i].chi_hgniHolder.Get();
      if (pihc != nullptr && !pihc->IsHidden()) ctVisible++;
    }
    // An item shown again since the message was scheduled is counted here and keeps the shared
    // holder visible.
    if (ctVisible > 0 || guiIsTerminated(this)) return 1;
    if (sh_bAutoHide) {
      if (!guiIsNodeHidden(this)) guiHideNode(this);
    } else if (!sh_bBlocked) {
      guiBlockNode(this, InaccessibleItem());
      sh_bBlocked = TRUE;
    }
    return 1;
  }
  if (idMessage == DestroyMessage()) {
    // The count is read at delivery, so an item added after the last one went keeps the shared
    // holder alive.
    if (sh_ashiItems.Count() == 0 && !guiIsTerminated(this)) guiDestroyNode(this);
    return 1;
  }
  return 0;
}

// Drops the subscriptions while the items still exist, since their handlers carry this object as
// context and must not run after it is gone. Walking from the end means the entry being removed is
// the last one, so RemoveItem moves nothing and no index is skipped.
void CSharedHolder::OnPreTerminate() {
  for (INDEX i = sh_ashiItems.Count() - 1; i >= 0; i--) {
    CGuiNode *pgn = sh_ashiItems[i].chi_hgnNode.Get();
    if (pgn != nullptr) {
      RemoveItem(pgn);
    } else {
      // An item freed without terminating took its subscriptions with it; only its record is left.
      sh_ashiItems.Delete(i);
    }
  }
  CGuiNode::OnPreTerminate();
}

// Expects the enclosing function to have a parameter named pish, and declares the resolved holder
// under the name given as psh. The result is left empty in functions that return nothing.
#define SH_RESOLVE(psh, result)                                                                                \
  CSharedHolder *psh = HolderOf(pish);                                                                         \
  if (psh == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

IHolderControl *ISharedHolder::AddItem(ISharedHolder *pish, CGuiNode *pgnItem) {
  SH_RESOLVE(psh, nullptr);
  return psh->AddItem(pgnItem);
}

void ISharedHolder::SetAutoHide(ISharedHolder *pish, BOOL bAutoHide) {
  SH_RESOLVE(psh, );
  psh->sh_bAutoHide = bAutoHide;
}

INDEX ISharedHolder::GetItemCount(ISharedHolder *pish) {
  SH_RESOLVE(psh, 0);
  return psh->sh_ashiItems.Count();
}

void guiRegisterSharedHolderKind() {
  // A repeated call finds the kind and leaves the existing registration alone.
  if (guiFindObjectKind(SharedHolderKind()) != nullptr) return;
  guiRegisterObjectKind(SharedHolderKind(), IDENT(), &CreateSharedHolder, &CreateSharedHolderInterface,
                        &InitializeSharedHolder, nullptr, &ClassInitNothing);
}
