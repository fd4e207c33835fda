/*
 * Puts edit buttons on a property row that holds an array and carries out what they ask. Loading
 * resolves the data path, turns the member's flags into resource flags and rebuilds the buttons; a
 * press comes back through one handler, which picks the action by the button's identifier. Each
 * action resolves the path afresh and wraps its change in PreChange and PostChange. Adding to a
 * container may detour through a menu, whose choice returns as a message naming the class. Delete
 * and move take their element indices from the parent tree's selection, and move also carries that
 * selection along and schedules a rebuild of the tree.
 */
#include "editor/MetaArrayControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "editor/MetaControlSupport.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ScheduledActions.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/ValueControlKinds.h"
#include "gui/valuecontrols/ValueMenus.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(MetaArrayFlags)
  MD_VALUE(MAF_ALLOW_RESIZE, "Allow resize")
  MD_VALUE(MAF_ALLOW_REARRANGE, "Allow rearrang")
MD_END_ENUM();

MD_BEGIN_CLASS(CMetaArrayControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(mac_ulResourceFlags, "1").Type("MetaArrayFlags")
MD_END_CLASS();

namespace {

enum ButtonAction { BA_DELETE, BA_MOVE_UP, BA_MOVE_DOWN, BA_ADD };

// One row of the button table. The identifier names the created control and is also the key by
// which a press is recognised and old buttons are found, so it must be unique within the table.
struct CArrayButton {
  const char *ab_strIdent;
  const char *ab_strIcon;
  // The button shows when this mask shares a bit with mac_ulResourceFlags.
  ULONG ab_ulShownBy;
  ButtonAction ab_baAction;
};

// From the right end leftwards.
const CArrayButton g_aabButtons[] = {
    {"@@ Meta array control delete button @@", "Icon.Delete_Enabled", MAF_ALLOW_RESIZE, BA_DELETE},
    {"@@ Meta array control move up button @@", "Icon.MoveUp_Enabled", MAF_ALLOW_REARRANGE, BA_MOVE_UP},
    {"@@ Meta array control move down button @@", "Icon.MoveDown_Enabled", MAF_ALLOW_REARRANGE, BA_MOVE_DOWN},
    {"@@ Meta array control add button @@", "Icon.Add_Enabled", MAF_ALLOW_RESIZE, BA_ADD},
};

// A legacy coordinate glued to the far edge at a distance.
constexpr SLONG GLUED = 300000;
constexpr SLONG BUTTON_WIDTH = 12;
// One less than the width, so neighbouring buttons overlap by one unit.
constexpr SLONG BUTTON_STEP = 11;

// Compares the kind directly, so callers strip typedefs first. The helpers below cast the value
// according to its kind and depend on this test having passed.
BOOL IsArrayKind(CDataType *pdt) {
  return pdt != nullptr && (pdt->dt_eKind == DTT_STATICARRAY || pdt->dt_eKind == DTT_STATICSTACKARRAY ||
                            pdt->dt_eKind == DTT_DYNAMICCONTAINER);
}

CMetaArrayControl *ArrayControlOf(CBaseControl *pbc) {
  return guiIsOfClass(pbc, CMetaArrayControl::mdGetStaticType()) ? static_cast<CMetaArrayControl *>(pbc)
                                                                 : nullptr;
}

void FillDefault(CBaseControl *pbc, IMenuPanel *pimp) {
  if (CMetaArrayControl *pmac = ArrayControlOf(pbc)) pmac->FillDefaultMenu(pimp);
}

// The element type is known only at run time, so the array is viewed as one of bytes; this relies
// on the count lying at the same place whatever the element type. A dynamic container is read as a
// stack array.
INDEX ElementCount(CDataType *pdt, void *pValue) {
  if (pdt->dt_eKind == DTT_STATICARRAY) return static_cast<CStaticArray<UBYTE> *>(pValue)->sa_ctCount;
  return static_cast<CStaticStackArray<UBYTE> *>(pValue)->ssa_ctUsed;
}

// The object an owned element refers to: a container's object, or the target of a pointer element.
CMetaPointer OwnedObjectAt(CDataType *pdt, void *pValue, INDEX i) {
  CDataType *pdtElement = mdtGetElementType(pdt);
  if (pdtElement == nullptr) return CMetaPointer();
  if (pdt->dt_eKind == DTT_DYNAMICCONTAINER) {
    void *pObject = static_cast<CStaticStackArray<void *> *>(pValue)->ssa_pElements[i];
    // The object may be of a class derived from the element class. The most derived type is what
    // the later deletion needs to destroy the whole object.
    return pObject != nullptr ? mdtGetMostDerived(pdtElement, pObject) : CMetaPointer();
  }
  // An element type may be a typedef of a pointer; unstripped, it would be taken for a plain
  // value.
  CDataType *pdtStripped = mdtStripTypedefs(pdtElement);
  if (pdtStripped == nullptr || pdtStripped->dt_eKind != DTT_POINTER) return CMetaPointer();
  UBYTE *pubFirst = pdt->dt_eKind == DTT_STATICARRAY
                        ? static_cast<CStaticArray<UBYTE> *>(pValue)->sa_pElements
                        : static_cast<CStaticStackArray<UBYTE> *>(pValue)->ssa_pElements;
  // The storage is viewed as bytes, so the offset is scaled by hand: with elements of 8 bytes,
  // index 3 lies at byte 24.
  void *pPlace = pubFirst + size_t(pdtElement->dt_slSize) * size_t(i);
  const CMetaPointer mp = mdtGetPointerTarget(pdtStripped, pPlace);
  return mp.mp_pObject != nullptr ? mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject) : CMetaPointer();
}

// The default case stands for the dynamic container, so any other kind must have been turned away
// by IsArrayKind. Deleting an owned object is left to DeleteSelected.
void RemoveElement(CDataType *pdt, void *pValue, INDEX i) {
  switch (pdt->dt_eKind) {
  case DTT_STATICARRAY: mdtStaticArrayRemove(pdt, pValue, i); return;
  case DTT_STATICSTACKARRAY: mdtStackArrayRemove(pdt, pValue, i); return;
  default: mdtContainerRemove(pdt, pValue, i); return;
  }
}

// The index must have a neighbour on the chosen side; MoveSelected checks this before calling.
void SwapWithNeighbour(CDataType *pdt, void *pValue, INDEX i, BOOL bUp) {
  switch (pdt->dt_eKind) {
  case DTT_STATICARRAY:
    bUp ? mdtStaticArrayMoveUp(pdt, pValue, i) : mdtStaticArrayMoveDown(pdt, pValue, i);
    return;
  case DTT_STATICSTACKARRAY:
    bUp ? mdtStackArrayMoveUp(pdt, pValue, i) : mdtStackArrayMoveDown(pdt, pValue, i);
    return;
  default:
    bUp ? mdtContainerMoveUp(pdt, pValue, i) : mdtContainerMoveDown(pdt, pValue, i);
    return;
  }
}

// A stack array keeps the storage of removed elements: the slot that a push reuses may still hold an old
// element, so it is made a default one.
void ResetElement(CDataType *pdtElement, void *pElement) {
  if (pdtElement == nullptr || pElement == nullptr) return;
  // Types with a construct operation are destroyed and built again in place. Destroying first lets
  // the old element give up what it holds before the memory is reused.
  if (pdtElement->GetOperation(DTFN_CONSTRUCT) != nullptr) {
    mdtDestructObject(pdtElement, pElement);
    mdtConstructObject(pdtElement, pElement);
    return;
  }
  CDataType *pdt = mdtStripTypedefs(pdtElement);
  if (pdt != nullptr && pdt->dt_eKind == DTT_SMARTPOINTER) {
    // Cleared through the type's own operation, because zeroing the bytes would bypass the smart
    // pointer's handling of its old target.
    mdtSetPointerTarget(pdt, pElement, nullptr, nullptr);
    return;
  }
  std::memset(pElement, 0, size_t(pdtElement->dt_slSize));
}

// The context is the control that subscribed in CreateButtons. Returns 1 for a button of the table
// and 0 for any other sender.
INDEX OnButtonExecuted(void *pContext, CGuiObject *pgoSender) {
  CMetaArrayControl *pmac = static_cast<CMetaArrayControl *>(pContext);
  const IDENT idButton = guiGetNodeIdent(static_cast<CGuiNode *>(pgoSender));
  for (const CArrayButton &ab : g_aabButtons) {
    if (idButton != IDENT(ab.ab_strIdent)) continue;
    switch (ab.ab_baAction) {
    case BA_DELETE: pmac->DeleteSelected(); break;
    case BA_MOVE_UP: pmac->MoveSelected(TRUE); break;
    case BA_MOVE_DOWN: pmac->MoveSelected(FALSE); break;
    case BA_ADD: pmac->AddElement(); break;
    }
    return 1;
  }
  return 0;
}

// The tree's rebuild destroys its rows' controls, this control and the pressed button among them: it waits
// until the button's event is over.
INDEX RebuildTree(void *pArgument) {
  // A handle crosses the delay instead of a pointer, so the tree is looked up when the action
  // runs, and nothing is rebuilt if the handle no longer yields a tree grid.
  CObject *po = hdlGetObject(ULONG(reinterpret_cast<uintptr_t>(pArgument)));
  CTreeGridControl *ptgc =
      guiIsOfClass(po, CTreeGridControl::mdGetStaticType()) ? static_cast<CTreeGridControl *>(po) : nullptr;
  if (ptgc != nullptr) ptgc->Rebuild();
  return 1;
}

// Carries the control to look for into the tree walk and the row found out of it; the row stays
// null when no cell holds the control.
struct CFindRowContext {
  CBaseControl *frc_pbc;
  CTreeGridNode *frc_ptgnFound;
};

// Compares the control of each value cell in the row with the wanted one. Returns -1 after a match
// and 1 otherwise; cells without a value are skipped.
INDEX FindRowOfControl(CTreeGridNode *ptgn, void *pContext) {
  CFindRowContext *pfrc = static_cast<CFindRowContext *>(pContext);
  for (INDEX i = 0; i < ptgn->tgc_atgvValues.Count(); i++) {
    ITreeGridValue *ptgv = ptgn->GetValue(i);
    if (ptgv != nullptr && ptgv->GetCellControl() == pfrc->frc_pbc) {
      pfrc->frc_ptgnFound = ptgn;
      return -1;
    }
  }
  return 1;
}

CGuiObject *CreateArrayControl() { return memNew<CMetaArrayControl>(); }

} // namespace

