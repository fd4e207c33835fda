/*
 * Keeps a list of named, keyed values and shows the chosen one as the control's caption. Setting a
 * data path rebuilds the list from the bound enumeration, loading and updating turn the stored
 * value into a key, and SelectMember turns a key into the caption and, on request, into a store
 * and an event. The change count of the data source, remembered at each rebuild, tells
 * UpdateFromData when the list must be built again. The flat functions at the end do the same work
 * for callers that hold only an interface.
 */
#include "gui/controls/DropDownControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/controls/ChoiceBox.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/DataSource.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(DropDownMember, void, 1, MDO_CREATABLE)
  MD_MEMBER(ddm_strName, "1")
  MD_MEMBER(ddm_iValue, "2")
  MD_MEMBER(ddm_iPriority, "3")
  MD_MEMBER(ddm_idMember, "4")
MD_END_CLASS();
MD_BEGIN_CLASS(CDropDownControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(ddc_idSelected, "1")
  MD_MEMBER(ddc_iOBIAge, "3")
  MD_MEMBER(ddc_addmMembers, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(IDropDownControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

// Reads through signed types so that negative entries keep their value: a single byte 0xFF gives
// -1. Any size other than 1, 2 or 8 is read as 4 bytes.
SQUAD guiReadEnumValue(const CMetaPointer &mp) {
  const void *pv = mp.mp_pObject;
  switch (mp.mp_pdtDataType->dt_slSize) {
  case 1: return *static_cast<const SBYTE *>(pv);
  case 2: return *static_cast<const SWORD *>(pv);
  case 8: return *static_cast<const SQUAD *>(pv);
  default: return *static_cast<const SLONG *>(pv);
  }
}

// Narrowing keeps the low bytes, so -1 written to one byte is 0xFF and guiReadEnumValue returns -1
// again.
void guiWriteEnumValue(const CMetaPointer &mp, SQUAD sqValue) {
  void *pv = mp.mp_pObject;
  switch (mp.mp_pdtDataType->dt_slSize) {
  case 1: *static_cast<UBYTE *>(pv) = UBYTE(sqValue); break;
  case 2: *static_cast<UWORD *>(pv) = UWORD(sqValue); break;
  case 8: *static_cast<SQUAD *>(pv) = sqValue; break;
  default: *static_cast<SLONG *>(pv) = SLONG(sqValue); break;
  }
}

CDropDownControl::CDropDownControl() {}

BOOL CDropDownControl::ResolveEnum(CMetaPointer &mp) const {
  if (!bc_pdpDataPath->HasRoot()) return FALSE;
  mp = bc_pdpDataPath->Resolve(0);
  // Accepts only enumeration data; a path to any other type counts as unbound for loading, storing
  // and updating.
  return mp.IsValid() && mp.mp_pdtDataType->dt_eKind == DTT_VALUEFIELD;
}

void CDropDownControl::SetShownText(const CString &strText) {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->SetCaption(strText);
  Invalidate();
}

CString CDropDownControl::GetShownText() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  return pica != nullptr ? pica->GetCaption() : CString("");
}

void CDropDownControl::AddMember(const CString &strName, INDEX iValue, IDENT idKey, INDEX iPriority) {
  DropDownMember ddm;
  ddm.ddm_strName = strName;
  ddm.ddm_iValue = iValue;
  ddm.ddm_idMember = idKey;
  ddm.ddm_iPriority = iPriority;
  ddc_addmMembers.Push(ddm);
}

INDEX CDropDownControl::FindMember(IDENT idKey) const {
  for (INDEX i = 0; i < ddc_addmMembers.Count(); i++) {
    if (ddc_addmMembers[i].ddm_idMember == idKey) return i;
  }
  return -1;
}

// The first match wins, so two entries with the same value both load as the earlier one. An empty
// key means that no member has the value.
IDENT CDropDownControl::FindMemberByValue(INDEX iValue) const {
  for (INDEX i = 0; i < ddc_addmMembers.Count(); i++) {
    if (ddc_addmMembers[i].ddm_iValue == iValue) return ddc_addmMembers[i].ddm_idMember;
  }
  return IDENT();
}

void CDropDownControl::SelectMember(IDENT idKey, BOOL bStore, BOOL bNotify) {
  // Set before anything else because StoreToData looks the value up through this field. An unknown
  // key stays selected as well, although nothing is stored for it.
  ddc_idSelected = idKey;
  if (idKey.IsEmpty()) {
    SetShownText("");
    return;
  }
  const INDEX i = FindMember(idKey);
  // A key that no member has shows so; nothing outside the list is read, stored or announced.
  if (i < 0) {
    SetShownText("error!");
    return;
  }
  SetShownText(ddc_addmMembers[i].ddm_strName);
  if (bStore && bc_pdpDataPath->HasRoot()) StoreToData();
  // Sent after the store, so a handler that reads the bound data finds the new value.
  if (bNotify) guiSendEvent(this, IDENT("Value change"));
}

void CDropDownControl::OnDataPathSet(const CDataPath &) {
  // The rebuild drops the selection and also any members that code had added. The list is filled
  // again below, but the selection returns only with the next load, update or SelectMember.
  ddc_idSelected = IDENT();
  while (ddc_addmMembers.Count() > 0) ddc_addmMembers.Delete(ddc_addmMembers.Count() - 1);
  CDataSource *pds = bc_pdpDataPath->GetRoot();
  if (pds == nullptr || !pds->GetObject(0).IsValid()) {
    SetShownText("(No data)");
    ddc_iOBIAge = 0;
    return;
  }
  CMetaPointer mp;
  if (ResolveEnum(mp)) {
    const CDataType_ValueField *pdvf = static_cast<const CDataType_ValueField *>(mp.mp_pdtDataType);
    // Read at each rebuild, and keys are made from the shown names, so the same entry can have
    // another key after the setting changes.
    const BOOL bCodeNames = guiGetForceMDCodeNames();
    for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
      const CDataType_ValueFieldEntry &vfe = pdvf->dvf_pEntries[i];
      const CString &strName = bCodeNames ? vfe.vfe_strName : vfe.vfe_strDisplayName;
      // An entry without a shown name cannot be chosen, and a stored value that only it has is
      // later found in no member.
      if (strName.IsEmpty()) continue;
      // Entries that share a shown name keep keys of their own (the code names differ), or choosing the
      // second would select, show and store the first.
      IDENT idKey(strName.ConstData());
      // Two entries shown as "None", the second with code name B_NONE, get the keys "None" and
      // "None (B_NONE)"; both still show "None".
      if (FindMember(idKey) >= 0) idKey = IDENT(strPrintF("%1 (%2)", strName, vfe.vfe_strName).ConstData());
      AddMember(strName, vfe.vfe_iValue, idKey, 0);
    }
    Invalidate();
  }
  ddc_iOBIAge = pds->GetChangeCount();
}

void CDropDownControl::LoadFromData() {
  CMetaPointer mp;
  if (!ResolveEnum(mp)) return;
  const IDENT idKey = FindMemberByValue(INDEX(guiReadEnumValue(mp)));
  if (idKey.IsEmpty()) {
    // An unmatched value leaves the selection and caption as they were, whereas UpdateFromData
    // selects the empty key and blanks the caption.
    conError("ERROR: Invalid member index\n");
    return;
  }
  // Neither stores nor notifies: the value has just come from the data, and writing it back would
  // report a change nobody made.
  SelectMember(idKey, FALSE, FALSE);
}

void CDropDownControl::StoreToData() {
  CMetaPointer mp;
  if (!ResolveEnum(mp)) return;
  const INDEX i = FindMember(ddc_idSelected);
  // Leaves before PreChange, so the data sees no change when the selected key belongs to no
  // member.
  if (i < 0) return;
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  guiWriteEnumValue(mp, ddc_addmMembers[i].ddm_iValue);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

BOOL CDropDownControl::UpdateFromData() {
  CDataSource *pds = bc_pdpDataPath->GetRoot();
  // A rebuild empties ddc_idSelected, so the comparison below then differs for any value found in
  // the list, and the caption is set again even if the value is the same.
  if (pds != nullptr && pds->GetChangeCount() != ddc_iOBIAge) OnDataPathSet(*bc_pdpDataPath);
  CMetaPointer mp;
  if (!ResolveEnum(mp)) return FALSE;
  const IDENT idKey = FindMemberByValue(INDEX(guiReadEnumValue(mp)));
  if (idKey == ddc_idSelected) return FALSE;
  SelectMember(idKey, FALSE, FALSE);
  Invalidate();
  return TRUE;
}

BOOL CDropDownControl::RefusePopup() {
  conWarning("Drop-down \"%1\": there is no popup menu to open in this toolkit.\n", guiGetNodeIdent(this).ConstData());
  return FALSE;
}

BOOL CDropDownControl::OnExecute() { return RefusePopup(); }

INDEX CDropDownControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.SelectDropDownItem")) {
    CString strKey;
    // The depth is tested first, so the count and the argument are read only while a command's
    // arguments are present.
    if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() >= 1) {
      const CVariant var = guiGetCmdArg(0);
      if (var.IsString()) strKey = var.GetString();
    }
    const BOOL bOK = guiCmdArgsOK();
    if (!bOK || strKey.IsEmpty()) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    // Counts as a user's choice, so it both stores and notifies. The message returns 1 even for an
    // unknown key, which shows "error!".
    SelectMember(IDENT(strKey.ConstData()), TRUE, TRUE);
    return 1;
  }
  if (idMessage == IDENT("Message.ModificationRequested")) return RefusePopup();
  return CBaseControl::HandleMessage(idMessage);
}

