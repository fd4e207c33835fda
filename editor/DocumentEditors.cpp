/*
 * Implements the numbered selection list, its name-holding form for a panel's editors, and the
 * panel code that turns a selected name into the running editor. Selecting or deselecting a name
 * raises a version, calls the callbacks and marks a data source; SwitchEditor, reached through
 * SwitchEditorCallback, then takes the old editor down and sets the new one up. The first entry of
 * the selection order decides which editor is wanted. Callbacks run in the middle of list
 * operations and may change the list again, so each list is brought to a consistent state before
 * anyone is told. Names in the choice list are the registered ones, while editor data is requested
 * and released under the editor's own type name.
 */
#include "editor/DocumentEditors.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "editor/BaseEditor.h"
#include "editor/DocumentPanel.h"
#include "editor/EditorInfoTip.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Decorators.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"

// ---- The selection list ----

ISelectionList::ISelectionList() {
  sl_aslcItemsChanged.ssa_ctGrowStep = 16;
  sl_aslcSelectionChanged.ssa_ctGrowStep = 16;
  sl_aslcOther.ssa_ctGrowStep = 16;
}

ISelectionList::~ISelectionList() {
  // The item and selection answers are gone with the derived list: the sources answer an empty list from now.
  olo_dsFirst.olds_pOwner = nullptr;
  olo_dsSecond.olds_pOwner = nullptr;
}

void ISelectionList::SelectAll() {
  for (INDEX i = 0; i < GetItemCount(); i++) {
    if (!IsItemSelected(i)) SelectItem(i);
  }
}

// Runs from the last position down because DeselectItem moves the last entry into the gap: taking
// the last one moves nothing, so the positions still to visit stay valid.
void ISelectionList::DeselectAll() {
  for (INDEX iPosition = GetSelectedCount() - 1; iPosition >= 0; iPosition--) {
    DeselectItem(GetSelectedIndex(iPosition));
  }
}

// The once case needs both bits: with flags 1 and 2 set, 3 & 6 is 2, so the call goes on and sets
// flag 4; on the next call 7 & 6 is 6 and it returns at once. Without SLF_SELECT_FIRST_ONCE, every
// call that finds nothing selected selects item 0 again.
void ISelectionList::EnsureSelection() {
  if ((sl_ulFlags & SLF_SELECTION_REQUIRED) == 0) return;
  const ULONG ulOnce = SLF_SELECT_FIRST_ONCE | SLF_FIRST_SELECTED;
  if ((sl_ulFlags & ulOnce) == ulOnce) return;
  if (GetItemCount() > 0 && GetSelectedCount() == 0) SelectItem(0);
  if (sl_ulFlags & SLF_SELECT_FIRST_ONCE) sl_ulFlags |= SLF_FIRST_SELECTED;
}

void ISelectionList::AddItemsChangedCallback(void *pArgument, FSelectionListCallback pfCallback) {
  sl_aslcItemsChanged.Push(CSelectionListCallback{pArgument, pfCallback});
}

void ISelectionList::AddSelectionChangedCallback(void *pArgument, FSelectionListCallback pfCallback) {
  sl_aslcSelectionChanged.Push(CSelectionListCallback{pArgument, pfCallback});
}

namespace {

void CallAll(const CStaticStackArray<CSelectionListCallback> &aslc) {
  // By index: a callback may add another one.
  for (INDEX i = 0; i < aslc.Count(); i++) {
    // A copy, so the call doesn't depend on the array's storage while the callback adds to it. The
    // count is read anew each round, so a callback added now is called in this same pass.
    const CSelectionListCallback slc = aslc[i];
    if (slc.slc_pfCallback != nullptr) slc.slc_pfCallback(slc.slc_pArgument);
  }
}

} // namespace

void ISelectionList::NotifySelectionChanged() {
  // Raised before the callbacks so that one comparing versions sees the change already. A callback
  // that changes the selection again runs a complete nested notification before this one marks the
  // data source.
  sl_ulSelectionVersion++;
  CallAll(sl_aslcSelectionChanged);
  GetSelectionDataSource()->MarkChanged();
}

void ISelectionList::NotifyItemsChanged() {
  sl_ulItemsVersion++;
  CallAll(sl_aslcItemsChanged);
  GetItemsDataSource()->MarkChanged();
}