CMetaArrayControl::CMetaArrayControl() : mac_ulResourceFlags(0) { bc_ulControlFlags |= BCF_SYNC_ALLWAYS; }

// Each augment is attached only when missing, so applying a style again does not add a second one.
void CMetaArrayControl::ApplyStyle(IDENT) {
  const IDENT idMenu("Menu.Default");
  if (guiFindMenuAugment(this) == nullptr) {
    // Opened only by the add button, beside the control.
    if (IMenuAugment *pima = vcAddControlMenu(this, idMenu, &FillDefault)) pima->DisableSpawnAtCursor(idMenu);
  }
  if (guiFindSelectionAugment(this) == nullptr) guiAttachSelectionAugment(this);
}

// Goes through the whole table whatever the current flags are, so buttons made under earlier flags
// are removed too.
void CMetaArrayControl::DestroyButtons() {
  for (const CArrayButton &ab : g_aabButtons) {
    // Every button of the identifier goes; one that outlives its destruction (it is being destroyed already)
    // ends the search rather than being found again and again.
    CBaseControl *pbcLast = nullptr;
    for (;;) {
      CBaseControl *pbc = guiFindControl(this, IDENT(ab.ab_strIdent), TRUE, TRUE);
      if (pbc == nullptr || pbc == pbcLast) break;
      pbcLast = pbc;
      guiDestroyNode(pbc);
    }
  }
}

