#include "editor/MetaTreeControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/DataSource.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMetaTreeControl, CTreeGridControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const HANDLER_NAME = "CommandHandler.MetaTreeControl";
const char *const COLUMN_NAME = "Column meta name";
const char *const COLUMN_VALUE = "Column meta value";
const char *const COLUMN_TYPE = "Column meta type";

// Rows deeper than this are refused: a chain of references that the data builds (each object pointing at a
// new one) would otherwise grow the tree for as long as the user or an automatic expansion opens it.
constexpr INDEX MTC_MAX_PATH_DEPTH = 128;
// Auto-routing that keeps finding a single child is cut here and the row shows its own value.
constexpr INDEX MTC_MAX_ROUTING_DEPTH = 32;

CDataType *WithoutTypedefs(CDataType *pdt) { return pdt != nullptr ? mdtStripTypedefs(pdt) : nullptr; }

BOOL IsReferenceKind(ULONG ulKind) {
  return ulKind == DTT_POINTER || ulKind == DTT_SMARTPOINTER || ulKind == DTT_HANDLE;
}

// The declared type that a pointer, handle or smart pointer refers to; null for other kinds.
CDataType *DeclaredTarget(CDataType *pdt) {
  switch (pdt->dt_eKind) {
  case DTT_POINTER:
    return static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType();
  case DTT_SMARTPOINTER:
    return static_cast<CDataType_SmartPointer *>(pdt)->dsp_tpPointed.GetType();
  case DTT_HANDLE:
    return static_cast<CDataType_Handle *>(pdt)->dh_tpTarget.GetType();
  default:
    return nullptr;
  }
}

// The object a reference value refers to, as its actual class; an empty object when it refers to nothing.
CMetaPointer ActualTarget(CDataType *pdt, void *pValue) {
  const CMetaPointer mp = mdtGetPointerTarget(pdt, pValue);
  if (mp.mp_pObject == nullptr || mp.mp_pdtDataType == nullptr) return CMetaPointer(DeclaredTarget(pdt), nullptr);
  return mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
}

void *ObjectStart(const CMetaPointer &mp) {
  if (!mp.IsValid()) return nullptr;
  return mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject).mp_pObject;
}

// Whether the value that a reference step at the path's end leads to is already on the way there (the root
// object or the target of an earlier reference step): such a row is shown but neither opened nor routed
// through, so data that refers back to itself ends the tree.
BOOL LeadsBackOnItsWay(const CDataPath &dp) {
  const INDEX ct = dp.GetElementCount();
  if (ct == 0 || !IsReferenceKind(dp.dp_adpeElements[ct - 1].dpe_ulKind)) return FALSE;
  void *pTarget = ObjectStart(dp.Resolve(0, 0));
  if (pTarget == nullptr) return FALSE;
  for (INDEX iSkip = ct; iSkip >= 1; iSkip--) {
    // The root (all elements skipped) and every value reached through a reference step before the last.
    const BOOL bRoot = iSkip == ct;
    if (!bRoot && !IsReferenceKind(dp.dp_adpeElements[ct - 1 - iSkip].dpe_ulKind)) continue;
    if (ObjectStart(dp.Resolve(0, iSkip)) == pTarget) return TRUE;
  }
  return FALSE;
}

// The first modifier for the value's type, from an index on; null when modifiers are off or none applies.
CMetaTreeModifier *FindModifier(CDataType *pdt, INDEX &iFrom) {
  CStaticStackArray<CMetaTreeModifier> &amtm = edGetMetaTreeModifiers();
  if (pdt == nullptr || iFrom >= amtm.Count() || !guiGetUseMetaTreeModifiers()) return nullptr;
  for (; iFrom < amtm.Count(); iFrom++) {
    CMetaTreeModifier &mtm = amtm[iFrom];
    if (mtm.mtm_ulTypeKind == ULONG(pdt->dt_eKind) && mtm.mtm_idTypeName == pdt->GetName()) return &mtm;
  }
  return nullptr;
}