BOOL CDropDownControl::OnPaint(CDrawPort *pdp) {
  guiPaintChoiceBox(this, pdp);
  return TRUE;
}

void CDropDownControl::ApplyStyle(IDENT idStyle) {
  // Remembers that a style was given, so CompleteDropDown does not replace it with the kind's
  // default.
  ddc_bStyled = TRUE;
  guiStyleChoiceBox(this, idStyle == IDENT("Control.DropDown"), "DropDown");
}

CDropDownControl *guiGetDropDownControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CDropDownControl::mdGetStaticType()) ? static_cast<CDropDownControl *>(pgo) : nullptr;
}

namespace {

CDropDownControl *GuardedDropDown(IGuiObject *pgoi) {
  CDropDownControl *pddc = guiGetDropDownControl(pgoi);
  if (pddc == nullptr) DBG_CODEGUARD_ONCE();
  return pddc;
}

} // namespace

void guiDropDownAddItem(IGuiObject *pgoi, const CString &strName, INDEX iValue, IDENT idKey) {
  CDropDownControl *pddc = GuardedDropDown(pgoi);
  if (pddc == nullptr) return;
  // Without a key the name serves as one. Items that share a name need keys of their own, since
  // FindMember stops at the first match.
  pddc->AddMember(strName, iValue, idKey.IsEmpty() ? IDENT(strName.ConstData()) : idKey, 0);
}