// Removes nothing itself: LoadFromData calls DestroyButtons first, otherwise the buttons would
// pile up.
void CMetaArrayControl::CreateButtons() {
  const BOOL bAll = guiGetForceMDCodeNames();
  // Remembered so that UpdateFromData can tell when the code name setting has changed since these
  // buttons were made.
  mac_bShowingAll = bAll;
  SLONG k = 0;
  for (const CArrayButton &ab : g_aabButtons) {
    if (!bAll && (mac_ulResourceFlags & ab.ab_ulShownBy) == 0) continue;
    // Positions count only the buttons shown, so a hidden one leaves no gap. With k = 0 the button
    // spans 299988 to 300000, and with k = 1 it spans 299977 to 299989. A row that may only be
    // rearranged thus has the move up button at the far end.
    const SLONG aslRect[4] = {GLUED - (BUTTON_WIDTH + BUTTON_STEP * k), 0, GLUED - BUTTON_STEP * k, GLUED};
    CBaseControl *pbc =
        guiCreateControlLegacy(this, IDENT("Control.Button_Flat"), aslRect, IDENT(ab.ab_strIdent));
    // Advanced before the null test, so a button that could not be created still keeps its place
    // and the others do not shift.
    k++;
    if (pbc == nullptr) continue;
    IGuiObject *pgoi = CGuiObject::GetInterface(pbc);
    guiSetControlCaption(pgoi, "");
    guiSetControlIcon(pgoi, IDENT(), IDENT(ab.ab_strIcon));
    guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OnButtonExecuted, "Desc.MetaArrayControl");
  }
}