// The data path's child listing, except that a pointer, handle or smart pointer lists one path to the object
// it refers to (the row of that object), not the object's own children.
void ListDefaultChildren(const CDataPath &dp, const CMetaPointer &mp, CStaticStackArray<CDataPath *> &apdp) {
  CDataType *pdt = WithoutTypedefs(mp.mp_pdtDataType);
  if (pdt == nullptr || mp.mp_pObject == nullptr) return;
  if (IsReferenceKind(pdt->dt_eKind)) {
    if (ActualTarget(pdt, mp.mp_pObject).mp_pObject == nullptr) return;
    CDataPathElement dpe;
    dpe.dpe_ulKind = ULONG(pdt->dt_eKind);
    apdp.Push(memNew<CDataPath>(dp, dpe));
    return;
  }
  dp.GetVisibleChildren(apdp);
}

INDEX CountChildren(const CMetaTreeRowContext &mtrc) {
  if (LeadsBackOnItsWay(*mtrc.mtrc_pdp)) return 0;
  for (INDEX i = 0;; i++) {
    CMetaTreeModifier *pmtm = FindModifier(mtrc.mtrc_pdtType, i);
    if (pmtm == nullptr) break;
    INDEX ct = 0;
    if (pmtm->mtm_pCountChildren != nullptr && pmtm->mtm_pCountChildren(mtrc, &ct)) return ct < 0 ? 0 : ct;
  }
  return mtrc.mtrc_pdp->GetVisibleChildCount();
}

void ListChildren(const CMetaTreeRowContext &mtrc, CStaticStackArray<CDataPath *> &apdp) {
  if (LeadsBackOnItsWay(*mtrc.mtrc_pdp)) return;
  for (INDEX i = 0;; i++) {
    CMetaTreeModifier *pmtm = FindModifier(mtrc.mtrc_pdtType, i);
    if (pmtm == nullptr) break;
    if (pmtm->mtm_pFillChildren != nullptr && pmtm->mtm_pFillChildren(mtrc, apdp)) return;
  }
  ListDefaultChildren(*mtrc.mtrc_pdp, CMetaPointer(mtrc.mtrc_pdtType, mtrc.mtrc_pValue), apdp);
}

// The name of the element that many levels above the path's end.
CString ElementName(const CDataPath &dp, INDEX iUp) {
  const INDEX i = dp.GetElementCount() - 1 - iUp;
  if (i < 0 || i >= dp.GetElementCount()) return CString("");
  const CDataPathElement &dpe = dp.dp_adpeElements[i];
  const CString &strGiven = guiGetForceMDCodeNames() ? dpe.dpe_strCodeName : dpe.dpe_strEditorName;
  if (!strGiven.IsEmpty()) return strGiven;
  // A reference step carries no names of either kind: it is named by its kind, with code names forced too.
  switch (dpe.dpe_ulKind) {
  case DTT_SMARTPOINTER:
    return CString("Smart pointer");
  case DTT_POINTER:
    return CString("Pointer");
  case DTT_HANDLE:
    return CString("Handle");
  default:
    return CString("Error");
  }
}

struct CRowTexts {
  CString rt_strName;
  CString rt_strEditorKey;
  CString rt_strValue;
  CString rt_strType;
};

const char *FlagSetName(SLONG slSize) {
  switch (slSize) {
  case 1:
    return "BFLAGS";
  case 2:
    return "WFLAGS";
  case 4:
    return "LFLAGS";
  case 8:
    return "QFLAGS";
  default:
    return nullptr;
  }
}

