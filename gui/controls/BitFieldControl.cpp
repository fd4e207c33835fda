/*
 * Shows and edits an integer value as a set of named flags inside a control painted like a choice
 * box. OnDataPathSet builds the list of flag names from the bound type, LoadFromData and
 * UpdateFromData copy the bound value into bfc_uqBitsState, and RefreshCaption turns state and
 * list into the caption. Toggling runs the other way: HandleMessage checks the message argument,
 * Toggle changes the state and StoreToData writes it back. Access to the bound value goes through
 * ResolveFlags first, because the raw readers and writers trust the size it has checked.
 */
#include "gui/controls/BitFieldControl.h"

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
#include "gui/core/Decorators.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(BitFieldMember, void, 1, MDO_CREATABLE)
  MD_MEMBER(bfm_strName, "1")
  MD_MEMBER(bfm_iBit, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(CBitFieldControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(bfc_uqBitsState, "1")
  MD_MEMBER(bfc_abfmMembers, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(IBitFieldControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The step through SQUAD makes a negative flag value fill the high half: 4 stays 0x4, while
// -2147483648 becomes 0xFFFFFFFF80000000.
UQUAD MaskOf(INDEX iBit) { return UQUAD(SQUAD(iBit)); }

} // namespace

// Use mp only after TRUE: on FALSE it may be invalid or point to a value of another kind or size.
// Only the first target of the data path is looked at.
BOOL CBitFieldControl::ResolveFlags(CMetaPointer &mp) const {
  mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid() || mp.mp_pdtDataType->dt_eKind != DTT_VALUEFIELD) return FALSE;
  const SLONG slSize = mp.mp_pdtDataType->dt_slSize;
  return slSize == 1 || slSize == 2 || slSize == 4 || slSize == 8;
}

namespace {

// Reads through unsigned types, so the upper bits come in as zeros: a byte 0x80 gives 0x80, not
// 0xFFFFFFFFFFFFFF80. The default case stands for 8 bytes, the one size ResolveFlags leaves over.
UQUAD ReadUnsigned(const CMetaPointer &mp) {
  const void *pv = mp.mp_pObject;
  switch (mp.mp_pdtDataType->dt_slSize) {
  case 1: return *static_cast<const UBYTE *>(pv);
  case 2: return *static_cast<const UWORD *>(pv);
  case 4: return *static_cast<const ULONG *>(pv);
  default: return *static_cast<const UQUAD *>(pv);
  }
}

// Keeps just the low bytes that fit the value: 0x1FF written to a 1-byte value stores 0xFF.
void WriteUnsigned(const CMetaPointer &mp, UQUAD uq) {
  void *pv = mp.mp_pObject;
  switch (mp.mp_pdtDataType->dt_slSize) {
  case 1: *static_cast<UBYTE *>(pv) = UBYTE(uq); break;
  case 2: *static_cast<UWORD *>(pv) = UWORD(uq); break;
  case 4: *static_cast<ULONG *>(pv) = ULONG(uq); break;
  default: *static_cast<UQUAD *>(pv) = uq; break;
  }
}

} // namespace

void CBitFieldControl::SetState(ULONG ulLow, ULONG ulHigh) {
  // Widening before the shift is needed, since shifting a 32-bit value by 32 is undefined. High 1
  // and low 2 give 0x0000000100000002. The bound data is not written here.
  bfc_uqBitsState = (UQUAD(ulHigh) << 32) | ulLow;
  RefreshCaption();
}

void CBitFieldControl::AddMember(const CString &strName, INDEX iBit) {
  BitFieldMember bfm;
  bfm.bfm_strName = strName;
  bfm.bfm_iBit = iBit;
  bfc_abfmMembers.Push(bfm);
  RefreshCaption();
}

void CBitFieldControl::RefreshCaption() {
  // An owner that captions the box itself blocks this state so the flags' names don't overwrite it.
  if (guiIsNodeBlocked(this, IDENT("NodeState.CustomCaption"))) return;
  CString strText;
  for (INDEX i = 0; i < bfc_abfmMembers.Count(); i++) {
    const BitFieldMember &bfm = bfc_abfmMembers[i];
    // One common bit is enough to list a flag, so a value of 3 shows up when the state is 1. A
    // flag of value 0 has no bits to match and is left out.
    if ((MaskOf(bfm.bfm_iBit) & bfc_uqBitsState) == 0) continue;
    strText = strText.IsEmpty() ? bfm.bfm_strName : strPrintF("%1,%2", strText, bfm.bfm_strName);
  }
  if (strText.IsEmpty()) strText = "(none)";
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->SetCaption(strText);
  Invalidate();
}

CString CBitFieldControl::GetShownText() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  return pica != nullptr ? pica->GetCaption() : CString("");
}

// A flag of several bits is switched as a whole: with mask 6, state 2 becomes 0 and state 0
// becomes 6.
void CBitFieldControl::Toggle(INDEX iBit) {
  const UQUAD uqMask = MaskOf(iBit);
  if (bfc_uqBitsState & uqMask) bfc_uqBitsState &= ~uqMask;
  else bfc_uqBitsState |= uqMask;
  RefreshCaption();
  StoreToData();
}

// Rebuilds the list from nothing, so names of an earlier binding cannot linger. If the path does
// not resolve to a flag type, the list stays empty. The state itself is left for LoadFromData.
void CBitFieldControl::OnDataPathSet(const CDataPath &) {
  bfc_abfmMembers.Clear();
  CMetaPointer mp;
  if (ResolveFlags(mp)) {
    const CDataType_ValueField *pdvf = static_cast<const CDataType_ValueField *>(mp.mp_pdtDataType);
    const BOOL bCodeNames = guiGetForceMDCodeNames();
    for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
      const CDataType_ValueFieldEntry &vfe = pdvf->dvf_pEntries[i];
      const CString &strName = bCodeNames ? vfe.vfe_strName : vfe.vfe_strDisplayName;
      // An entry without a name in the chosen naming gets no list item, though its bits stay in
      // the state and are written back.
      if (!strName.IsEmpty()) {
        BitFieldMember bfm;
        bfm.bfm_strName = strName;
        bfm.bfm_iBit = vfe.vfe_iValue;
        bfc_abfmMembers.Push(bfm);
      }
    }
  }
  RefreshCaption();
}