void CMetaArrayControl::LoadFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  // Checked before anything is torn down: if the path does not lead to an array, the existing
  // buttons and flags stay as they are.
  if (!mp.IsValid() || !IsArrayKind(mdtStripTypedefs(mp.mp_pdtDataType))) return;
  DestroyButtons();
  const ULONG ulMemberFlags = bc_pdpDataPath->GetFlags(0);
  mac_ulResourceFlags = 0;
  // The member's flags and the control's flags are separate sets of bits, so they are translated
  // one by one and not copied.
  if (ulMemberFlags & SMF_RESIZE) mac_ulResourceFlags |= MAF_ALLOW_RESIZE;
  if (ulMemberFlags & SMF_REARRANGE) mac_ulResourceFlags |= MAF_ALLOW_REARRANGE;
  CreateButtons();
}

// Rebuilds the buttons only when the outcome would differ, and returns TRUE just in that case. The
// flag translation repeats the one in LoadFromData; if the two drift apart, the comparison can
// fail on every call and recreate the buttons each time.
BOOL CMetaArrayControl::UpdateFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid() || !IsArrayKind(mdtStripTypedefs(mp.mp_pdtDataType))) return FALSE;
  const ULONG ulMemberFlags = bc_pdpDataPath->GetFlags(0);
  ULONG ulFlags = 0;
  if (ulMemberFlags & SMF_RESIZE) ulFlags |= MAF_ALLOW_RESIZE;
  if (ulMemberFlags & SMF_REARRANGE) ulFlags |= MAF_ALLOW_REARRANGE;
  if (ulFlags == mac_ulResourceFlags && guiGetForceMDCodeNames() == mac_bShowingAll) return FALSE;
  LoadFromData();
  return TRUE;
}

CDataType *CMetaArrayControl::ClassToCreate(CDataType *pdtContainer) {
  CDataType *pdtElement = mdtGetElementType(pdtContainer);
  // An empty path has no last element, and the index below would be -1.
  if (bc_pdpDataPath->GetElementCount() == 0) return pdtElement;
  // The last path element names the owning class and the member within it. That leads to the
  // member's description and its "BaseClass" hint; a lookup that fails along the way falls back to
  // the element class.
  const CDataPathElement &dpe = bc_pdpDataPath->dp_adpeElements[bc_pdpDataPath->GetElementCount() - 1];
  CDataType *pdtOwner = mdtFindTypeByName(dpe.dpe_strClassName.ConstData());
  CDataType_Struct *pdts = pdtOwner != nullptr ? pdtOwner->AsStruct() : nullptr;
  const CDataType_StructMember *psm =
      pdts != nullptr ? pdts->FindMember(dpe.dpe_strCodeName.ConstData()) : nullptr;
  if (psm == nullptr) return pdtElement;
  const CString strBase = psm->GetHint("BaseClass");
  CDataType *pdtBase = strBase.IsEmpty() ? nullptr : mdtFindTypeByName(strBase.ConstData());
  return pdtBase != nullptr ? pdtBase : pdtElement;
}

