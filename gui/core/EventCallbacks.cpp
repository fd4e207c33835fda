/*
 * Keeps the callback lists of GUI objects and runs the matching entries when an event is sent. The
 * free functions test the object and go to its holder; the holder's methods pass one list, and the
 * function field of its entry type, to the templates here, so the same code serves the four call
 * shapes. Unsubscribing sets a flag and queues the holder, and the purge at the end of the
 * outermost dispatch takes the flagged entries out. The dispatch depth and that queue are one
 * state shared by the holders of all objects.
 */
#include "gui/core/EventCallbacks.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "gui/core/GuiObject.h"

MD_MODULE("EngineGui");

// The context pointer is not among the registered members, nor is the function pointer of any
// derived entry class below. Metadata therefore knows an entry's event, flag and description, but
// not what it calls.
MD_BEGIN_CLASS(CBaseICE, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(bice_idEvent, "1")
  MD_MEMBER(bice_bDeleted, "2").Type("BOOL")
  MD_MEMBER(bice_strDesc, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(CSimpleICE, CBaseICE, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CPaintICE, CBaseICE, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMouseICE, CBaseICE, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CKeyboardICE, CBaseICE, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CICEHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(iceh_csice, "1")
  MD_MEMBER(iceh_cpice, "2")
  MD_MEMBER(iceh_cmice, "3")
  MD_MEMBER(iceh_ckice, "4")
MD_END_CLASS();

namespace {

// The dispatches now running, and the holders that had entries unsubscribed since the last purge.
struct CDispatchState {
  // Counts nested dispatches across all objects. A callback that sends another event raises it
  // from 1 to 2; entries may be taken out of the lists only once it is back at 0, because a
  // running loop holds an index into one of them.
  INDEX ds_ctDepth = 0;
  // A holder is listed once per unsubscribe call, so it can appear several times. The repeats do
  // no harm: the second sweep finds nothing marked.
  CStaticStackArray<Handle<CICEHolder>> ds_ahicehPending;
};

// The state is built on the first call, so it is ready even when another file's static
// initialisation gets here first.
CDispatchState &State() {
  static CDispatchState s_ds;
  return s_ds;
}

// The subscribe and unsubscribe calls are checked here rather than at each caller; every instantiation keeps
// its own report site, so misuse of one list is still reported apart from the others.
template <class TEntry, class TFunction>
void AddEntry(CStaticStackArray<TEntry> &aice, IDENT idEvent, void *pContext, TFunction pfFunction,
              TFunction TEntry::*ppfMember, const char *strDesc) {
  if (idEvent.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfFunction == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The constructor leaves bice_bDeleted FALSE, so the entry is live as soon as it is in the list.
  TEntry ice;
  ice.bice_idEvent = idEvent;
  ice.bice_pContext = pContext;
  // Each call shape has its own function type, so the field sits in the derived entry and not in
  // CBaseICE; the member pointer tells the template which one to fill.
  ice.*ppfMember = pfFunction;
  ice.bice_strDesc = strDesc != nullptr ? strDesc : "";
  aice.Push(ice);
}

// Marks instead of deleting because the call may come from a callback while Dispatch walks this
// very list. If entry 1 were taken out during its own call, entry 2 would move to index 1 and the
// loop, going on to 2, would miss it. Outside a dispatch the marked entry stays in the list until
// the next dispatch of any object ends.
template <class TEntry, class TFunction>
void MarkDeleted(CICEHolder *piceh, CStaticStackArray<TEntry> &aice, IDENT idEvent, void *pContext,
                 TFunction pfFunction, TFunction TEntry::*ppfMember) {
  if (idEvent.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pfFunction == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  State().ds_ahicehPending.Push(Handle<CICEHolder>(piceh));
  for (TEntry &ice : aice) {
    // Skipping marked entries lets repeated unsubscribes pair up with repeated subscriptions: with
    // the same entry at 0 and 1, the first call marks 0 and the second marks 1.
    if (ice.bice_bDeleted || ice.bice_idEvent != idEvent) continue;
    // The context is part of the match, so two objects that subscribed the same function are kept
    // apart.
    if (ice.bice_pContext != pContext || ice.*ppfMember != pfFunction) continue;
    ice.bice_bDeleted = TRUE;
    return;
  }
}

// Goes from the end down, so a deletion disturbs only positions already looked at. With entries 0
// to 3 and 1 and 2 marked, it deletes 2, then 1, and leaves the old 0 and 3. An empty list starts
// at -1 and does nothing, which relies on INDEX being signed.
template <class TEntry> void RemoveDeleted(CStaticStackArray<TEntry> &aice) {
  for (INDEX i = aice.Count() - 1; i >= 0; i--) {
    if (aice[i].bice_bDeleted) aice.Delete(i);
  }
}

void Purge() {
  CDispatchState &ds = State();
  // A nested dispatch ends here; its pending holders wait for the outermost one.
  if (ds.ds_ctDepth > 0) return;
  for (INDEX i = 0; i < ds.ds_ahicehPending.Count(); i++) {
    CICEHolder *piceh = ds.ds_ahicehPending[i].Get();
    if (piceh == nullptr) continue;
    // The pending list records the holder but not which list was touched, so all four are swept.
    RemoveDeleted(piceh->iceh_csice);
    RemoveDeleted(piceh->iceh_cpice);
    RemoveDeleted(piceh->iceh_cmice);
    RemoveDeleted(piceh->iceh_ckice);
  }
  // No callback runs in the loop above, so no holder can join the list between the last sweep and
  // this reset.
  ds.ds_ahicehPending.ssa_ctUsed = 0;
}

// Calls every live entry of the event; pfCall(function, context) makes one call. The list may grow or be
// reallocated by a callback, so nothing of an entry is held across a call.
template <class TEntry, class TFunction, class FCall>
INDEX Dispatch(CStaticStackArray<TEntry> &aice, IDENT idEvent, TFunction TEntry::*ppfMember, FCall fCall) {
  CDispatchState &ds = State();
  // Raised before the first call, so that a dispatch nested in a callback cannot purge the list
  // being walked here.
  ds.ds_ctDepth++;
  INDEX iResult = 0;
  for (INDEX i = 0; i < aice.Count(); i++) {
    const TEntry &ice = aice[i];
    // The flag is read when the entry is reached, so a callback that unsubscribes a later entry
    // stops it within the same dispatch.
    if (ice.bice_idEvent != idEvent || ice.bice_bDeleted) continue;
    const TFunction pfFunction = ice.*ppfMember;
    void *pContext = ice.bice_pContext;
    // A non-zero result does not end the walk: results 1 and 2 from two entries give 3, and both
    // have been called.
    iResult |= fCall(pfFunction, pContext);
  }
  // Must come before Purge, which would otherwise still see a depth of at least 1 and leave the
  // marked entries in place.
  ds.ds_ctDepth--;
  Purge();
  return iResult;
}

// An event appears once per entry, not once per name. If aidEvents is empty on entry, position i
// in it is the index EntryDesc takes; leaving out deleted entries would break that match.
template <class TEntry> void ListEvents(CStaticStackArray<TEntry> &aice, CStaticStackArray<IDENT> &aidEvents) {
  for (const TEntry &ice : aice) aidEvents.Push(ice.bice_idEvent);
}

template <class TEntry> CString EntryDesc(CStaticStackArray<TEntry> &aice, INDEX iEntry) {
  // With three entries the valid indices are 0 to 2. A purge can shift the entries, so an index
  // taken before a dispatch may name another entry after it.
  if (iEntry < 0 || iEntry >= aice.Count()) {
    DBG_CODEGUARD_ONCE();
    return "";
  }
  return aice[iEntry].bice_strDesc;
}

} // namespace

// The entry type is deduced from both the list and the member pointer, so pairing a list with
// another shape's field does not compile.
void CICEHolder::AddSimple(IDENT idEvent, void *pContext, FSimpleICE pfFunction, const char *strDesc) {
  AddEntry(iceh_csice, idEvent, pContext, pfFunction, &CSimpleICE::sice_pfFunction, strDesc);
}

void CICEHolder::AddPaint(IDENT idEvent, void *pContext, FPaintICE pfFunction, const char *strDesc) {
  AddEntry(iceh_cpice, idEvent, pContext, pfFunction, &CPaintICE::pice_pfFunction, strDesc);
}

void CICEHolder::AddMouse(IDENT idEvent, void *pContext, FMouseICE pfFunction, const char *strDesc) {
  AddEntry(iceh_cmice, idEvent, pContext, pfFunction, &CMouseICE::mice_pfFunction, strDesc);
}

// The holder passes itself along with the list, since the pending queue needs the object that owns
// the list.
void CICEHolder::RemoveSimple(IDENT idEvent, void *pContext, FSimpleICE pfFunction) {
  MarkDeleted(this, iceh_csice, idEvent, pContext, pfFunction, &CSimpleICE::sice_pfFunction);
}

void CICEHolder::RemoveMouse(IDENT idEvent, void *pContext, FMouseICE pfFunction) {
  MarkDeleted(this, iceh_cmice, idEvent, pContext, pfFunction, &CMouseICE::mice_pfFunction);
}

void CICEHolder::RemovePaint(IDENT idEvent, void *pContext, FPaintICE pfFunction) {
  MarkDeleted(this, iceh_cpice, idEvent, pContext, pfFunction, &CPaintICE::pice_pfFunction);
}

// The lambda adds the arguments particular to this shape. It captures by reference, which is sound
// because Dispatch uses it only while this call is running.
INDEX CICEHolder::SendSimple(IDENT idEvent, CGuiObject *pgoSender) {
  return Dispatch(iceh_csice, idEvent, &CSimpleICE::sice_pfFunction,
                  [&](FSimpleICE pf, void *pContext) { return pf(pContext, pgoSender); });
}

INDEX CICEHolder::SendPaint(IDENT idEvent, CGuiObject *pgoSender, CDrawPort *pdp) {
  return Dispatch(iceh_cpice, idEvent, &CPaintICE::pice_pfFunction,
                  [&](FPaintICE pf, void *pContext) { return pf(pContext, pgoSender, pdp); });
}

// vPoint goes to each callback as the same variable, so a change made by one is seen by the next
// and by the caller.
INDEX CICEHolder::SendMouse(IDENT idEvent, CGuiObject *pgoSender, MouseEventType met, Vector2l &vPoint) {
  return Dispatch(iceh_cmice, idEvent, &CMouseICE::mice_pfFunction,
                  [&](FMouseICE pf, void *pContext) { return pf(pContext, pgoSender, met, vPoint); });
}

INDEX CICEHolder::SendKeyboard(IDENT idEvent, CGuiObject *pgoSender, KeyboardEventType ket, INDEX iKey,
                               INDEX iRepeat) {
  return Dispatch(iceh_ckice, idEvent, &CKeyboardICE::kice_pfFunction,
                  [&](FKeyboardICE pf, void *pContext) { return pf(pContext, pgoSender, ket, iKey, iRepeat); });
}

CICEHolder *guiGetEventHolder(CGuiObject *pgo) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return CGuiObject::GetICEHolder(pgo);
}

// Only the object pointer is tested; go_pgop and its gop_piceh must be set before events are sent
// or subscribed. A result of 0 can mean a null object, no live entry, or callbacks that all
// returned 0.
INDEX guiSendEvent(CGuiObject *pgo, IDENT idEvent) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pgo->go_pgop->gop_piceh->SendSimple(idEvent, pgo);
}

INDEX guiSendPaintEvent(CGuiObject *pgo, IDENT idEvent, CDrawPort *pdp) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pgo->go_pgop->gop_piceh->SendPaint(idEvent, pgo, pdp);
}

INDEX guiSendMouseEvent(CGuiObject *pgo, IDENT idEvent, MouseEventType met, Vector2l &vPoint) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pgo->go_pgop->gop_piceh->SendMouse(idEvent, pgo, met, vPoint);
}

INDEX guiSendKeyboardEvent(CGuiObject *pgo, IDENT idEvent, KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pgo->go_pgop->gop_piceh->SendKeyboard(idEvent, pgo, ket, iKey, iRepeat);
}

// Only the object is tested here; an empty event or null function is caught further on, in
// AddEntry.
void guiSubscribeEvent(CGuiObject *pgo, IDENT idEvent, void *pContext, FSimpleICE pfFunction, const char *strDesc) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->AddSimple(idEvent, pContext, pfFunction, strDesc);
}