CRowTexts ComputeTexts(const CMetaTreeRowContext &mtrc) {
  CDataType *pdt = mtrc.mtrc_pdtType;
  const CDataPath &dp = *mtrc.mtrc_pdp;
  CRowTexts rt;
  rt.rt_strType = pdt->GetNameText();
  rt.rt_strEditorKey = rt.rt_strType;
  rt.rt_strValue = mdtGetObjectDescription(pdt, mtrc.mtrc_pValue);
  rt.rt_strName = ElementName(dp, 0);
  if (rt.rt_strName.IsEmpty()) rt.rt_strName = rt.rt_strType;

  const auto WithCount = [&]() { return strPrintF("%1 [%2]", rt.rt_strName, dp.GetChildCount()); };
  switch (pdt->dt_eKind) {
  case DTT_VALUEFIELD: {
    const CDataType_ValueField *pdtvf = static_cast<CDataType_ValueField *>(pdt);
    if (!pdtvf->dvf_bFlagSet) {
      rt.rt_strType = "ENUM";
      rt.rt_strEditorKey = "ENUM";
    } else if (const char *strFlags = FlagSetName(pdt->dt_slSize)) {
      rt.rt_strType = strFlags;
      rt.rt_strEditorKey = strFlags;
    }
    break;
  }
  case DTT_STATICARRAY:
    rt.rt_strName = WithCount();
    rt.rt_strType = rt.rt_strEditorKey = "CStaticArray";
    break;
  case DTT_STATICSTACKARRAY:
    rt.rt_strName = WithCount();
    rt.rt_strType = rt.rt_strEditorKey = "CStaticStackArray";
    break;
  case DTT_DYNAMICCONTAINER:
    rt.rt_strName = WithCount();
    rt.rt_strType = rt.rt_strEditorKey = "CDynamicContainer";
    break;
  case DTT_ARRAY:
    rt.rt_strName = WithCount();
    break;
  case DTT_POINTER:
  case DTT_HANDLE:
  case DTT_SMARTPOINTER: {
    CDataType *pdtDeclared = DeclaredTarget(pdt);
    const CMetaPointer mpTarget = ActualTarget(pdt, mtrc.mtrc_pValue);
    CDataType *pdtShown = mpTarget.mp_pdtDataType != nullptr ? mpTarget.mp_pdtDataType : pdtDeclared;
    rt.rt_strType = strPrintF("%1 *", pdtShown != nullptr ? pdtShown->GetNameText() : "");
    if (pdt->dt_eKind == DTT_SMARTPOINTER) {
      rt.rt_strEditorKey = "Meta resource";
    } else {
      rt.rt_strEditorKey = strPrintF("*%1", pdtDeclared != nullptr ? pdtDeclared->GetNameText() : "");
    }
    break;
  }
  default:
    break;
  }
  return rt;
}

// The control kind that the type-editor table gives the key; every pointer and handle without an editor of
// its own class gets the generic one.
IDENT EditorKind(const CString &strKey) {
  IDENT idKind = guiGetControlLink(IDENT(strKey.ConstData()));
  if (idKind.IsEmpty() && strKey.Length() > 0 && strKey.ConstData()[0] == '*') idKind = guiGetControlLink(IDENT("*"));
  return idKind;
}

} // namespace

CStaticStackArray<CMetaTreeModifier> &edGetMetaTreeModifiers() {
  static CStaticStackArray<CMetaTreeModifier> s_amtm;
  return s_amtm;
}

CMetaTreeControl::CMetaTreeControl() { tgc_ulFlags |= TGF_ROOT_EXPAND; }

CMetaTreeControl::~CMetaTreeControl() {
  // Rows of a control that never terminated are freed by the tree grid without calling back here.
  for (INDEX i = 0; i < mtc_apmtndRows.Count(); i++) FreeRecord(mtc_apmtndRows[i]);
  mtc_apmtndRows.Clear();
  if (mtc_pdpFocused != nullptr) memDelete(mtc_pdpFocused);
  mtc_pdpFocused = nullptr;
}

void CMetaTreeControl::FreeRecord(CMetaTreeNodeData *pmtnd) {
  if (pmtnd == nullptr) return;
  if (pmtnd->mtnd_pdpPath != nullptr) memDelete(pmtnd->mtnd_pdpPath);
  if (pmtnd->mtnd_pdpValuePath != nullptr) memDelete(pmtnd->mtnd_pdpValuePath);
  memDelete(pmtnd);
}

void CMetaTreeControl::OnDataPathSet(const CDataPath &) { mtc_ucLastUpdate = ULONG(-1); }