void CMetaArrayControl::AddElement() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  if (!IsArrayKind(pdt)) return;
  if (pdt->dt_eKind == DTT_DYNAMICCONTAINER) {
    CDataType *pdtClass = nullptr;
    // With exactly one concrete class there is nothing to choose, so the object is made at once
    // from the class the count handed back. Any other count goes to the menu.
    if (edCountConcreteClasses(ClassToCreate(pdt), &pdtClass) == 1) {
      CreateInContainer(pdtClass->GetNameText());
      return;
    }
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima != nullptr) pima->SpawnMenu(IDENT("Menu.Default"), nullptr);
    return;
  }
  // Announced only after the checks and the container branch, which makes its own announcement in
  // CreateInContainer.
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  try {
    // The old count is also the index of the new element: with 3 elements the array grows to 4 and
    // the new one is at index 3.
    const INDEX ct = ElementCount(pdt, mp.mp_pObject);
    if (pdt->dt_eKind == DTT_STATICARRAY) {
      mdtStaticArrayResize(pdt, mp.mp_pObject, ct + 1);
    } else {
      mdtStackArrayAdd(pdt, mp.mp_pObject, 1);
      CDataType *pdtElement = mdtGetElementType(pdt);
      // Read after the add, since growing may have moved the storage.
      UBYTE *pubFirst = static_cast<CStaticStackArray<UBYTE> *>(mp.mp_pObject)->ssa_pElements;
      if (pdtElement != nullptr && pubFirst != nullptr) {
        ResetElement(pdtElement, pubFirst + size_t(pdtElement->dt_slSize) * size_t(ct));
      }
    }
  } catch (const CException &e) {
    // The exception is logged and goes no further, so control reaches the closing announcement
    // below.
    conError("%1\n", e.GetMessage());
  }
  // The announcement ends even after a failure: listeners that heard the start hear the end.
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// Reached directly from AddElement or later from a menu choice. The path is resolved and the kind
// checked again because the value may have changed while the menu was open.
void CMetaArrayControl::CreateInContainer(const CString &strClass) {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  if (pdt == nullptr || pdt->dt_eKind != DTT_DYNAMICCONTAINER) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only classes the container may hold: anything else would be read later as its element class.
  CDataType *pdtClass = mdtFindTypeByName(strClass.ConstData());
  if (pdtClass == nullptr || !mdtIsDerivedFrom(pdtClass, mdtGetElementType(pdt))) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Created before the change is announced, so a failed creation leaves the container untouched
  // and listeners hear nothing.
  const CMetaPointer mpNew = mdtNewObject(CTypePtr(pdtClass));
  if (!mpNew.IsValid()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  // The container stores object pointers, so the new object's address is pushed through a view of
  // untyped pointers; the object is not copied.
  static_cast<CStaticStackArray<void *> *>(mp.mp_pObject)->Push(mpNew.mp_pObject);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// Fills nothing for the two array kinds, whose elements are added without choosing a class. A
// chosen item comes back to this control as "Message.CreateResource" and is handled in
// HandleMessage.
void CMetaArrayControl::FillDefaultMenu(IMenuPanel *pimp) {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  if (pdt == nullptr || pdt->dt_eKind != DTT_DYNAMICCONTAINER) return;
  edAddClassItems(pimp, mdtGetElementType(pdt), this, IDENT("Message.CreateResource"));
}

INDEX CMetaArrayControl::HandleMessage(IDENT idMessage) {
  // Messages other than the menu's choice go to the base class. The menu's own message counts as
  // handled, with 1 returned, even when nothing could be created.
  if (idMessage != IDENT("Message.CreateResource")) return CBaseControl::HandleMessage(idMessage);
  const CString strClass = edClassNameArgument();
  if (strClass.IsEmpty() || !bc_pdpDataPath->Resolve(0).IsValid()) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  CreateInContainer(strClass);
  return 1;
}

BOOL CMetaArrayControl::GetSelectedElements(CStaticStackArray<INDEX> &aiElements) {
  CBaseControl *pbcParent = GetParentControl();
  if (pbcParent == nullptr || pbcParent->GetControlIdent() != IDENT("Control.MetaTree")) {
    conWarning("Meta array control must be parented to meta tree control");
    return FALSE;
  }
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  CStaticStackArray<CDataPath> adp;
  guiMetaTreeGetSelectedPaths(CGuiObject::GetInterface(pbcParent), adp);
  for (INDEX i = 0; i < adp.Count(); i++) {
    const CDataPath &dp = adp[i];
    // The order matters: the last path element is read only once the path is known to lie below
    // this control's value. Its kind must then match the array's, so that its element index really
    // is an index into this array.
    const BOOL bElement = pdt != nullptr && guiIsChildDataPath(*bc_pdpDataPath, dp) &&
                          dp.dp_adpeElements[dp.GetElementCount() - 1].dpe_ulKind == ULONG(pdt->dt_eKind);
    if (!bElement) {
      conWarning("Invalid member selected\n");
      continue;
    }
    const INDEX iElement = dp.dp_adpeElements[dp.GetElementCount() - 1].dpe_iElement;
    // A repeated index would do harm: deleting index 2 twice would also remove the element that
    // moved into its place.
    if (std::find(aiElements.begin(), aiElements.end(), iElement) == aiElements.end())
      aiElements.Push(iElement);
  }
  return TRUE;
}

void CMetaArrayControl::DeleteSelected() {
  CStaticStackArray<INDEX> aiElements;
  if (!GetSelectedElements(aiElements)) return;
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  if (!IsArrayKind(pdt)) return;
  // From the highest index down: each removal shifts only the elements above it, so every row still names
  // the element it was built for.
  std::sort(aiElements.begin(), aiElements.end(), [](INDEX a, INDEX b) { return a > b; });
  const BOOL bOwned = (bc_pdpDataPath->GetFlags(0) & SMF_OWNED) != 0;
  for (INDEX iElement : aiElements) {
    // The count is read again on each round because every removal lowers it. An index from a row
    // that no longer matches the array is passed over.
    if (iElement < 0 || iElement >= ElementCount(pdt, mp.mp_pObject)) continue;
    // Looked up before the removal, after which the index no longer leads to this element.
    const CMetaPointer mpOwned = bOwned ? OwnedObjectAt(pdt, mp.mp_pObject, iElement) : CMetaPointer();
    CDataPath::PreChange(*bc_pdpDataPath, 0);
    RemoveElement(pdt, mp.mp_pObject, iElement);
    // Destroyed only after the array has let go of it, so the array at no point holds a pointer to
    // a deleted object. Both steps lie inside one announcement.
    if (mpOwned.IsValid()) mdtDeleteValue(mpOwned.mp_pdtDataType, mpOwned.mp_pObject);
    CDataPath::PostChange(*bc_pdpDataPath, 0);
  }
}

void CMetaArrayControl::MoveSelected(BOOL bUp) {
  CStaticStackArray<INDEX> aiElements;
  if (!GetSelectedElements(aiElements)) return;
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  CDataType *pdt = mp.IsValid() ? mdtStripTypedefs(mp.mp_pdtDataType) : nullptr;
  if (!IsArrayKind(pdt)) return;
  // Read once, since swapping does not change the count.
  const INDEX ct = ElementCount(pdt, mp.mp_pObject);
  // Up from the lowest index, down from the highest: a run of selected elements moves as a block, and one
  // that meets the end or a selected element that could not move stays where it is.
  std::sort(aiElements.begin(), aiElements.end(), [bUp](INDEX a, INDEX b) { return bUp ? a < b : a > b; });
  CStaticStackArray<INDEX> aiStuck;
  CStaticStackArray<INDEX> aiMoved;
  for (INDEX iElement : aiElements) {
    if (iElement < 0 || iElement >= ct) continue;
    const INDEX iNeighbour = bUp ? iElement - 1 : iElement + 1;
    // With elements 0, 1 and 3 selected and moving up, 0 has no neighbour and is stuck, 1 is stuck
    // because 0 is, and 3 swaps with 2. Without the list of stuck elements, 1 would swap with 0
    // and reverse the order of the selected pair.
    const BOOL bBlocked = iNeighbour < 0 || iNeighbour >= ct ||
                          std::find(aiStuck.begin(), aiStuck.end(), iNeighbour) != aiStuck.end();
    if (bBlocked) {
      aiStuck.Push(iElement);
      continue;
    }
    CDataPath::PreChange(*bc_pdpDataPath, 0);
    SwapWithNeighbour(pdt, mp.mp_pObject, iElement, bUp);
    CDataPath::PostChange(*bc_pdpDataPath, 0);
    // Records the index from before the move; the target row is worked out from it below.
    aiMoved.Push(iElement);
  }
  // Nothing changed, so the selection stays and no rebuild is scheduled.
  if (aiMoved.Count() == 0) return;
  // The selection follows the moved elements: their rows are the children of this control's row, one per
  // element in index order.
  CTreeGridControl *ptgc = guiGetTreeGridControl(CGuiObject::GetInterface(GetParentControl()));
  if (ptgc == nullptr) return;
  CFindRowContext frc{this, nullptr};
  // Searches from the tree's roots for the row whose cell holds this control, because that row's
  // children are the element rows.
  CTreeGridControl::WalkForwards(ptgc->tgc_lhRoots, &FindRowOfControl, &frc);
  if (frc.frc_ptgnFound == nullptr) return;
  CStaticStackArray<CTreeGridNode *> aptgnRows;
  ptgc->GetChildNodes(frc.frc_ptgnFound, aptgnRows);
  CStaticStackArray<CTreeGridNode *> aptgnSelect;
  CTreeGridNode *ptgnFocus = nullptr;
  // The rows stay where they are and the selection shifts between them: when element 3 moves up,
  // row 3 is deselected and row 2 selected. An element whose old or new row is not among the
  // children is skipped.
  for (INDEX iElement : aiMoved) {
    const INDEX iTarget = bUp ? iElement - 1 : iElement + 1;
    if (iElement >= aptgnRows.Count() || iTarget < 0 || iTarget >= aptgnRows.Count()) continue;
    CTreeGridNode *ptgnRow = aptgnRows[iElement];
    if (!ptgc->IsNodeSelected(ptgnRow)) continue;
    ptgc->DeselectNode(ptgnRow);
    aptgnSelect.Push(aptgnRows[iTarget]);
    // The focus follows only if it was on a moved row; otherwise it is left alone.
    if (ptgc->tgc_ptgnFocused == ptgnRow) ptgnFocus = aptgnRows[iTarget];
  }
  // Selected after all the old rows are released. When elements 1 and 2 move up, rows 1 and 2 are
  // deselected first and rows 0 and 1 selected afterwards.
  for (CTreeGridNode *ptgn : aptgnSelect) ptgc->SelectNode(ptgn);
  if (ptgnFocus != nullptr) ptgc->SetFocusedNode(ptgnFocus);
  // Scheduled last, once the selection and focus are in place. The handle is passed as the
  // callback's argument and turned back into the tree in RebuildTree.
  guiScheduleCallback(&RebuildTree, reinterpret_cast<void *>(uintptr_t(hdlGetHandle(ptgc))), nullptr,
                      SAO_AFTER);
}

// The name is the same one that GetControlIdent returns; keep the two equal.
void edRegisterMetaArrayControlKind() {
  vcRegisterControlKind("Control.MetaArray", &CreateArrayControl, nullptr);
}

SVC_DECLARE_SERVICE(MetaArrayControl, EngineGUI, 1, 100, SST_AUTOMATIC, edRegisterMetaArrayControlKind,
                    nullptr);
