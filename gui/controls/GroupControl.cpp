/*
 * Offers the values of a bound enum as a row of push buttons and keeps the pushed button and the
 * data in step. OnDataPathSet resolves the enum and builds one member per entry through AddMember.
 * A button's push event comes in through OnPushButton and ends in StoreToData; LoadFromData and
 * UpdateFromData go the other way, from the stored value to a member. Both directions meet in
 * SetPushedMember, whose bStore tells them apart. gm_idPushedMember is the shared state that says
 * which member is chosen.
 */
#include "gui/controls/GroupControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/controls/ButtonControl.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(GroupMember, void, 1, MDO_CREATABLE)
  MD_MEMBER(gm_iValue, "1")
  MD_MEMBER(gm_iPriority, "2")
  MD_MEMBER(gm_idMember, "3")
  MD_MEMBER(gm_pbcControl, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CGroupControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(gc_idActiveNormalHolderColor, "1")
  MD_MEMBER(gm_idPushedMember, "2")
  MD_MEMBER(gc_agmMembers, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IGroupControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The context is the group that AddMember subscribed. The sender's node identifier serves directly
// as the member identifier, because AddMember gives both the same one; bStore is TRUE since the
// choice comes from the user and has to reach the data.
INDEX OnPushButton(void *pContext, CGuiObject *pgoSender) {
  CGroupControl *pgc = static_cast<CGroupControl *>(pContext);
  if (pgoSender == nullptr) return 0;
  pgc->SetPushedMember(guiGetNodeIdent(static_cast<CGuiNode *>(pgoSender)), TRUE);
  return 1;
}

// A push button under the parent, made in the toolkit's creation order; null when the kind is missing.
CButtonControl *CreatePushButton(CGuiNode *pgnParent, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Control.Button_Push"));
  CButtonControl *pbc = guiGetButtonControl(pgoi);
  if (pbc == nullptr) {
    // An object that turns out to be no button has not been handed to a parent yet, so it is
    // destroyed here.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pgnParent);
  guiSetNodeIdent(pbc, idIdentifier);
  guiSetRelativeRect(pbc, CGNodeRect(0, 0, 10, 10));
  pbc->ApplyStyle(IDENT("Control.Button_Push"));
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  return pbc;
}

CButtonControl *ButtonOf(const GroupMember &gm) {
  return gm.gm_pbcControl == nullptr ? nullptr : guiGetButtonControl(guiGetNodeInterface(gm.gm_pbcControl));
}

} // namespace

CGroupControl::CGroupControl() {
  bc_ulControlFlags |= BCF_SYNC_ALLWAYS;
  gc_agmMembers.ssa_ctGrowStep = 16;
}

// The buttons go first, while the group is still intact: RemoveAllMembers has to unsubscribe them
// with this group as the context.
void CGroupControl::OnPreTerminate() {
  RemoveAllMembers();
  CBaseControl::OnPreTerminate();
}

BOOL CGroupControl::OnPaint(CDrawPort *pdp) {
  if (gc_idActiveNormalHolderColor == IDENT()) return FALSE;
  guiFillRect(pdp, gc_idActiveNormalHolderColor, nullptr);
  return TRUE;
}

void CGroupControl::AddMember(const CString &strCaption, INDEX iValue, IDENT idMember, IDENT idIcon,
                              INDEX iPriority) {
  CButtonControl *pbc = CreatePushButton(this, idMember);
  // Without a button no member is stored, so the row is simply one shorter.
  if (pbc == nullptr) return;
  guiSubscribeEvent(pbc, IDENT("Push button"), this, &OnPushButton, "Desc.GroupControl");
  // The group decides which button is down, by calling Push and Release in SetPushedMember.
  pbc->SetManualPush(TRUE);
  pbc->SetCaption(strCaption);
  pbc->SetImage(IDENT(), idIcon);
  GroupMember gm;
  gm.gm_iValue = iValue;
  gm.gm_iPriority = iPriority;
  gm.gm_idMember = idMember;
  gm.gm_pbcControl = pbc;
  gc_agmMembers.Push(gm);
  // Each share depends on the number of members, so the whole row is laid out again after the new
  // one is in the array.
  LayoutMembers();
}

void CGroupControl::LayoutMembers() {
  const INDEX ct = gc_agmMembers.Count();
  for (INDEX i = 0; i < ct; i++) {
    if (gc_agmMembers[i].gm_pbcControl == nullptr) continue;
    // The left edge moves one pixel into the neighbour, except for the first button. With 4
    // members in a width of 200, button 0 spans 0 to 50 and button 1 spans 49 to 100.
    const CGNCRatio gncLeft(FLOAT(i) / FLOAT(ct), i == 0 ? 0 : -1, GNCM_LOGICAL);
    const CGNCRatio gncRight(FLOAT(i + 1) / FLOAT(ct), 0, GNCM_LOGICAL);
    guiSetRelativeRect(gc_agmMembers[i].gm_pbcControl, CGNodeRect(gncLeft, CGNCFixed(0), gncRight, CGNCGlued(0)));
  }
}

BOOL CGroupControl::SetPushedMember(IDENT idMember, BOOL bStore) {
  // Choosing the member that is already pushed neither writes nor sends an event. For two empty
  // identifiers the answer is FALSE, as nothing is pushed.
  if (idMember == gm_idPushedMember) return idMember != IDENT();
  INDEX iNew = -1;
  for (INDEX i = 0; i < gc_agmMembers.Count(); i++) {
    if (gc_agmMembers[i].gm_idMember == idMember) {
      iNew = i;
      break;
    }
  }
  // A mistyped identifier must not leave the choice empty: what the user chose stays chosen.
  if (iNew < 0 && idMember != IDENT()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The old button is released only now, after the new identifier has been found or is known to be
  // empty.
  for (INDEX i = 0; i < gc_agmMembers.Count(); i++) {
    if (gc_agmMembers[i].gm_idMember != gm_idPushedMember) continue;
    if (CButtonControl *pbc = ButtonOf(gc_agmMembers[i])) pbc->Release();
    break;
  }
  gm_idPushedMember = IDENT();
  // The empty identifier stops here, with the old button released and nothing stored or sent.
  if (iNew < 0) return FALSE;
  if (CButtonControl *pbc = ButtonOf(gc_agmMembers[iNew])) pbc->Push();
  // Must be set before StoreToData, which looks up the value to write by this identifier. The
  // event comes last, so its receivers find the new choice and the written value.
  gm_idPushedMember = idMember;
  if (bStore) StoreToData();
  guiSendEvent(this, IDENT("State changed event"));
  return TRUE;
}

void CGroupControl::RemoveAllMembers() {
  // Matters when the row is rebuilt: with the old identifier kept, SetPushedMember would take a
  // new button of the same name for already pushed and leave it up.
  gm_idPushedMember = IDENT();
  for (INDEX i = gc_agmMembers.Count() - 1; i >= 0; i--) {
    CBaseControl *pbc = gc_agmMembers[i].gm_pbcControl;
    if (pbc == nullptr) continue;
    // The arguments match those of the subscription in AddMember, and the call comes before the
    // node is destroyed.
    guiUnsubscribeEvent(pbc, IDENT("Push button"), this, &OnPushButton);
    guiDestroyNode(pbc);
  }
  gc_agmMembers.Clear();
  // A group already marked as deleted is not asked for another layout.
  if (!(bc_ulControlFlags & BCF_DELETED)) guiInvalidateNodeLayout(this);
}

INDEX CGroupControl::FindMemberOfValue(INDEX iValue) const {
  // When two enum entries share a value, the first in declaration order is found.
  for (INDEX i = 0; i < gc_agmMembers.Count(); i++) {
    if (gc_agmMembers[i].gm_iValue == iValue) return i;
  }
  return -1;
}

BOOL CGroupControl::ResolveEnum(const CDataType_ValueField *&pdtvf, void *&pData) {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0, 0);
  if (mp.mp_pdtDataType == nullptr || mp.mp_pObject == nullptr) return FALSE;
  // The kind is checked before the cast below. Both outputs are written only when the result is
  // TRUE.
  if (mp.mp_pdtDataType->dt_eKind != DTT_VALUEFIELD) return FALSE;
  pdtvf = static_cast<const CDataType_ValueField *>(mp.mp_pdtDataType);
  pData = mp.mp_pObject;
  return TRUE;
}

namespace {

// Copies the bytes instead of casting the pointer, so the address needs no particular alignment.
// The bound enum must be stored as an INDEX, as exactly that many bytes are read here and written
// in StoreToData.
INDEX ReadValue(const void *pData) {
  INDEX i;
  std::memcpy(&i, pData, sizeof(i));
  return i;
}

} // namespace

void CGroupControl::OnDataPathSet(const CDataPath &) {
  const CDataType_ValueField *pdtvf = nullptr;
  void *pData = nullptr;
  // A path that leads to no enum leaves the present buttons alone.
  if (!ResolveEnum(pdtvf, pData)) return;
  RemoveAllMembers();
  for (INDEX i = 0; i < pdtvf->dvf_ctEntries; i++) {
    const CDataType_ValueFieldEntry &vfe = pdtvf->dvf_pEntries[i];
    // The entry's name becomes the member and node identifier, its display name only the caption.
    // No button is pushed yet; that takes a later load or update.
    AddMember(vfe.vfe_strDisplayName, vfe.vfe_iValue, IDENT(vfe.vfe_strName.ConstData()), IDENT(), 0);
  }
  Invalidate();
}

void CGroupControl::LoadFromData() {
  const CDataType_ValueField *pdtvf = nullptr;
  void *pData = nullptr;
  if (!ResolveEnum(pdtvf, pData)) return;
  const INDEX i = FindMemberOfValue(ReadValue(pData));
  // FALSE, because the value has just been read and writing it back would announce a change that
  // did not happen. A value without a member leaves the choice as it is.
  if (i >= 0) SetPushedMember(gc_agmMembers[i].gm_idMember, FALSE);
}

void CGroupControl::StoreToData() {
  if (gm_idPushedMember == IDENT()) return;
  INDEX iMember = -1;
  for (INDEX i = 0; i < gc_agmMembers.Count(); i++) {
    if (gc_agmMembers[i].gm_idMember == gm_idPushedMember) iMember = i;
  }
  const CDataType_ValueField *pdtvf = nullptr;
  void *pData = nullptr;
  // The last check before PreChange: from there on nothing returns early, so each PreChange is
  // followed by its PostChange.
  if (iMember < 0 || !ResolveEnum(pdtvf, pData)) return;
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  const INDEX iValue = gc_agmMembers[iMember].gm_iValue;
  std::memcpy(pData, &iValue, sizeof(iValue));
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

BOOL CGroupControl::UpdateFromData() {
  const CDataType_ValueField *pdtvf = nullptr;
  void *pData = nullptr;
  if (!ResolveEnum(pdtvf, pData)) return FALSE;
  const INDEX i = FindMemberOfValue(ReadValue(pData));
  // TRUE is returned only for a real change: with the member for 2 pushed, reading 2 again gives
  // FALSE and no repaint.
  if (i < 0 || gc_agmMembers[i].gm_idMember == gm_idPushedMember) return FALSE;
  SetPushedMember(gc_agmMembers[i].gm_idMember, FALSE);
  Invalidate();
  return TRUE;
}

namespace {

CGuiObject *CreateGroup() { return memNew<CGroupControl>(); }
IGuiObject *CreateGroupInterface() { return memNew<IGroupControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

void guiRegisterGroupControlKind() {
  guiRegisterObjectKind(IDENT("Control.Group"), IDENT("Control.Base"), &CreateGroup, &CreateGroupInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(GroupControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGroupControlKind, nullptr);
