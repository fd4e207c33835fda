// The text box's value: the typed record it edits, read from and written to the bound member, and the text
// parsed back into it.

#include "gui/controls/EditControlParts.h"

#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The range of an integer member of the type name, and whether the type is one.
struct IntegerRange {
  const char *ir_strType;
  // Held in 64 bits so one signed type spans both the SLONG and the ULONG range. The minimum also
  // tells signedness: ReadMember takes a type with a negative minimum as signed.
  SQUAD ir_sqMin;
  SQUAD ir_sqMax;
};
const IntegerRange INTEGER_TYPES[] = {
    {"INDEX", -2147483648LL, 2147483647LL}, {"PIX", -2147483648LL, 2147483647LL},
    {"SLONG", -2147483648LL, 2147483647LL}, {"ULONG", 0, 4294967295LL},
    {"UWORD", 0, 65535},                    {"SWORD", -32768, 32767},
    {"UBYTE", 0, 255},                      {"SBYTE", -128, 127},
};

// Matches without regard to letter case. Null means "not an integer type", and KindOfType relies
// on that to refuse a type.
const IntegerRange *FindIntegerType(const CString &strType) {
  for (const IntegerRange &ir : INTEGER_TYPES) {
    if (strType.EqualsNoCase(ir.ir_strType)) return &ir;
  }
  return nullptr;
}

// The value kind a member type is edited as; FALSE for a type the control does not edit.
BOOL KindOfType(const CString &strType, EditValueKind &evk) {
  if (strType.EqualsNoCase("CString")) return (evk = EVK_TEXT), TRUE;
  if (strType.EqualsNoCase("FLOAT") || strType.EqualsNoCase("DOUBLE")) return (evk = EVK_FLOAT), TRUE;
  if (strType.EqualsNoCase("IDENT")) return (evk = EVK_IDENT), TRUE;
  if (FindIntegerType(strType) != nullptr) return (evk = EVK_INTEGER), TRUE;
  return FALSE;
}

// The member's value read into a value record of its kind.
BOOL ReadMember(const CMetaPointer &mp, EditValue &ev) {
  // This test has to come first, since the type is dereferenced next. UpdateFromData passes an
  // unresolved pointer straight in and counts on getting FALSE.
  if (!mp.IsValid()) return FALSE;
  const CString strType = mp.mp_pdtDataType->GetNameText();
  if (!KindOfType(strType, ev.ev_eKind)) return FALSE;
  const void *pv = mp.mp_pObject;
  switch (ev.ev_eKind) {
  case EVK_TEXT: ev.ev_strText = *static_cast<const CString *>(pv); break;
  case EVK_IDENT: ev.ev_idValue = *static_cast<const IDENT *>(pv); break;
  case EVK_FLOAT:
    ev.ev_fValue = strType.EqualsNoCase("DOUBLE") ? FLOAT(*static_cast<const DOUBLE *>(pv))
                                                        : *static_cast<const FLOAT *>(pv);
    break;
  case EVK_INTEGER: {
    const SLONG slSize = mp.mp_pdtDataType->dt_slSize;
    // The lookup cannot be null here, because KindOfType gives EVK_INTEGER only for a name found
    // in the same table.
    const BOOL bSigned = FindIntegerType(strType)->ir_sqMin < 0;
    // Narrow members are widened by their own signedness: the byte 0xFF becomes -1 for SBYTE and
    // 255 for UBYTE. A 4-byte member is taken bit for bit, so a ULONG of 4294967295 is held as -1
    // and must be turned back wherever it is shown or used as a number.
    if (slSize == 1) ev.ev_iValue = bSigned ? INDEX(*static_cast<const SBYTE *>(pv)) : INDEX(*static_cast<const UBYTE *>(pv));
    else if (slSize == 2) ev.ev_iValue = bSigned ? INDEX(*static_cast<const SWORD *>(pv)) : INDEX(*static_cast<const UWORD *>(pv));
    else ev.ev_iValue = *static_cast<const INDEX *>(pv);
    break;
  }
  }
  return TRUE;
}