// ---- The editor choice list ----

CEditorChoiceList::CEditorChoiceList() {
  ecl_aidItems.ssa_ctGrowStep = 16;
  ecl_aulFlags.ssa_ctGrowStep = 16;
  ecl_aidCaptions.ssa_ctGrowStep = 16;
  ecl_aiSelected.ssa_ctGrowStep = 16;
  ecl_aidRemembered.ssa_ctGrowStep = 16;
}

// An index outside the items is reported and refused, not treated as fatal. Callers rely on this
// when they pass the -1 of a failed FindItem straight on to SelectItem or RemoveItem.
BOOL CEditorChoiceList::IsValid(INDEX iItem) {
  if (iItem >= 0 && iItem < ecl_aidItems.Count()) return TRUE;
  DBG_CODEGUARD_ONCE();
  return FALSE;
}

CMetaPointer CEditorChoiceList::GetItem(INDEX iItem) {
  if (!IsValid(iItem)) return CMetaPointer();
  // The reference points into the item array itself, so it must not be kept across AddItem or
  // RemoveItem.
  return CMetaPointer("IDENT", &ecl_aidItems[iItem]);
}

CMetaPointer CEditorChoiceList::GetSelectedItem(INDEX iPosition) {
  if (iPosition < 0 || iPosition >= ecl_aiSelected.Count()) {
    DBG_CODEGUARD_ONCE();
    return CMetaPointer();
  }
  return GetItem(ecl_aiSelected[iPosition]);
}

IDENT CEditorChoiceList::GetItemCaption(INDEX iItem) {
  return IsValid(iItem) ? ecl_aidCaptions[iItem] : IDENT();
}

INDEX CEditorChoiceList::GetSelectedIndex(INDEX iPosition) {
  if (iPosition < 0 || iPosition >= ecl_aiSelected.Count()) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  return ecl_aiSelected[iPosition];
}

BOOL CEditorChoiceList::IsItemSelected(INDEX iItem) {
  return IsValid(iItem) && (ecl_aulFlags[iItem] & ECIF_SELECTED) != 0;
}

void CEditorChoiceList::SelectItem(INDEX iItem) {
  if (!IsValid(iItem)) return;
  // Listed twice, the index would outlive its deselection and name an editor nobody chose.
  if (ecl_aulFlags[iItem] & ECIF_SELECTED) return;
  ecl_aulFlags[iItem] |= ECIF_SELECTED;
  ecl_aiSelected.Push(iItem);
  NotifySelectionChanged();
}

// Clears the flag, then fills the gap in the selection order with the last entry. With 4, 7, 2
// selected, deselecting 4 leaves 2, 7: the order is not kept, and the first position, which names
// the wanted editor, now holds 2. An item that wasn't selected changes nothing and nobody is told.
void CEditorChoiceList::DeselectItem(INDEX iItem) {
  if (!IsValid(iItem)) return;
  ecl_aulFlags[iItem] &= ~ULONG(ECIF_SELECTED);
  for (INDEX iPosition = ecl_aiSelected.Count() - 1; iPosition >= 0; iPosition--) {
    if (ecl_aiSelected[iPosition] != iItem) continue;
    ecl_aiSelected[iPosition] = ecl_aiSelected[ecl_aiSelected.Count() - 1];
    ecl_aiSelected.Delete(ecl_aiSelected.Count() - 1);
    NotifySelectionChanged();
    return;
  }
}

// Remembers names, not indices, so a selection survives items being removed and added again. The
// names are added to those already remembered.
void CEditorChoiceList::StoreSelection() {
  for (INDEX iPosition = 0; iPosition < ecl_aiSelected.Count(); iPosition++) {
    ecl_aidRemembered.Push(ecl_aidItems[ecl_aiSelected[iPosition]]);
  }
}