void guiDropDownSelect(IGuiObject *pgoi, IDENT idKey) {
  CDropDownControl *pddc = GuardedDropDown(pgoi);
  // Stores to bound data but sends no "Value change", so a handler that selects from code does not
  // trigger itself.
  if (pddc != nullptr) pddc->SelectMember(idKey, TRUE, FALSE);
}

IDENT guiDropDownGetSelection(IGuiObject *pgoi) {
  CDropDownControl *pddc = GuardedDropDown(pgoi);
  return pddc != nullptr ? pddc->ddc_idSelected : IDENT();
}

INDEX guiDropDownGetItemData(IGuiObject *pgoi, IDENT idKey) {
  CDropDownControl *pddc = GuardedDropDown(pgoi);
  if (pddc == nullptr) return 0;
  const INDEX i = pddc->FindMember(idKey);
  // 0 stands for a missing key as well as for a member whose value is 0; callers that must tell
  // them apart need another check.
  return i >= 0 ? pddc->ddc_addmMembers[i].ddm_iValue : 0;
}

namespace {

CGuiObject *CreateDropDown() { return memNew<CDropDownControl>(); }
IGuiObject *CreateDropDownInterface() { return memNew<IDropDownControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void CompleteDropDown(IDENT idKind, IGuiObject *pgoi) {
  CDropDownControl *pddc = guiGetDropDownControl(pgoi);
  // The kind's name doubles as its default style, applied only if no style has been set by then.
  if (pddc != nullptr && !pddc->ddc_bStyled) pddc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

} // namespace

void guiRegisterDropDownKinds() {
  // Both kinds create the same class; they differ in the name that reaches ApplyStyle, where only
  // "Control.DropDown" turns the style flag on.
  for (const char *strKind : {"Control.DropDown", "Control.DropDown_Naked"}) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateDropDown, &CreateDropDownInterface,
                          &InitializeNothing, &CompleteDropDown, &ClassInitNothing);
  }
}

SVC_DECLARE_SERVICE(DropDownControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterDropDownKinds, nullptr);