// The caller must have checked that the member's kind equals the record's, as StoreToData does;
// the casts here trust it.
void WriteMember(const CMetaPointer &mp, const EditValue &ev) {
  const CString strType = mp.mp_pdtDataType->GetNameText();
  void *pv = mp.mp_pObject;
  switch (ev.ev_eKind) {
  case EVK_TEXT: *static_cast<CString *>(pv) = ev.ev_strText; break;
  case EVK_IDENT: *static_cast<IDENT *>(pv) = ev.ev_idValue; break;
  case EVK_FLOAT:
    if (strType.EqualsNoCase("DOUBLE")) *static_cast<DOUBLE *>(pv) = DOUBLE(ev.ev_fValue);
    else *static_cast<FLOAT *>(pv) = ev.ev_fValue;
    break;
  case EVK_INTEGER: {
    const SLONG slSize = mp.mp_pdtDataType->dt_slSize;
    // Signedness does not matter when writing, since only the low bits are kept: -1 is stored as
    // 0xFF, which ReadMember reads back as -1 from an SBYTE.
    if (slSize == 1) *static_cast<UBYTE *>(pv) = UBYTE(ev.ev_iValue);
    else if (slSize == 2) *static_cast<UWORD *>(pv) = UWORD(ev.ev_iValue);
    else *static_cast<INDEX *>(pv) = ev.ev_iValue;
    break;
  }
  }
}

// NaN equals nothing here, not even another NaN, so a NaN member is shown anew on each refresh.
BOOL SameFloat(FLOAT f1, FLOAT f2) { return !std::isnan(f1) && !std::isnan(f2) && f1 == f2; }

// Values equal for refreshing; text by its exact bytes, since paths and names differ by case here.
BOOL SameValue(const EditValue &ev1, const EditValue &ev2) {
  if (ev1.ev_eKind != ev2.ev_eKind) return FALSE;
  switch (ev1.ev_eKind) {
  case EVK_TEXT: return std::strcmp(ev1.ev_strText.ConstData(), ev2.ev_strText.ConstData()) == 0;
  case EVK_INTEGER: return ev1.ev_iValue == ev2.ev_iValue;
  case EVK_FLOAT: return SameFloat(ev1.ev_fValue, ev2.ev_fValue);
  case EVK_IDENT: return ev1.ev_idValue == ev2.ev_idValue;
  }
  return FALSE;
}

// The value read from the member, through the setter of its kind.
void ShowValue(CEditControl *pec, const EditValue &ev) {
  switch (ev.ev_eKind) {
  case EVK_TEXT: pec->SetValueText(ev.ev_strText); break;
  case EVK_FLOAT: pec->SetValueFloat(ev.ev_fValue); break;
  case EVK_INTEGER: pec->SetValueInteger(ev.ev_iValue); break;
  case EVK_IDENT: pec->SetValueIdent(ev.ev_idValue); break;
  }
}

} // namespace

void CEditControl::ReplaceValue(const EditValue &ev) {
  // The old record goes before the new one is copied, so the argument must not refer to the
  // current record. Callers pass a local copy.
  memDelete(ec_pevValue);
  ec_pevValue = memNew<EditValue>(ev);
}

void CEditControl::SetValueText(const CString &strText) {
  EditValue ev;
  ev.ev_eKind = EVK_TEXT;
  ev.ev_strText = strText;
  ReplaceValue(ev);
  SetText(strText);
}

void CEditControl::SetValueFloat(FLOAT fValue) {
  EditValue ev;
  ev.ev_eKind = EVK_FLOAT;
  ev.ev_fValue = fValue;
  ReplaceValue(ev);
  // The formatter's own form of a floating value; it prints nothing for a DOUBLE argument.
  SetText(strPrintF("%1", fValue));
}

void CEditControl::SetValueInteger(INDEX iValue) {
  EditValue ev;
  ev.ev_eKind = EVK_INTEGER;
  ev.ev_iValue = iValue;
  // The record must be in place before the next line, which formats the text from it and from
  // ec_strMemberType.
  ReplaceValue(ev);
  SetText(GetCurrentValueText());
}

void CEditControl::SetValueIdent(IDENT idValue) {
  EditValue ev;
  ev.ev_eKind = EVK_IDENT;
  ev.ev_idValue = idValue;
  ReplaceValue(ev);
  SetText(idValue.ConstData());
}

CString CEditControl::GetValueText() const { return ec_pevValue != nullptr ? ec_pevValue->ev_strText : CString(""); }