// A name is forgotten only when an unselected item takes it; one that has no item now, or whose
// items are all selected, stays for a later call. Going backwards lets the last entry fill the
// gap, as that entry has been visited already.
void CEditorChoiceList::RestoreSelection() {
  for (INDEX iRemembered = ecl_aidRemembered.Count() - 1; iRemembered >= 0; iRemembered--) {
    const IDENT id = ecl_aidRemembered[iRemembered];
    for (INDEX iItem = 0; iItem < ecl_aidItems.Count(); iItem++) {
      if (ecl_aidItems[iItem] != id || (ecl_aulFlags[iItem] & ECIF_SELECTED)) continue;
      // The name leaves the remembered list before SelectItem, whose callbacks may use this list
      // again.
      ecl_aidRemembered[iRemembered] = ecl_aidRemembered[ecl_aidRemembered.Count() - 1];
      ecl_aidRemembered.Delete(ecl_aidRemembered.Count() - 1);
      SelectItem(iItem);
      break;
    }
  }
}

// The three item arrays share one index, so all are extended before the callbacks run; a callback
// in between would find an item without flags or caption.
void CEditorChoiceList::AddItem(IDENT idItem, IDENT idCaption) {
  ecl_aidItems.Push(idItem);
  ecl_aulFlags.Push(0);
  ecl_aidCaptions.Push(idCaption);
  NotifyItemsChanged();
}

void CEditorChoiceList::RemoveItem(INDEX iItem) {
  if (!IsValid(iItem)) return;
  // Must come before the deletions: the index still names this item, and the callbacks can still
  // look it up.
  if (ecl_aulFlags[iItem] & ECIF_SELECTED) DeselectItem(iItem);
  // The deselection's callbacks may have changed the list: the item is checked again.
  if (!IsValid(iItem)) return;
  ecl_aidItems.Delete(iItem);
  ecl_aulFlags.Delete(iItem);
  ecl_aidCaptions.Delete(iItem);
  // Items behind the removed one move down by one, so their selected indices follow. Removing item
  // 2 while 5 and 1 are selected gives 4 and 1, the same names as before, which is why no
  // selection change is reported here.
  for (INDEX iPosition = 0; iPosition < ecl_aiSelected.Count(); iPosition++) {
    if (ecl_aiSelected[iPosition] > iItem) ecl_aiSelected[iPosition]--;
  }
  NotifyItemsChanged();
}

INDEX CEditorChoiceList::FindItem(IDENT idItem) {
  for (INDEX i = 0; i < ecl_aidItems.Count(); i++) {
    if (ecl_aidItems[i] == idItem) return i;
  }
  return -1;
}

// ---- The panel's editors ----

namespace {

constexpr const char *GROUP_DOCUMENT = "ActivationGroup.ActiveDocument";
constexpr const char *EDITOR_CAPTION = "Current editor caption";
constexpr const char *LIST_HOLDER = "@@ MEI control holder decorator @@";
constexpr const char *LIST_CONTROL = "@@ MEI drop down control @@";

// The key for GetEditorData and ReleaseEditorData. It may differ from ei_idRegisteredEditor, which
// is what the choice list and SwitchEditor compare.
IDENT EditorName(CBaseEditor *pbe) {
  IDENT id;
  pbe->GetEditorType(id);
  return id;
}

} // namespace

void CDocumentPanel::RemoveEditorCaption() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr && pica->HasModifier(IDENT(EDITOR_CAPTION))) pica->RemoveModifier(IDENT(EDITOR_CAPTION));
}

BOOL CDocumentPanel::IsActiveDocument() { return guiIsNodeActive(this, IDENT(GROUP_DOCUMENT)); }

void CDocumentPanel::SwitchEditorCallback(void *pPanel) { static_cast<CDocumentPanel *>(pPanel)->SwitchEditor(); }

// Calls the hook once for each client of the shift manager. A client that is not a CBaseControl is
// passed as null, so hooks must accept null.
void CDocumentPanel::ForEachViewClient(void (CBaseEditor::*pfHook)(CBaseControl *), CBaseEditor *pbe) {
  IShiftManagerAugment *pism = IShiftManagerAugment::Find(this);
  if (pism == nullptr) return;
  CStaticStackArray<CGuiNode *> apgn;
  pism->GetClients(apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    CGuiNode *pgn = apgn[i];
    CBaseControl *pbc = guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn)
                                                                            : nullptr;
    (pbe->*pfHook)(pbc);
  }
}