// The rows stay until the tree is bound again (their cell controls are being unbound by the dying source as
// this runs, so they are not destroyed here); the guards on a missing root keep them from being resolved.
void CMetaTreeControl::OnDataPathCleared() { mtc_ucLastUpdate = ULONG(-1); }

CMetaTreeNodeData *CMetaTreeControl::GetRowData(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return nullptr;
  const ULONG ulSlot = ptgn->tgn_ulUserData;
  if (ulSlot == 0 || INDEX(ulSlot) > mtc_apmtndRows.Count()) return nullptr;
  return mtc_apmtndRows[INDEX(ulSlot) - 1];
}

void CMetaTreeControl::SetRowData(CTreeGridNode *ptgn, CMetaTreeNodeData *pmtnd) {
  // The row's word is 32 bits wide: it holds a slot number of the control's own table, not the address.
  INDEX iSlot = -1;
  if (mtc_aiFreeSlots.Count() > 0) {
    iSlot = mtc_aiFreeSlots[mtc_aiFreeSlots.Count() - 1];
    mtc_aiFreeSlots.Delete(mtc_aiFreeSlots.Count() - 1);
  } else {
    mtc_apmtndRows.Push(nullptr);
    iSlot = mtc_apmtndRows.Count() - 1;
  }
  mtc_apmtndRows[iSlot] = pmtnd;
  SetNodeData(ptgn, ULONG(iSlot + 1));
}

void CMetaTreeControl::ReleaseNodeData(CTreeGridNode *ptgn) {
  CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
  if (pmtnd == nullptr) return;
  const INDEX iSlot = INDEX(ptgn->tgn_ulUserData) - 1;
  mtc_apmtndRows[iSlot] = nullptr;
  mtc_aiFreeSlots.Push(iSlot);
  ptgn->tgn_ulUserData = 0;
  FreeRecord(pmtnd);
}

void CMetaTreeControl::CreateColumns() {
  AddColumn("Name", IDENT(), 0.6f, IDENT(COLUMN_NAME));
  AddColumn("Value", IDENT(), 0.4f, IDENT(COLUMN_VALUE));
  AddColumn("Type", IDENT(), 0.5f, IDENT(COLUMN_TYPE));
  LoadColumnSizes();
  // The shortcuts work while the tree has the focus.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER_NAME), TRUE);
}

void CMetaTreeControl::FillTree() {
  if (!bc_pdpDataPath->HasRoot() || bc_pdpDataPath->GetObjectCount() <= 0) return;
  AddRow(*bc_pdpDataPath, nullptr);
}

CTreeGridNode *CMetaTreeControl::AddRow(const CDataPath &dp, CTreeGridNode *ptgnParent) {
  if (!bc_pdpDataPath->HasRoot()) return nullptr;
  if (dp.GetElementCount() > MTC_MAX_PATH_DEPTH) {
    conError("Property rows deeper than %1 levels are not shown.\n", MTC_MAX_PATH_DEPTH);
    return nullptr;
  }
  const CMetaPointer mp = dp.Resolve(0, 0);
  if (!mp.IsValid()) return nullptr;
  const CMetaTreeRowContext mtrcCount{this, ptgnParent, &dp, mp.mp_pdtDataType, mp.mp_pObject};
  const INDEX ctChildren = CountChildren(mtrcCount);
  const BOOL bAutoExpand = ptgnParent == nullptr || ((dp.GetFlags(0, 0) & SMF_AUTOEXPAND) && ctChildren > 0);
  CTreeGridNode *ptgn = AddNode(ptgnParent, ctChildren > 0, bAutoExpand, FALSE, IDENT());
  if (ptgn == nullptr) return nullptr;
  CMetaTreeNodeData *pmtnd = memNew<CMetaTreeNodeData>();
  pmtnd->mtnd_pdpPath = memNew<CDataPath>(dp);
  pmtnd->mtnd_ctChildren = ctChildren;
  SetRowData(ptgn, pmtnd);

  const CMetaTreeRowContext mtrc{this, ptgn, pmtnd->mtnd_pdpPath, mp.mp_pdtDataType, mp.mp_pObject};
  for (INDEX i = 0;; i++) {
    CMetaTreeModifier *pmtm = FindModifier(mp.mp_pdtDataType, i);
    if (pmtm == nullptr) break;
    if (pmtm->mtm_pFillRow != nullptr && pmtm->mtm_pFillRow(mtrc)) return ptgn;
  }
  FillRowValues(mtrc);
  return ptgn;
}