CString CEditControl::GetCurrentValueText() const {
  if (ec_pevValue == nullptr) return CString("");
  switch (ec_pevValue->ev_eKind) {
  case EVK_INTEGER:
    // An unsigned 32-bit member shows its own value, not the signed reading of its bits.
    if (ec_strMemberType.EqualsNoCase("ULONG")) return strPrintF("%1", ULONG(ec_pevValue->ev_iValue));
    return strPrintF("%1", SLONG(ec_pevValue->ev_iValue));
  case EVK_FLOAT: return strPrintF("%1", ec_pevValue->ev_fValue);
  case EVK_IDENT: return CString(ec_pevValue->ev_idValue.ConstData());
  default: return ec_pevValue->ev_strText;
  }
}

FLOAT CEditControl::GetCurrentValueNumber() const {
  if (ec_pevValue == nullptr) return 0.0f;
  if (ec_pevValue->ev_eKind == EVK_FLOAT) return ec_pevValue->ev_fValue;
  if (ec_pevValue->ev_eKind != EVK_INTEGER) return 0.0f;
  if (ec_strMemberType.EqualsNoCase("ULONG")) return FLOAT(ULONG(ec_pevValue->ev_iValue));
  return FLOAT(ec_pevValue->ev_iValue);
}
// Reads the floating field whatever the kind, so an integer value answers 0 here;
// GetCurrentValueNumber converts it instead.
FLOAT CEditControl::GetValueFloat() const { return ec_pevValue != nullptr ? ec_pevValue->ev_fValue : 0.0f; }

// Parses the text into a copy of the record, and only a text that parses replaces the record and
// reaches the member. An unchanged value is written only when forced.
BOOL CEditControl::ApplyText(BOOL bForce) {
  if (ec_pevValue == nullptr) return FALSE;
  guiSendEvent(this, IDENT("Execute event"));
  CString strText = GetText();
  // Only the local string is trimmed; the text in the box keeps its spaces.
  if (ec_ulControlFlags & TCF_TRIM_SPACES) strText.TrimSpaces();
  EditValue ev = *ec_pevValue;
  BOOL bChanged = FALSE;
  switch (ev.ev_eKind) {
  case EVK_TEXT:
    // Exact comparison: a change of letter case is a change of a path or a name.
    bChanged = std::strcmp(strText.ConstData(), ev.ev_strText.ConstData()) != 0;
    ev.ev_strText = strText;
    break;
  case EVK_IDENT: {
    const IDENT id = idtFromString(strText);
    bChanged = id != ev.ev_idValue;
    ev.ev_idValue = id;
    break;
  }
  case EVK_INTEGER: {
    SQUAD sq = 0;
    const IntegerRange *pir = FindIntegerType(ec_strMemberType);
    // Without a known member type, as when SetValueInteger fills an unbound box, the signed 32-bit
    // range applies.
    const SQUAD sqMin = pir != nullptr ? pir->ir_sqMin : -2147483648LL;
    const SQUAD sqMax = pir != nullptr ? pir->ir_sqMax : 2147483647LL;
    if (strScanF(strText, "%1", &sq) < 0 || sq < sqMin || sq > sqMax) {
      ec_bTextRefused = TRUE;
      Invalidate();
      return FALSE;
    }
    // Keeps the low 32 bits, the same form ReadMember gives: 4294967295 typed for a ULONG becomes
    // -1, so the comparison below is one of equal bit patterns.
    const INDEX i = INDEX(ULONG(UQUAD(sq)));
    bChanged = i != ev.ev_iValue;
    ev.ev_iValue = i;
    break;
  }
  case EVK_FLOAT: {
    FLOAT f = 0.0f;
    if (strScanF(strText, "%1", &f) < 0) {
      ec_bTextRefused = TRUE;
      Invalidate();
      return FALSE;
    }
    bChanged = !SameFloat(f, ev.ev_fValue);
    ev.ev_fValue = f;
    break;
  }
  }
  ec_bTextRefused = FALSE;
  Invalidate();
  if (bChanged || bForce) {
    // The order matters: StoreToData writes from the record, so it must hold the new value first.
    // UpdateFromData then reads the member back and changes the text only if the member ended up
    // different from the record.
    ReplaceValue(ev);
    StoreToData();
    UpdateFromData();
  }
  return TRUE;
}