// Makes the editor of the first selected name current; with nothing selected, or a name without an
// instance, the panel ends up with no current editor. Selecting further names while the first
// stays the same returns early and leaves the running editor alone. Leaving undoes the setup in
// reverse: primary, active, current on the way out; current, active, primary on the way in.
void CDocumentPanel::SwitchEditor() {
  const IDENT idWanted = dcp_eclEditors.GetSelectedCount() > 0
                             ? dcp_eclEditors.ecl_aidItems[dcp_eclEditors.GetSelectedIndex(0)]
                             : IDENT();
  EditorInstance *peiNew = nullptr;
  for (INDEX i = 0; i < dcp_adeEditors.Count() && peiNew == nullptr; i++) {
    if (dcp_adeEditors[i]->ei_idRegisteredEditor == idWanted && idWanted != IDENT()) peiNew = dcp_adeEditors[i];
  }
  EditorInstance *peiOld = dcp_pdeCurrent;
  if (peiNew == peiOld) return;

  if (peiOld != nullptr && peiOld->ei_pbeEditor != nullptr) {
    CBaseEditor *pbe = peiOld->ei_pbeEditor;
    if (IsActiveDocument()) pbe->UnsetAsPrimary(this);
    pbe->SwitchingFrom(this);
    const IDENT idEditor = EditorName(pbe);
    CStaticStackArray<CEditorData> aed;
    GetEditorData(idEditor, aed);
    // Points into the local array and is null when there is no data; it is good only within this
    // block.
    CEditorData *ped = aed.Count() > 0 ? &aed[0] : nullptr;
    pbe->Deactivate(this, ped);
    pbe->UnsetAsCurrent(this, ped);
    // Cleared before the caption and view steps, so whatever they call no longer finds the leaving
    // editor as current.
    dcp_pdeCurrent = nullptr;
    RemoveEditorCaption();
    ForEachViewClient(&CBaseEditor::OnEditorViewRemoving, pbe);
    guiCloseEditorInfoTips(pbe);
    ReleaseEditorData(idEditor);
  }
  dcp_pdeCurrent = nullptr;

  if (peiNew != nullptr && peiNew->ei_pbeEditor != nullptr) {
    CBaseEditor *pbe = peiNew->ei_pbeEditor;
    CStaticStackArray<CEditorData> aed;
    GetEditorData(EditorName(pbe), aed);
    CEditorData *ped = aed.Count() > 0 ? &aed[0] : nullptr;
    // Set before the editor's own calls, so that code they reach already sees the new editor as
    // current.
    dcp_pdeCurrent = peiNew;
    pbe->SetAsCurrent(this, pbe, ped);
    pbe->Activate(this, ped);
    RemoveEditorCaption();
    if (ICaptionAugment::Find(this) != nullptr) {
      AddTitleModifier(peiNew->ei_idRegisteredEditor.ConstData(), IDENT(EDITOR_CAPTION), 0, TRUE);
    }
    if (IsActiveDocument()) pbe->SetAsPrimary(this);
    pbe->SwitchedTo(this);
    ForEachViewClient(&CBaseEditor::OnEditorViewAdded, pbe);
  }
}

// Deselecting first makes the wanted name the first in the order. A listener such as SwitchEditor
// therefore hears of an empty selection in between, so even choosing the current editor again
// takes it down and sets it up anew. An unknown name leaves nothing selected, yet the result is
// still TRUE.
BOOL CDocumentPanel::SelectEditor(IDENT idEditor) {
  dcp_eclEditors.DeselectAll();
  if (idEditor != IDENT()) dcp_eclEditors.SelectItem(dcp_eclEditors.FindItem(idEditor));
  return TRUE;
}

BOOL CDocumentPanel::ShowEditorList() {
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(LIST_HOLDER), 0);
  if (pihd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CBaseControl *pbc = guiFindControl(pihd->GetNode(), IDENT(LIST_CONTROL), FALSE, TRUE);
  if (pbc == nullptr) return FALSE;
  guiExecuteControl(pbc);
  return TRUE;
}