void CMetaTreeControl::FillRowValues(const CMetaTreeRowContext &mtrc) { FillRowValuesAt(mtrc, 0); }

void CMetaTreeControl::FillRowValuesAt(const CMetaTreeRowContext &mtrc, INDEX iDepth) {
  const CDataPath &dp = *mtrc.mtrc_pdp;
  const ULONG ulFlags = dp.GetFlags(0, 0);
  const BOOL bModifiers = guiGetUseMetaTreeModifiers();
  const BOOL bAutoRouted = (ulFlags & SMF_AUTOROUTED) && bModifiers;
  const BOOL bOwnerName = (ulFlags & SMF_SHOWOWNERNAME) && bModifiers;

  CRowTexts rt = ComputeTexts(mtrc);
  if (bOwnerName) {
    // A row without an owner element keeps its own name.
    const CString strOwner = ElementName(dp, 1);
    if (!strOwner.IsEmpty()) rt.rt_strName = strOwner;
  }

  if (bAutoRouted) {
    CStaticStackArray<CDataPath *> apdp;
    if (!LeadsBackOnItsWay(dp)) ListDefaultChildren(dp, CMetaPointer(mtrc.mtrc_pdtType, mtrc.mtrc_pValue), apdp);
    const CMetaPointer mpChild = apdp.Count() == 1 ? apdp[0]->Resolve(0, 0) : CMetaPointer();
    // A single child that leads back to an object on the way is not filled in again: the row stays its own.
    const BOOL bLeadsBack = apdp.Count() == 1 && LeadsBackOnItsWay(*apdp[0]);
    if (mpChild.IsValid() && !bLeadsBack && iDepth < MTC_MAX_ROUTING_DEPTH) {
      const CMetaTreeRowContext mtrcChild{this, mtrc.mtrc_ptgn, apdp[0], mpChild.mp_pdtDataType, mpChild.mp_pObject};
      FillRowValuesAt(mtrcChild, iDepth + 1);
      guiDeleteDataPathArray(apdp);
      return;
    }
    if (iDepth >= MTC_MAX_ROUTING_DEPTH) {
      conWarning("Auto rerouting ends after %1 levels\n", MTC_MAX_ROUTING_DEPTH);
    } else if (!bLeadsBack) {
      conWarning("Auto rerouted node must have only one child\n");
    }
    guiDeleteDataPathArray(apdp);
  }

  CTreeGridNode *ptgn = mtrc.mtrc_ptgn;
  SetTextValue(ptgn, IDENT(COLUMN_NAME), rt.rt_strName, IDENT());
  CBaseControl *pbc = nullptr;
  if (rt.rt_strEditorKey.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
  } else {
    // An editor whose control type no layer registered shows the value's text instead.
    const IDENT idKind = EditorKind(rt.rt_strEditorKey);
    if (!idKind.IsEmpty() && guiFindControlType(idKind) != nullptr) {
      pbc = SetControlValue(ptgn, IDENT(COLUMN_VALUE), idKind);
    }
  }
  if (pbc != nullptr) {
    CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
    if (pmtnd != nullptr) {
      if (pmtnd->mtnd_pdpValuePath != nullptr) memDelete(pmtnd->mtnd_pdpValuePath);
      pmtnd->mtnd_pdpValuePath = memNew<CDataPath>(dp);
    }
    pbc->SetDataPath(dp, rt.rt_strName);
  } else {
    SetTextValue(ptgn, IDENT(COLUMN_VALUE), rt.rt_strValue, IDENT());
  }
  SetTextValue(ptgn, IDENT(COLUMN_TYPE), rt.rt_strType, IDENT());
}