// Mode 1 gives the fixed step, mode 0 a step that grows with the magnitude, and other modes 0,
// which leaves the value where it is. In mode 0 a value of 1 steps by 0.001, 5 by 0.01 and 10 by
// 0.1.
FLOAT CEditControl::GetValueStep(FLOAT fValue) const {
  if (ec_iStepMode == 1) return ec_fFixedStep;
  if (ec_iStepMode != 0) return 0.0f;
  const FLOAT a = std::fabs(fValue);
  if (std::isnan(a)) return 100.0f;
  if (a <= 1.0f) return 0.001f;
  if (a < 10.0f) return 0.01f;
  if (a < 100.0f) return 0.1f;
  if (a < 1000.0f) return 1.0f;
  if (a < 10000.0f) return 10.0f;
  return 100.0f;
}

void CEditControl::ChangeValue(FLOAT fAmount) {
  if (ec_pevValue == nullptr) return;
  if (ec_pevValue->ev_eKind == EVK_FLOAT) {
    const FLOAT fValue = ec_pevValue->ev_fValue;
    // With the default step mode, a value of 5 dragged by 3 gives 0.01 * 3 + 5 = 5.03.
    FLOAT fNew = GetValueStep(fValue) * fAmount + fValue;
    fNew = std::clamp(fNew, ec_fMinValue, ec_fMaxValue);
    SetValueFloat(fNew);
    // Forced, because the setter has already put the new value into the record: ApplyText would
    // find no change and skip the write.
    ApplyText(TRUE);
  } else if (ec_pevValue->ev_eKind == EVK_INTEGER) {
    // The amount is cut to a whole number and then halved, again towards zero: 5 adds 2, while 1
    // adds nothing.
    FLOAT fNew = FLOAT(ec_pevValue->ev_iValue + INDEX(fAmount) / 2);
    fNew = std::clamp(fNew, ec_fMinValue, ec_fMaxValue);
    SetValueInteger(INDEX(fNew));
    ApplyText(TRUE);
  }
}

// ---- Data ---------------------------------------------------------------------------------------------------

void CEditControl::LoadFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid()) return;
  // The search for an existing browse holder keeps repeated loads from attaching a second button.
  if ((bc_pdpDataPath->GetFlags(0) & SMF_BROWSE) &&
      IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(EDC_BROWSE_HOLDER), 0) ==
          nullptr) {
    AttachBrowseButton();
  }
  EditValue ev;
  if (!ReadMember(mp, ev)) {
    ec_strMemberType = "";
    return;
  }
  // Set before the value is shown, since SetValueInteger picks the signed or unsigned form by this
  // name.
  ec_strMemberType = mp.mp_pdtDataType->GetNameText();
  ShowValue(this, ev);
}

void CEditControl::StoreToData() {
  if (ec_pevValue == nullptr) return;
  // Every edited object takes the value.
  const INDEX ctObjects = bc_pdpDataPath->GetObjectCount();
  for (INDEX iObject = 0; iObject < ctObjects; iObject++) {
    const CMetaPointer mp = bc_pdpDataPath->Resolve(iObject);
    EditValue evKind;
    if (!mp.IsValid() || !KindOfType(mp.mp_pdtDataType->GetNameText(), evKind.ev_eKind)) continue;
    // Objects under the path may have members of different types; one whose kind differs from the
    // record's is left untouched.
    if (evKind.ev_eKind != ec_pevValue->ev_eKind) continue;
    // Each write is bracketed by its own change notifications, and skipped objects get none.
    CDataPath::PreChange(*bc_pdpDataPath, iObject);
    WriteMember(mp, *ec_pevValue);
    CDataPath::PostChange(*bc_pdpDataPath, iObject);
  }
}

// TRUE only when the shown value was replaced. An equal value leaves the text alone, so a refresh
// does not overwrite what the user is typing while the member stays the same.
BOOL CEditControl::UpdateFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  EditValue ev;
  if (!ReadMember(mp, ev)) return FALSE;
  if (ec_pevValue != nullptr && SameValue(ev, *ec_pevValue)) return FALSE;
  ec_strMemberType = mp.mp_pdtDataType->GetNameText();
  ShowValue(this, ev);
  Invalidate();
  return TRUE;
}