// On success the panel owns the editor and its holder: OnPreTerminate destroys both. A refused
// call returns null and takes neither. The instance is stored before its name is listed, so a
// callback hearing of the new item can find it.
EditorInstance *CDocumentPanel::AddEditor(IDENT idEditor, CBaseEditor *pbeEditor, CBaseControl *pbcHolder,
                                          IDENT idCaption) {
  if (idEditor == IDENT() || pbeEditor == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  EditorInstance *pei = memNew<EditorInstance>();
  pei->ei_idRegisteredEditor = idEditor;
  pei->ei_pbeEditor = pbeEditor;
  pei->ei_pbcEditorHolder = pbcHolder;
  pbeEditor->be_pdcpDocument = this;
  dcp_adeEditors.Add(pei);
  dcp_eclEditors.AddItem(idEditor, idCaption == IDENT() ? idEditor : idCaption);
  return pei;
}

// The current editor gets the first chance. If it declines, any editor other than the first gives
// way to the first, and on the first one the editor list opens, provided there are at least two.
// With no editors both names are empty and the result is FALSE.
BOOL CDocumentPanel::ExecuteSelectedData() {
  CBaseEditor *pbeCurrent = dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_pbeEditor : nullptr;
  if (pbeCurrent != nullptr && pbeCurrent->OnExecuteSelectedData()) return TRUE;
  const IDENT idCurrent = dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_idRegisteredEditor : IDENT();
  const IDENT idFirst = dcp_adeEditors.Count() > 0 ? dcp_adeEditors[0]->ei_idRegisteredEditor : IDENT();
  if (idCurrent != idFirst) return SelectEditor(idFirst);
  if (dcp_adeEditors.Count() > 1) return ShowEditorList();
  return FALSE;
}

// Unlike SwitchEditor, this keeps dcp_pdeCurrent, so ResumeCurrentEditor can set the same editor
// up again, and it deactivates only in the active document. Caption and views are left as they
// are.
void CDocumentPanel::SuspendCurrentEditor() {
  CBaseEditor *pbe = dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_pbeEditor : nullptr;
  if (pbe == nullptr) return;
  const IDENT idEditor = EditorName(pbe);
  CStaticStackArray<CEditorData> aed;
  GetEditorData(idEditor, aed);
  CEditorData *ped = aed.Count() > 0 ? &aed[0] : nullptr;
  if (IsActiveDocument()) pbe->Deactivate(this, ped);
  pbe->UnsetAsCurrent(this, ped);
  ReleaseEditorData(idEditor);
}

void CDocumentPanel::ResumeCurrentEditor() {
  CBaseEditor *pbe = dcp_pdeCurrent != nullptr ? dcp_pdeCurrent->ei_pbeEditor : nullptr;
  if (pbe == nullptr) return;
  CStaticStackArray<CEditorData> aed;
  GetEditorData(EditorName(pbe), aed);
  CEditorData *ped = aed.Count() > 0 ? &aed[0] : nullptr;
  pbe->SetAsCurrent(this, pbe, ped);
  if (IsActiveDocument()) pbe->Activate(this, ped);
}

// The view clients go first, while the editors still exist. The loop runs backwards because each
// round removes its instance from the array.
void CDocumentPanel::OnPreTerminate() {
  if (IShiftManagerAugment *pism = IShiftManagerAugment::Find(this)) pism->DestroyClients();
  for (INDEX i = dcp_adeEditors.Count() - 1; i >= 0; i--) {
    EditorInstance *pei = dcp_adeEditors[i];
    CBaseEditor *pbe = pei->ei_pbeEditor;
    if (pbe != nullptr) {
      pbe->ReleaseTools(this);
      pbe->RemoveFromDocument(this, pei->ei_pbcEditorHolder);
    }
    if (pei->ei_pbcEditorHolder != nullptr) guiDestroyNodeLegacy(pei->ei_pbcEditorHolder);
    pei->ei_pbcEditorHolder = nullptr;
    if (pbe != nullptr) {
      // The list names the editors as they were added, which an editor's own type name need not match; a
      // missing item is reported by RemoveItem.
      dcp_eclEditors.RemoveItem(dcp_eclEditors.FindItem(pei->ei_idRegisteredEditor));
      // Only after RemoveItem: deselecting the name may run SwitchEditor, which still needs the
      // instance and its living editor to take it down. This line covers the case where that did
      // not happen.
      if (dcp_pdeCurrent == pei) dcp_pdeCurrent = nullptr;
      pei->ei_pbeEditor = nullptr;
      CGuiObject::Destroy(pbe);
    }
    dcp_adeEditors.Remove(pei);
    memDelete(pei);
  }
  dcp_adeEditors.Clear();
  dcp_pdeCurrent = nullptr;
  OnTerminateDocument();
  CPanel::OnPreTerminate();
}