void guiSubscribePaint(CGuiObject *pgo, IDENT idEvent, void *pContext, FPaintICE pfFunction, const char *strDesc) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->AddPaint(idEvent, pContext, pfFunction, strDesc);
}

void guiSubscribeMouse(CGuiObject *pgo, IDENT idEvent, void *pContext, FMouseICE pfFunction, const char *strDesc) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->AddMouse(idEvent, pContext, pfFunction, strDesc);
}

// Needs the same event, context and function as the subscription; the description plays no part in
// the match.
void guiUnsubscribeEvent(CGuiObject *pgo, IDENT idEvent, void *pContext, FSimpleICE pfFunction) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->RemoveSimple(idEvent, pContext, pfFunction);
}

void guiUnsubscribeMouse(CGuiObject *pgo, IDENT idEvent, void *pContext, FMouseICE pfFunction) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->RemoveMouse(idEvent, pContext, pfFunction);
}

void guiUnsubscribePaint(CGuiObject *pgo, IDENT idEvent, void *pContext, FPaintICE pfFunction) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_piceh->RemovePaint(idEvent, pContext, pfFunction);
}

INDEX guiSendMessage(CGuiObject *pgo, IDENT idMessage) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return CGuiObject::SendMessage(pgo, idMessage);
}

// Name is pasted into the function names and List picks the member: Simple with iceh_csice yields
// guiGetSimpleEvents and guiGetSimpleEventDesc. A new list needs one more use of the macro and the
// two declarations in the header.
#define GUI_LIST_INSPECTION_(Name, List)                                                                     \
  void guiGet##Name##Events(CICEHolder *piceh, CStaticStackArray<IDENT> &aidEvents) {                      \
    if (piceh == nullptr) {                                                                                  \
      DBG_CODEGUARD_ONCE();                                                                                  \
      return;                                                                                                \
    }                                                                                                        \
    ListEvents(piceh->List, aidEvents);                                                                      \
  }                                                                                                          \
  CString guiGet##Name##EventDesc(CICEHolder *piceh, INDEX iEntry) {                                        \
    if (piceh == nullptr) {                                                                                  \
      DBG_CODEGUARD_ONCE();                                                                                  \
      return "";                                                                                             \
    }                                                                                                        \
    return EntryDesc(piceh->List, iEntry);                                                                   \
  }

GUI_LIST_INSPECTION_(Simple, iceh_csice)
GUI_LIST_INSPECTION_(Paint, iceh_cpice)
GUI_LIST_INSPECTION_(Mouse, iceh_cmice)
GUI_LIST_INSPECTION_(Keyboard, iceh_ckice)

INDEX guiGetEventDispatchDepth() { return State().ds_ctDepth; }