void CMetaTreeControl::FillNode(CTreeGridNode *ptgn) {
  // Rows left from a source that has gone name nothing that could be resolved.
  CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
  if (pmtnd == nullptr || !bc_pdpDataPath->HasRoot()) return;
  const CMetaPointer mp = pmtnd->mtnd_pdpPath->Resolve(0, 0);
  if (!mp.IsValid()) return;
  const CMetaTreeRowContext mtrc{this, ptgn, pmtnd->mtnd_pdpPath, mp.mp_pdtDataType, mp.mp_pObject};
  CStaticStackArray<CDataPath *> apdp;
  ListChildren(mtrc, apdp);
  for (INDEX i = 0; i < apdp.Count(); i++) AddRow(*apdp[i], ptgn);
  guiDeleteDataPathArray(apdp);
}

// ---- Refresh ----

BOOL CMetaTreeControl::RowsMatchData(const CIntrusiveList &ilRows, INDEX iDepth) {
  if (iDepth > MTC_MAX_PATH_DEPTH + 1) return TRUE;
  for (CTreeGridNode *ptgn = tgnFirstOf(ilRows); ptgn != nullptr; ptgn = ptgn->Next()) {
    CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
    if (pmtnd != nullptr) {
      const CMetaPointer mp = pmtnd->mtnd_pdpPath->Resolve(0, 0);
      if (!mp.IsValid()) return FALSE;
      const CMetaTreeRowContext mtrc{this, ptgn, pmtnd->mtnd_pdpPath, mp.mp_pdtDataType, mp.mp_pObject};
      if (CountChildren(mtrc) != pmtnd->mtnd_ctChildren) return FALSE;
    }
    if (!RowsMatchData(ptgn->tgn_lhChildren, iDepth + 1)) return FALSE;
  }
  return TRUE;
}

BOOL CMetaTreeControl::UpdateFromData() {
  if (!bc_pdpDataPath->HasRoot()) return FALSE;
  const ULONG ulStamp = bc_pdpDataPath->GetRoot()->GetStamp();
  if (ulStamp != mtc_ucLastUpdate) {
    Rebuild();
    mtc_ucLastUpdate = ulStamp;
    Invalidate();
    return TRUE;
  }
  if (RowsMatchData(tgc_lhRoots, 0)) return FALSE;
  Rebuild();
  Invalidate();
  return TRUE;
}

// ---- Restore data ----

namespace {

void CollectExpandedPaths(CMetaTreeControl *pmtc, const CIntrusiveList &il, CStaticStackArray<CDataPath> &adp) {
  for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (!ptgn->IsExpanded()) continue;
    CMetaTreeNodeData *pmtnd = pmtc->GetRowData(ptgn);
    adp.Push(pmtnd != nullptr ? *pmtnd->mtnd_pdpPath : CDataPath());
    CollectExpandedPaths(pmtc, ptgn->tgn_lhChildren, adp);
  }
}

void ToStaticArray(const CStaticStackArray<CDataPath> &adpFrom, CStaticArray<CDataPath> &adpTo) {
  adpTo.Clear();
  adpTo.New(adpFrom.Count());
  for (INDEX i = 0; i < adpFrom.Count(); i++) adpTo[i] = adpFrom[i];
}

// The elements of the first path equal the second's first elements (the roots are not compared).
BOOL IsPathPrefix(const CDataPath &dpPrefix, const CDataPath &dp) {
  if (dpPrefix.GetElementCount() > dp.GetElementCount()) return FALSE;
  for (INDEX i = 0; i < dpPrefix.GetElementCount(); i++) {
    if (dpPrefix.dp_adpeElements[i] != dp.dp_adpeElements[i]) return FALSE;
  }
  return TRUE;
}

} // namespace

