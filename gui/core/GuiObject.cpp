#include "gui/core/GuiObject.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ObjectAugment.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(GuiObjectFlags)
  MD_VALUE(GOF_DESTROYING)
  MD_VALUE(GOF_DESTROYED)
MD_END_ENUM();

MD_BEGIN_CLASS(CGuiObjectPrivate, void, 1, MDO_CREATABLE)
  MD_MEMBER(gop_ulFlags, "1").Type("GuiObjectFlags")
  MD_MEMBER(gop_pgoi, "2").Flags(SMF_OWNED)
  MD_MEMBER(gop_piceh, "3").Flags(SMF_OWNED)
  MD_MEMBER(gop_cgopAugments, "4").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CGuiObject, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(go_pgop, "99").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(IGuiObject, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(goi_id, "1")
  MD_MEMBER(goi_pgo, "2")
MD_END_CLASS();

namespace {

// Terminated objects waiting for deletion, in destruction order.
CStaticStackArray<CGuiObject *> &DestroyedQueue() {
  static CStaticStackArray<CGuiObject *> s_apgo;
  return s_apgo;
}

// The queue grows in large steps: a closing dialog terminates whole trees at once.
constexpr INDEX DESTROYED_QUEUE_GROW_STEP = 0x3FF8;

void StartGuiObjectInterface() { DestroyedQueue().ssa_ctGrowStep = DESTROYED_QUEUE_GROW_STEP; }
// The EngineGui service has deleted the queued objects before it stops this one.
void StopGuiObjectInterface() { DestroyedQueue().Clear(); }

IDENT EventPreTerminate() {
  static const IDENT s_id("Event.PreTerminate");
  return s_id;
}
IDENT EventTerminate() {
  static const IDENT s_id("Event.Terminate");
  return s_id;
}
IDENT EventPostTerminate() {
  static const IDENT s_id("Event.PostTerminate");
  return s_id;
}
IDENT EventDestroyed() {
  static const IDENT s_id("Event.Destroyed");
  return s_id;
}

} // namespace

SVC_DECLARE_SERVICE(GuiObjectInterface, EngineGUI, 0, 100, SST_AUTOMATIC, StartGuiObjectInterface,
                    StopGuiObjectInterface);

CGuiObjectPrivate::CGuiObjectPrivate() : gop_ulFlags(0), gop_pgoi(nullptr), gop_piceh(memNew<CICEHolder>()) {}

CGuiObjectPrivate::~CGuiObjectPrivate() {
  memDeleteObject(gop_piceh);
  gop_piceh = nullptr;
  if (gop_pgoi != nullptr) {
    gop_pgoi->goi_pgo = nullptr;
    memDeleteObject(gop_pgoi);
    gop_pgoi = nullptr;
  }
  gop_cgopAugments.Clear();
}

CGuiObject::CGuiObject() : go_pgop(memNew<CGuiObjectPrivate>()) {}

CGuiObject::~CGuiObject() {
  memDelete(go_pgop);
  go_pgop = nullptr;
}

INDEX CGuiObject::HandleMessage(IDENT) { return 0; }
void CGuiObject::OnPreTerminate() {}
void CGuiObject::OnTerminate() {}
void CGuiObject::OnDestroyed() {}

IGuiObject *CGuiObject::GetInterface(CGuiObject *pgo) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgo->go_pgop->gop_pgoi;
}

CICEHolder *CGuiObject::GetICEHolder(CGuiObject *pgo) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgo->go_pgop->gop_piceh;
}

INDEX CGuiObject::SendMessage(CGuiObject *pgo, IDENT idMessage) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const INDEX iHandled = pgo->HandleMessage(idMessage);
  return iHandled | pgo->go_pgop->gop_piceh->SendSimple(idMessage, pgo);
}

BOOL CGuiObject::IsTerminating(CGuiObject *pgo) {
  if (pgo == nullptr) return TRUE;
  return (pgo->go_pgop->gop_ulFlags & (GOF_DESTROYING | GOF_DESTROYED)) != 0;
}