void CBitFieldControl::LoadFromData() {
  CMetaPointer mp;
  if (!ResolveFlags(mp)) return;
  bfc_uqBitsState = ReadUnsigned(mp);
  RefreshCaption();
}

// TRUE tells the caller that the bound value differed from the state; an equal value costs no
// caption rebuild.
BOOL CBitFieldControl::UpdateFromData() {
  CMetaPointer mp;
  if (!ResolveFlags(mp)) return FALSE;
  const UQUAD uq = ReadUnsigned(mp);
  if (uq == bfc_uqBitsState) return FALSE;
  bfc_uqBitsState = uq;
  RefreshCaption();
  return TRUE;
}

void CBitFieldControl::StoreToData() {
  CMetaPointer mp;
  if (!ResolveFlags(mp)) return;
  // The write has to stay between the two notifications, so that the first sees the old value and
  // the second the new one.
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  WriteUnsigned(mp, bfc_uqBitsState);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

BOOL CBitFieldControl::OnExecute() {
  conWarning("Bit-field \"%1\": there is no menu of flags to open in this toolkit.\n", guiGetNodeIdent(this).ConstData());
  return FALSE;
}

INDEX CBitFieldControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.ToggleBitFieldItem")) {
    BOOL bHave = FALSE;
    INDEX iBit = 0;
    // The depth is tested first, so arguments are read only while a command is supplying them.
    if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() >= 1) {
      const CVariant var = guiGetCmdArg(0);
      if (var.IsINDEX()) {
        iBit = var.GetINDEX();
        bHave = TRUE;
      }
    }
    // A missing argument, or one that is not an INDEX, leaves state and data untouched.
    if (!guiCmdArgsOK() || !bHave) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
    Toggle(iBit);
    return 1;
  }
  if (idMessage == IDENT("Message.ModificationRequested")) return OnExecute();
  return CBaseControl::HandleMessage(idMessage);
}

BOOL CBitFieldControl::OnPaint(CDrawPort *pdp) {
  guiPaintChoiceBox(this, pdp);
  return TRUE;
}

void CBitFieldControl::ApplyStyle(IDENT idStyle) {
  bfc_bStyled = TRUE;
  guiStyleChoiceBox(this, idStyle == IDENT("Control.BitField"), "BitField");
}

CBitFieldControl *guiGetBitFieldControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CBitFieldControl::mdGetStaticType()) ? static_cast<CBitFieldControl *>(pgo) : nullptr;
}

namespace {

CGuiObject *CreateBitField() { return memNew<CBitFieldControl>(); }
IGuiObject *CreateBitFieldInterface() { return memNew<IBitFieldControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
// Styles the control with the kind it was created as, unless ApplyStyle has already run;
// bfc_bStyled keeps an earlier style from being replaced.
void CompleteBitField(IDENT idKind, IGuiObject *pgoi) {
  CBitFieldControl *pbfc = guiGetBitFieldControl(pgoi);
  if (pbfc != nullptr && !pbfc->bfc_bStyled) pbfc->ApplyStyle(idKind);
}
void ClassInitNothing() {}

} // namespace

void guiRegisterBitFieldKinds() {
  // Both kinds build the same classes. They differ in the ident that reaches ApplyStyle, which
  // passes TRUE to guiStyleChoiceBox for the first and FALSE for the naked one.
  for (const char *strKind : {"Control.BitField", "Control.BitField_Naked"}) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateBitField, &CreateBitFieldInterface,
                          &InitializeNothing, &CompleteBitField, &ClassInitNothing);
  }
}

SVC_DECLARE_SERVICE(BitFieldControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterBitFieldKinds, nullptr);