CTreeGridRestoreData *CMetaTreeControl::SaveRestoreData() {
  mtc_vScrollOffset = guiGetPhysicalOffset(this);
  CStaticStackArray<CDataPath> adp;
  CollectExpandedPaths(this, tgc_lhRoots, adp);
  ToStaticArray(adp, mtc_adpExpanded);
  adp.Clear();
  for (INDEX i = 0; i < tgc_atgnSelection.Count(); i++) {
    CMetaTreeNodeData *pmtnd = GetRowData(tgc_atgnSelection[i]);
    adp.Push(pmtnd != nullptr ? *pmtnd->mtnd_pdpPath : CDataPath());
  }
  ToStaticArray(adp, mtc_adpSelected);
  if (mtc_pdpFocused != nullptr) memDelete(mtc_pdpFocused);
  mtc_pdpFocused = nullptr;
  CMetaTreeNodeData *pmtndFocused = GetRowData(tgc_ptgnFocused);
  if (pmtndFocused != nullptr) mtc_pdpFocused = memNew<CDataPath>(*pmtndFocused->mtnd_pdpPath);
  // The paths are kept by the control; the tree grid's own record is not used.
  return nullptr;
}

void CMetaTreeControl::ExpandSaved(const CIntrusiveList &ilRows, INDEX iDepth) {
  if (iDepth > MTC_MAX_PATH_DEPTH + 1) return;
  for (CTreeGridNode *ptgn = tgnFirstOf(ilRows); ptgn != nullptr; ptgn = ptgn->Next()) {
    CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
    if (pmtnd == nullptr) continue;
    BOOL bOpen = FALSE;
    for (INDEX i = 0; i < mtc_adpExpanded.Count() && !bOpen; i++) {
      bOpen = IsPathPrefix(*pmtnd->mtnd_pdpPath, mtc_adpExpanded[i]);
    }
    if (!bOpen) continue;
    if (!ptgn->IsExpanded()) ExpandNode(ptgn);
    ExpandSaved(ptgn->tgn_lhChildren, iDepth + 1);
  }
}

void CMetaTreeControl::SelectSaved(const CIntrusiveList &ilRows, INDEX iDepth) {
  if (iDepth > MTC_MAX_PATH_DEPTH + 1) return;
  for (CTreeGridNode *ptgn = tgnFirstOf(ilRows); ptgn != nullptr; ptgn = ptgn->Next()) {
    CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
    if (pmtnd != nullptr && !ptgn->IsSelected()) {
      for (INDEX i = 0; i < mtc_adpSelected.Count(); i++) {
        if (*pmtnd->mtnd_pdpPath != mtc_adpSelected[i]) continue;
        SelectNode(ptgn);
        break;
      }
    }
    SelectSaved(ptgn->tgn_lhChildren, iDepth + 1);
  }
}

CTreeGridNode *CMetaTreeControl::FindRow(const CIntrusiveList &ilRows, const CDataPath &dp, INDEX iDepth) {
  if (iDepth > MTC_MAX_PATH_DEPTH + 1) return nullptr;
  for (CTreeGridNode *ptgn = tgnFirstOf(ilRows); ptgn != nullptr; ptgn = ptgn->Next()) {
    CMetaTreeNodeData *pmtnd = GetRowData(ptgn);
    if (pmtnd != nullptr && *pmtnd->mtnd_pdpPath == dp) return ptgn;
    CTreeGridNode *ptgnFound = FindRow(ptgn->tgn_lhChildren, dp, iDepth + 1);
    if (ptgnFound != nullptr) return ptgnFound;
  }
  return nullptr;
}

void CMetaTreeControl::ApplyRestoreData(CTreeGridRestoreData *ptgrd) {
  if (ptgrd != nullptr) memDelete(ptgrd);
  ExpandSaved(tgc_lhRoots, 0);
  mtc_adpExpanded.Clear();
  SelectSaved(tgc_lhRoots, 0);
  mtc_adpSelected.Clear();
  if (mtc_pdpFocused != nullptr) {
    CTreeGridNode *ptgn = FindRow(tgc_lhRoots, *mtc_pdpFocused, 0);
    if (ptgn != nullptr) SetFocusedNode(ptgn);
    memDelete(mtc_pdpFocused);
    mtc_pdpFocused = nullptr;
  }
  // The layout must know the rows' extent before the offset is clamped to it.
  guiInvalidateNodeLayout(this);
  guiSetPhysicalOffset(this, mtc_vScrollOffset);
}