void CGuiObject::Destroy(CGuiObject *pgo) {
  if (pgo == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ULONG &ulFlags = pgo->go_pgop->gop_ulFlags;
  if ((ulFlags & GOF_DESTROYED) != 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if ((ulFlags & GOF_DESTROYING) != 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_ulFlags |= GOF_DESTROYING;
  SendMessage(pgo, EventPreTerminate());
  pgo->OnPreTerminate();
  SendMessage(pgo, EventTerminate());
  pgo->OnTerminate();
  SendMessage(pgo, EventPostTerminate());
  // A handler may have pushed the object through to the end already (it cannot through Destroy, which
  // refuses the re-entry, but a class may set the flag itself).
  if ((pgo->go_pgop->gop_ulFlags & GOF_DESTROYED) != 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDynamicContainer<CGuiObjectAugment> &cgopAugments = pgo->go_pgop->gop_cgopAugments;
  while (cgopAugments.Count() > 0) {
    CGuiObjectAugment *pgoa = cgopAugments[cgopAugments.Count() - 1];
    const INDEX ctBefore = cgopAugments.Count();
    guiDetachAugment(pgo, pgoa);
    // A detach that was refused would leave the augment in place for ever.
    if (cgopAugments.Count() >= ctBefore) {
      DBG_CODEGUARD_ONCE();
      cgopAugments.Delete(cgopAugments.Count() - 1);
    }
    Destroy(pgoa);
  }
  if ((pgo->go_pgop->gop_ulFlags & GOF_DESTROYED) != 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An augment destroyed on its own while still attached leaves its owner's list first: the owner would
  // otherwise reach it after its deletion.
  if (guiIsOfClass(pgo, CGuiObjectAugment::mdGetStaticType())) {
    CGuiObjectAugment *pgoa = static_cast<CGuiObjectAugment *>(pgo);
    if (pgoa->goa_pgoObject != nullptr) guiDetachAugment(pgoa->goa_pgoObject, pgoa);
  }
  DestroyedQueue().Push(pgo);
  pgo->go_pgop->gop_ulFlags |= GOF_DESTROYED;
  pgo->OnDestroyed();
  guiSendEvent(pgo, EventDestroyed());
  pgo->go_pgop->gop_ulFlags &= ~ULONG(GOF_DESTROYING);
}

IGuiObject::~IGuiObject() {}

CGuiObject *IGuiObject::GetObject(IGuiObject *pgoi) {
  if (pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pgoi->goi_pgo;
}

INDEX IGuiObject::SendMessage(IGuiObject *pgoi, IDENT idMessage) {
  if (pgoi == nullptr || pgoi->goi_pgo == nullptr) return 0;
  if (!guiIsOfClass(pgoi->goi_pgo, CGuiObject::mdGetStaticType())) return 0;
  return CGuiObject::SendMessage(pgoi->goi_pgo, idMessage);
}

CMetaPointer IGuiObject::GetMetaPointer(IGuiObject *pgoi) {
  if (pgoi == nullptr || pgoi->goi_pgo == nullptr) return CMetaPointer();
  return CMetaPointer(pgoi->goi_pgo->mdGetDataType(), pgoi->goi_pgo);
}

void guiLinkObjectAndInterface(CGuiObject *pgo, IGuiObject *pgoi) {
  if (pgo == nullptr || pgoi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pgo->go_pgop->gop_pgoi = pgoi;
  pgoi->goi_pgo = pgo;
}

void guiDestroyObject(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi != nullptr ? pgoi->goi_pgo : nullptr;
  if (pgo != nullptr && !guiIsOfClass(pgo, CGuiObject::mdGetStaticType())) pgo = nullptr;
  CGuiObject::Destroy(pgo);
}

void guiDeleteDestroyedObjects() {
  // A callback that asks for the batch may belong to a queued object whose callback list is still being
  // walked; the batch waits for the dispatches to end.
  if (guiGetEventDispatchDepth() > 0) return;
  CStaticStackArray<CGuiObject *> &apgo = DestroyedQueue();
  // A destructor may terminate further objects; they join the batch.
  for (INDEX i = 0; i < apgo.Count(); i++) {
    CGuiObject *pgo = apgo[i];
    apgo[i] = nullptr;
    memDeleteObject(pgo);
  }
  apgo.ssa_ctUsed = 0;
}

INDEX guiGetDestroyedObjectCount() { return DestroyedQueue().Count(); }

BOOL guiIsOfClass(const CObject *pObject, const CDataType *pdtClass) {
  if (pObject == nullptr || pdtClass == nullptr) return FALSE;
  return mdtIsDerivedFrom(pObject->mdGetDataType(), const_cast<CDataType *>(pdtClass));
}