void CMetaTreeControl::GetSelectedDataPaths(CStaticStackArray<CDataPath> &adp) {
  CStaticStackArray<CTreeGridNode *> aptgn;
  GetSelectedNodes(aptgn);
  for (INDEX i = 0; i < aptgn.Count(); i++) {
    CMetaTreeNodeData *pmtnd = GetRowData(aptgn[i]);
    adp.Push(pmtnd != nullptr ? *pmtnd->mtnd_pdpPath : CDataPath());
  }
}

CMetaTreeControl *edGetMetaTreeControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CMetaTreeControl::mdGetStaticType()) ? static_cast<CMetaTreeControl *>(pgo) : nullptr;
}

// ---- Kind, commands and the flat interface ----

namespace {

CMetaTreeControl *TreeOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CMetaTreeControl::mdGetStaticType()) ? static_cast<CMetaTreeControl *>(pgo) : nullptr;
}

INDEX CmdCopy(void *pContext) {
  CMetaTreeControl *pmtc = TreeOf(pContext);
  return pmtc != nullptr ? pmtc->Copy() : 0;
}
INDEX CmdCopyLink(void *pContext) {
  CMetaTreeControl *pmtc = TreeOf(pContext);
  return pmtc != nullptr ? pmtc->CopyLink() : 0;
}
INDEX CmdPaste(void *pContext) {
  CMetaTreeControl *pmtc = TreeOf(pContext);
  return pmtc != nullptr ? pmtc->Paste() : 0;
}

// Key numbers of the key table, with the modifier bits of key codes.
const ULONG K_C = 0x42, K_V = 0x43;
const ULONG CTRL = 0x80000000, SHIFT = 0x20000000;

// The handler registry is emptied when the GUI stops: the handler is made again when it is missing.
INDEX InitializeMetaTreeType(IDENT) {
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return 1;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  CCommandHandler::RegisterCommand(pch, "Copy", "", &CmdCopy, nullptr);
  CCommandHandler::RegisterCommand(pch, "CopyLink", "", &CmdCopyLink, nullptr);
  CCommandHandler::RegisterCommand(pch, "Paste", "", &CmdPaste, nullptr);
  CCommandHandler::BindShortcut(pch, "Copy", "", CTRL | K_C, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "CopyLink", "", CTRL | SHIFT | K_C, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "Paste", "", CTRL | K_V, CAE_DIRECT_KEYPRESS, nullptr);
  return 1;
}

CGuiObject *CreateMetaTree() { return memNew<CMetaTreeControl>(); }
IGuiObject *CreateMetaTreeInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

void SelectedPathsOfTree(IGuiObject *pibc, CStaticStackArray<CDataPath> &adp) {
  CMetaTreeControl *pmtc = edGetMetaTreeControl(pibc);
  if (pmtc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pmtc->GetSelectedDataPaths(adp);
}

} // namespace

void edRegisterMetaTreeControl() {
  guiSetMetaTreeSelectedPathsFunction(&SelectedPathsOfTree);
  // The data paths list every member, labelled or not, while the GUI shows code names; a query installed
  // by another layer first is kept.
  const FDataPathCodeNamesQuery pfBefore = guiSetDataPathCodeNamesQuery(&guiGetForceMDCodeNames);
  if (pfBefore != nullptr) guiSetDataPathCodeNamesQuery(pfBefore);
  const IDENT idType("Control.MetaTree");
  if (guiFindObjectKind(idType) == nullptr) {
    guiRegisterObjectKind(idType, IDENT("Control.TreeGrid"), &CreateMetaTree, &CreateMetaTreeInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
  }
  // The skin's types are emptied when the GUI stops; each start registers the type (and so makes the
  // handler) again.
  if (guiFindControlType(idType) == nullptr) {
    guiRegisterControlType(idType, IDENT("Control.TreeGrid"), &CreateMetaTree, &InitializeMetaTreeType, nullptr);
  }
}

SVC_DECLARE_SERVICE(MetaTreeControl, EngineGUI, 1, 110, SST_AUTOMATIC, edRegisterMetaTreeControl, nullptr);
