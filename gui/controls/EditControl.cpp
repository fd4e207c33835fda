/*
 * Implements an editable text box that can also edit one typed member found through a data path.
 * The text sits in ec_wstrText as 16-bit units, with the cursor and the selection as indices into
 * it, while the typed value is kept apart in ec_pevValue. LoadFromData and UpdateFromData read the
 * first object's member into the value and from there into the text; ApplyText goes the other way,
 * parsing the text, replacing the value and writing it to the edited objects. Typed characters
 * arrive in OnKeyboard, and editing keys run commands of a named handler that call the cursor and
 * deletion methods. Sizing, hit testing, cursor placement and painting share the line division
 * made by LayoutLines. InsertText and DeleteRange change the text but leave the final cursor
 * position to their callers.
 */
#include "gui/controls/EditControl.h"

#include "core/base/CharTables.h"
#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/DataType.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxEnums.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/LabelControl.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeTimers.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(TextControlFlags)
  MD_VALUE(TCF_WORD_WRAP, "Word wrap")
  MD_VALUE(TCF_READ_ONLY, "Read only")
  MD_VALUE(TCF_SINGLE_LINE, "Single line")
  MD_VALUE(TCF_OVERWRITE, "Overwrite")
  MD_VALUE(TCF_TRIM_SPACES, "Trim spaces")
MD_END_ENUM();

MD_BEGIN_CLASS(CEditControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(ec_ulControlFlags, "1").Type("TextControlFlags")
MD_END_CLASS();
MD_BEGIN_CLASS(IEditControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
namespace {
// Declared ahead because the class description below takes its address, while the body further
// down needs helpers defined in between.
INDEX NoticeRestart(CDataType *, void *, CDataType *, void *);
} // namespace

MD_BEGIN_CLASS(CEditControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(edcp_bAutoLooseFocus, "1").Type("BOOL").Label("Auto loose focus")
  MD_OPERATION(DTFN_POSTCHANGE, &NoticeRestart)
MD_END_CLASS();

namespace {

// Characters beyond U+FFFF take two 16-bit units, a high one followed by a low one: U+1F600 is
// D83D DE00.
bool IsHighSurrogate(WCHAR wch) { return wch >= 0xD800 && wch <= 0xDBFF; }
bool IsLowSurrogate(WCHAR wch) { return wch >= 0xDC00 && wch <= 0xDFFF; }

// Typed text keeps every character but the controls. The class table covers only the first code points; a
// character past it (a CJK letter, a character beyond the BMP) is text all the same, drawn as the font's
// replacement glyph when the font lacks it, never dropped from what the user typed.
bool IsTypedTextChar(WCHAR wch, BOOL bPair) {
  // The caller has already checked both halves, so a pair passes whole; a half on its own is
  // refused on the next line because it stands for no character.
  if (bPair) return true;
  if (IsHighSurrogate(wch) || IsLowSurrogate(wch)) return false;
  return strIsPrintableW(wch) || wch >= STR_CTWIDECHARS;
}

const char *const CURSOR_TIMER = "Cursor timer";
const char *const TEXT_CHANGED = "Text changed event";
// Decorators and child nodes are attached under these identifiers and found again by them, so
// attaching and searching must use the same constant. LabelOf, for one, returns null when either
// label name differs.
const char *const LABEL_HOLDER = "@@ Text control label holder decorator @@";
const char *const LABEL_CONTROL = "@@ Text control label @@";
const char *const BROWSE_HOLDER = "@@ Edit control browse decorator @@";
const char *const BROWSE_BUTTON = "@@ Edit control browse button @@";
const char *const HANDLER_NAME = "CommandHandler.EditControl";

const COLOR COL_SELECTION = 0xFFBFBFBF;
const COLOR COL_SELECTED_TEXT = 0xFFFF0000;
const COLOR COL_DISABLED_TEXT = 0xFF7F7F7F;
const COLOR COL_CURSOR = 0x00000000;
// The background of a field whose text was refused.
const COLOR COL_REFUSED_BACK = 0xFFFFB0B0;

// Bits of ec_ulMouseState: a single press sets the first and a double click the second, and the
// button release clears the one it finds.
const ULONG MOUSE_DRAG = 0x10;
const ULONG MOUSE_WORD_DRAG = 0x20;

// Returns a reference to the pointer so that InstallPreferences can replace it. It is null until
// then, which is why ApplyStyle tests it before reading.
CEditControlPreferences *&CurrentPreferences() {
  static CEditControlPreferences *s_pecp = nullptr;
  return s_pecp;
}

// Edits of the preferences since the GUI started.
INDEX &PreferenceEdits() {
  // Set back to zero by guiRegisterEditControlKinds, so the restart notice can show again after
  // the kinds are registered anew.
  static INDEX s_ctEdits = 0;
  return s_ctEdits;
}

// The grip is read when a style is applied, so boxes that exist keep the old behaviour: the user learns it
// once a run, at the first edit of the preferences.
INDEX NoticeRestart(CDataType *, void *, CDataType *, void *) {
  // The count goes up before the message box runs, so a further edit made while the box is open
  // sees 1 and opens no second one.
  if (PreferenceEdits()++ == 0) {
    guiRunMessageBox(guiGetApplicationName().ConstData(),
                     "This change won't be applied until you restart the application.", MBF_OK | MBF_WARNING_IMG,
                     MBF_OK);
  }
  return 0;
}

// ASCII letters, digits and the underscore make up words. Accented letters and CJK characters
// count as separators when CursorWord looks for a word's edge.
BOOL IsWordChar(WCHAR wch) {
  return (wch >= '0' && wch <= '9') || (wch >= 'A' && wch <= 'Z') || (wch >= 'a' && wch <= 'z') || wch == '_';
}

// The range of an integer member of the type name, and whether the type is one.
struct IntegerRange {
  const char *ir_strType;
  SQUAD ir_sqMin;
  SQUAD ir_sqMax;
};
// The limits are 64-bit so that 4294967295 and -2147483648 fit the same field. ApplyText compares
// the scanned number with them before narrowing it.
const IntegerRange INTEGER_TYPES[] = {
    {"INDEX", -2147483648LL, 2147483647LL}, {"PIX", -2147483648LL, 2147483647LL},
    {"SLONG", -2147483648LL, 2147483647LL}, {"ULONG", 0, 4294967295LL},
    {"UWORD", 0, 65535},                    {"SWORD", -32768, 32767},
    {"UBYTE", 0, 255},                      {"SBYTE", -128, 127},
};

// Returns a pointer into the static table, so nobody frees it; null means that the name is not an
// integer type. Letter case is ignored.
const IntegerRange *FindIntegerType(const CString &strType) {
  for (const IntegerRange &ir : INTEGER_TYPES) {
    if (strType.EqualsNoCase(ir.ir_strType)) return &ir;
  }
  return nullptr;
}

// The value kind a member type is edited as; FALSE for a type the control does not edit.
BOOL KindOfType(const CString &strType, EditValueKind &evk) {
  // The comma expression sets the kind and yields TRUE in one step. When FALSE is returned evk
  // keeps its old content, so callers must test the result before using it.
  if (strType.EqualsNoCase("CString")) return (evk = EVK_TEXT), TRUE;
  if (strType.EqualsNoCase("FLOAT") || strType.EqualsNoCase("DOUBLE")) return (evk = EVK_FLOAT), TRUE;
  if (strType.EqualsNoCase("IDENT")) return (evk = EVK_IDENT), TRUE;
  if (FindIntegerType(strType) != nullptr) return (evk = EVK_INTEGER), TRUE;
  return FALSE;
}

// The member's value read into a value record of its kind.
BOOL ReadMember(const CMetaPointer &mp, EditValue &ev) {
  // Fills ev from the raw memory behind the pointer, with the member's type name choosing the
  // cast. FALSE means an invalid pointer or a type the control does not edit.
  if (!mp.IsValid()) return FALSE;
  const CString strType = mp.mp_pdtDataType->GetNameText();
  if (!KindOfType(strType, ev.ev_eKind)) return FALSE;
  const void *pv = mp.mp_pObject;
  switch (ev.ev_eKind) {
  case EVK_TEXT: ev.ev_strText = *static_cast<const CString *>(pv); break;
  case EVK_IDENT: ev.ev_idValue = *static_cast<const IDENT *>(pv); break;
  case EVK_FLOAT:
    // The record has a single floating field of type FLOAT, so a DOUBLE is narrowed here and
    // widened again in WriteMember.
    ev.ev_fValue = strType.EqualsNoCase("DOUBLE") ? FLOAT(*static_cast<const DOUBLE *>(pv))
                                                        : *static_cast<const FLOAT *>(pv);
    break;
  case EVK_INTEGER: {
    // The size picks the width of the read and the type's range its sign: the byte FF becomes -1
    // for SBYTE and 255 for UBYTE. Other sizes are read as INDEX, so a ULONG of 4294967295 is held
    // as -1 with the same bits. FindIntegerType cannot return null here, since KindOfType has just
    // matched the name through it.
    const SLONG slSize = mp.mp_pdtDataType->dt_slSize;
    const BOOL bSigned = FindIntegerType(strType)->ir_sqMin < 0;
    if (slSize == 1) ev.ev_iValue = bSigned ? INDEX(*static_cast<const SBYTE *>(pv)) : INDEX(*static_cast<const UBYTE *>(pv));
    else if (slSize == 2) ev.ev_iValue = bSigned ? INDEX(*static_cast<const SWORD *>(pv)) : INDEX(*static_cast<const UWORD *>(pv));
    else ev.ev_iValue = *static_cast<const INDEX *>(pv);
    break;
  }
  }
  return TRUE;
}

// The pointer must be valid and the member of the kind in ev, because the casts check nothing.
// StoreToData makes both tests before calling.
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
    // Unsigned writes serve signed members too, since the low bits are the same: -1 is stored as
    // FF, which an SBYTE reads back as -1.
    if (slSize == 1) *static_cast<UBYTE *>(pv) = UBYTE(ev.ev_iValue);
    else if (slSize == 2) *static_cast<UWORD *>(pv) = UWORD(ev.ev_iValue);
    else *static_cast<INDEX *>(pv) = ev.ev_iValue;
    break;
  }
  }
}

// A NaN equals nothing, itself included, so a NaN value counts as changed at each comparison.
BOOL SameFloat(FLOAT f1, FLOAT f2) { return !std::isnan(f1) && !std::isnan(f2) && f1 == f2; }

// Values equal for refreshing; text by its exact bytes, since paths and names differ by case here.
BOOL SameValue(const EditValue &ev1, const EditValue &ev2) {
  // Kinds are compared first because the switch then reads the one field that belongs to the kind.
  if (ev1.ev_eKind != ev2.ev_eKind) return FALSE;
  switch (ev1.ev_eKind) {
  case EVK_TEXT: return std::strcmp(ev1.ev_strText.ConstData(), ev2.ev_strText.ConstData()) == 0;
  case EVK_INTEGER: return ev1.ev_iValue == ev2.ev_iValue;
  case EVK_FLOAT: return SameFloat(ev1.ev_fValue, ev2.ev_fValue);
  case EVK_IDENT: return ev1.ev_idValue == ev2.ev_idValue;
  }
  return FALSE;
}

// The context must point to a CGuiObject, as the cast comes before the class check. An object of
// another class gives null, which the commands turn into a result of 0.
CEditControl *EditControlOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CEditControl::mdGetStaticType()) ? static_cast<CEditControl *>(pgo) : nullptr;
}

} // namespace

// The result is null as long as no preferences have been installed.
CEditControlPreferences *guiGetEditControlPreferences() { return CurrentPreferences(); }

// The box starts with a text but without a value record, so ApplyText returns FALSE until one of
// the SetValue methods has made one.
CEditControl::CEditControl()
    : ec_idFont("Font.Default_Normal"), ec_idTextColor("Color.Text_Normal"), ec_idBackColor("Color.Back_Accent"),
      ec_idDisabledFillColor("DisabledEditFillColor"), ec_wstrText(CString("Text box")) {
  bc_ulControlFlags |= BCF_CANHAVEFOCUS;
}

// The control owns its value record; ReplaceValue frees the previous one in the same way.
CEditControl::~CEditControl() {
  memDelete(ec_pevValue);
  ec_pevValue = nullptr;
}

// Looked up by identifier at each call rather than kept. The result may be null, and the methods
// that use it test for that.
CFontInstance *CEditControl::Font() const { return guiGetFont(ec_idFont); }

// Width of one 16-bit unit in screen pixels, or 0 without a font. LayoutLines, painting and cursor
// placement add up these widths.
SLONG CEditControl::Advance(WCHAR wch) const {
  CFontInstance *pfi = Font();
  if (pfi == nullptr) return 0;
  return SLONG(pfi->GetCharacter(INDEX(wch)).fc_ulScrCellWidth);
}

INDEX CEditControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.InputCanceled")) {
    // Cancelling reads the member again, which discards what was typed and not yet applied, and
    // through TextChanged also clears the refused mark. Without a valid member the text stays as
    // it is.
    LoadFromData();
    Invalidate();
    return 0;
  }
  if (idMessage == IDENT("Message.ModificationRequested")) {
    guiSetFocusedControl(this);
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

// ---- Text and value -----------------------------------------------------------------------------------------

void CEditControl::TextChanged() {
  // Common last step of a text change. The remembered column is dropped because it belonged to the
  // old text, and -1 matches no cursor index, so CursorVertical measures afresh.
  ec_pixStickyX = 0;
  ec_iStickyCursor = -1;
  // Changed text has not been judged yet, so the refused background goes away with the first edit.
  ec_bTextRefused = FALSE;
  guiQueueResize(this);
  Invalidate();
  // Sent after the state above is reset. InsertText and DeleteRange reach this before their
  // callers place the cursor, so a listener may see the new text with a cursor that has not moved
  // yet.
  guiSendEvent(this, IDENT(TEXT_CHANGED));
}

// Replaces the shown text and leaves the value record alone; the SetValue methods change both. The
// selection and the cursor are put right before TextChanged, so listeners find indices that fit
// the new text.
void CEditControl::SetText(const CString &strText) {
  ec_wstrText = CWideString(strText);
  ClearSelection();
  ec_iCursor = TextLength();
  TextChanged();
}

CString CEditControl::GetText() const { return CString(ec_wstrText); }

// The index is stored without clamping, so callers must pass 0 to TextLength(). The selection is
// not touched.
void CEditControl::SetCursorPosition(INDEX iCursor) {
  ec_iCursor = iCursor;
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

// The old record is freed before ev is copied, so ev must not refer to *ec_pevValue. ApplyText
// passes a local copy for this reason.
void CEditControl::ReplaceValue(const EditValue &ev) {
  memDelete(ec_pevValue);
  ec_pevValue = memNew<EditValue>(ev);
}

// The record is replaced before the text, so a listener to the text event that asks for the value
// gets the new one.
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
  // The record must be in place before the next line, because GetCurrentValueText formats what the
  // record holds.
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

// Returns the text field whatever the kind is. GetCurrentValueText is the one that formats numbers
// and identifiers.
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

// Reads both number kinds as a FLOAT and gives 0 for text, identifiers or no value. A ULONG held
// as -1 is first turned back into 4294967295, which a FLOAT rounds to 4294967296.
FLOAT CEditControl::GetCurrentValueNumber() const {
  if (ec_pevValue == nullptr) return 0.0f;
  if (ec_pevValue->ev_eKind == EVK_FLOAT) return ec_pevValue->ev_fValue;
  if (ec_pevValue->ev_eKind != EVK_INTEGER) return 0.0f;
  if (ec_strMemberType.EqualsNoCase("ULONG")) return FLOAT(ULONG(ec_pevValue->ev_iValue));
  return FLOAT(ec_pevValue->ev_iValue);
}
// Gives the floating field as it stands and does not convert an integer value;
// GetCurrentValueNumber does that.
FLOAT CEditControl::GetValueFloat() const { return ec_pevValue != nullptr ? ec_pevValue->ev_fValue : 0.0f; }

// The flag stops InsertText and DeleteRange and changes the background. SetText, the SetValue
// methods and ApplyText do not look at it.
void CEditControl::SetReadOnly(BOOL bReadOnly) {
  ec_bReadOnly = bReadOnly;
  Invalidate();
}

void CEditControl::SetWordWrap(BOOL bWordWrap) {
  ec_bWordWrap = bWordWrap;
  // Wrapped text does not scroll sideways, and ScrollCursorIntoView leaves x alone while wrapping
  // is on, so an old horizontal offset would stay if it were not cleared here.
  if (bWordWrap) guiSetPhysicalOffset(this, {0, guiGetPhysicalOffset(this).y});
  guiQueueResize(this);
  Invalidate();
  ScrollCursorIntoView();
}

// Marks the whole text and leaves the cursor where it is, so no scrolling takes place.
void CEditControl::SelectAll() {
  ec_iSelStart = 0;
  ec_iSelEnd = TextLength();
  Invalidate();
}

// A selection is replaced, and then iPosition is ignored in favour of the selection's start. FALSE
// means read only, with nothing changed. The cursor is not moved past the inserted text: callers
// do that.
BOOL CEditControl::InsertText(INDEX iPosition, const CString &strText) {
  if (ec_bReadOnly) return FALSE;
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart, ctSelected = ec_iSelEnd - ec_iSelStart;
    ec_wstrText.Delete(iStart, ctSelected);
    // Keeps the cursor on the same character after the deletion. With 2 to 5 selected, a cursor at
    // 7 goes to 4, one at 5 goes to 2, and one at 3, inside the deleted part, goes to the start at
    // 2.
    if (ec_iCursor > iStart) ec_iCursor = ec_iCursor >= iStart + ctSelected ? ec_iCursor - ctSelected : iStart;
    iPosition = iStart;
    ClearSelection();
  }
  iPosition = std::clamp(iPosition, INDEX(0), TextLength());
  const CWideString wstr(strText);
  ec_wstrText.Insert(iPosition, wstr.ConstData());
  TextChanged();
  return TRUE;
}

// Returns FALSE only when the box is read only. The cursor and the selection are left as they
// were, so the caller must set both afterwards or they may point past the end.
BOOL CEditControl::DeleteRange(INDEX iFirst, INDEX ctCount) {
  if (ec_bReadOnly) return FALSE;
  // Only characters of the text go: a range reaching past its end is cut at the end.
  const INDEX ctText = TextLength();
  iFirst = std::clamp(iFirst, INDEX(0), ctText);
  // With five characters, a request for 10 from index 3 is cut to 2.
  ctCount = std::clamp(ctCount, INDEX(0), ctText - iFirst);
  ec_wstrText.Delete(iFirst, ctCount);
  TextChanged();
  return TRUE;
}

// Parses the text by the kind of the current value and stores the result. FALSE means that there
// is no value or the text was refused; in both cases record and data stay unchanged. bForce stores
// even when the value is the same.
BOOL CEditControl::ApplyText(BOOL bForce) {
  if (ec_pevValue == nullptr) return FALSE;
  // Sent before the text is read, so a listener can still change it, and it goes out even if the
  // text is then refused.
  guiSendEvent(this, IDENT("Execute event"));
  CString strText = GetText();
  if (ec_ulControlFlags & TCF_TRIM_SPACES) strText.TrimSpaces();
  // Parsing works on a copy, so a refusal part way leaves the control's record as it was.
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
    // Scanned as 64 bits so that a number too large for the member is seen and refused instead of
    // wrapping: 300 typed for a UBYTE exceeds 255. A value without a known member type gets the
    // signed 32-bit range.
    SQUAD sq = 0;
    const IntegerRange *pir = FindIntegerType(ec_strMemberType);
    const SQUAD sqMin = pir != nullptr ? pir->ir_sqMin : -2147483648LL;
    const SQUAD sqMax = pir != nullptr ? pir->ir_sqMax : 2147483647LL;
    if (strScanF(strText, "%1", &sq) < 0 || sq < sqMin || sq > sqMax) {
      // The mark stays until the text changes or a later apply succeeds, and OnPaint shows it as
      // the refused background.
      ec_bTextRefused = TRUE;
      Invalidate();
      return FALSE;
    }
    // Keeps the low 32 bits, the same form ReadMember produces: 4294967295 typed for a ULONG
    // becomes -1 and so compares equal to the stored value.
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
    // The record is set first because StoreToData writes from it. UpdateFromData then reads the
    // first object back, so a member that ended up with another value is shown as it is; if it
    // matches, the typed form stays, as with 007 for 7.
    ReplaceValue(ev);
    StoreToData();
    UpdateFromData();
  }
  return TRUE;
}

// Mode 1 gives the fixed step, mode 0 one that grows with the size of the value, and other modes
// give 0. In mode 0 a value of 5 steps by 0.01, 50 by 0.1 and 500 by 1. The sign does not matter.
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

// Does nothing for text, identifiers or a missing value. The result is clamped to the control's
// limits before it is shown and stored.
void CEditControl::ChangeValue(FLOAT fAmount) {
  if (ec_pevValue == nullptr) return;
  if (ec_pevValue->ev_eKind == EVK_FLOAT) {
    const FLOAT fValue = ec_pevValue->ev_fValue;
    // A value of 5 with an amount of 3 becomes 5.03, since the step at 5 is 0.01.
    FLOAT fNew = GetValueStep(fValue) * fAmount + fValue;
    fNew = std::clamp(fNew, ec_fMinValue, ec_fMaxValue);
    SetValueFloat(fNew);
    // Forced, because SetValueFloat has already put the new value in the record: ApplyText would
    // see no difference and skip storing it.
    ApplyText(TRUE);
  } else if (ec_pevValue->ev_eKind == EVK_INTEGER) {
    // An integer moves by half the whole amount, cut toward zero: an amount of 5 adds 2, and an
    // amount of 1 adds nothing.
    FLOAT fNew = FLOAT(ec_pevValue->ev_iValue + INDEX(fAmount) / 2);
    fNew = std::clamp(fNew, ec_fMinValue, ec_fMaxValue);
    SetValueInteger(INDEX(fNew));
    ApplyText(TRUE);
  }
}

// ---- Data ---------------------------------------------------------------------------------------------------

void CEditControl::LoadFromData() {
  // The first object on the path supplies the value for the box, however many objects are edited.
  // An invalid member leaves text and record alone.
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid()) return;
  // Looking for the holder first keeps repeated loads, such as the one after a cancelled input,
  // from adding a second button.
  if ((bc_pdpDataPath->GetFlags(0) & SMF_BROWSE) &&
      IHolderDecorator::Find(guiGetNodeInterface(this), IDENT(BROWSE_HOLDER), 0) ==
          nullptr) {
    AttachBrowseButton();
  }
  EditValue ev;
  if (!ReadMember(mp, ev)) {
    // An unsupported type leaves the old text and record in place, and the emptied name makes
    // later formatting and range checks fall back to signed 32 bits.
    ec_strMemberType = "";
    return;
  }
  // Must come before the setters: SetValueInteger formats through GetCurrentValueText, which needs
  // the member type to print a ULONG as unsigned.
  ec_strMemberType = mp.mp_pdtDataType->GetNameText();
  switch (ev.ev_eKind) {
  case EVK_TEXT: SetValueText(ev.ev_strText); break;
  case EVK_FLOAT: SetValueFloat(ev.ev_fValue); break;
  case EVK_INTEGER: SetValueInteger(ev.ev_iValue); break;
  case EVK_IDENT: SetValueIdent(ev.ev_idValue); break;
  }
}

void CEditControl::StoreToData() {
  if (ec_pevValue == nullptr) return;
  // Every edited object takes the value.
  const INDEX ctObjects = bc_pdpDataPath->GetObjectCount();
  for (INDEX iObject = 0; iObject < ctObjects; iObject++) {
    const CMetaPointer mp = bc_pdpDataPath->Resolve(iObject);
    EditValue evKind;
    if (!mp.IsValid() || !KindOfType(mp.mp_pdtDataType->GetNameText(), evKind.ev_eKind)) continue;
    // Objects on one path may have members of different types. One of another kind is skipped,
    // because WriteMember would cast its memory to the wrong type.
    if (evKind.ev_eKind != ec_pevValue->ev_eKind) continue;
    // The change calls bracket the write for each object separately, so both must stay inside the
    // loop and refer to the same index.
    CDataPath::PreChange(*bc_pdpDataPath, iObject);
    WriteMember(mp, *ec_pevValue);
    CDataPath::PostChange(*bc_pdpDataPath, iObject);
  }
}

// Takes over a member that was changed elsewhere and returns TRUE only if the box was given a new
// value. The member is compared with the record and not with the text, so unfinished typing
// survives as long as the member stays the same.
BOOL CEditControl::UpdateFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  EditValue ev;
  if (!ReadMember(mp, ev)) return FALSE;
  if (ec_pevValue != nullptr && SameValue(ev, *ec_pevValue)) return FALSE;
  ec_strMemberType = mp.mp_pdtDataType->GetNameText();
  switch (ev.ev_eKind) {
  case EVK_TEXT: SetValueText(ev.ev_strText); break;
  case EVK_FLOAT: SetValueFloat(ev.ev_fValue); break;
  case EVK_INTEGER: SetValueInteger(ev.ev_iValue); break;
  case EVK_IDENT: SetValueIdent(ev.ev_idValue); break;
  }
  Invalidate();
  return TRUE;
}

// ---- Geometry -----------------------------------------------------------------------------------------------

void CEditControl::LayoutLines(SLONG slClientWidth, CStaticStackArray<EditLine> &ael) const {
  // Divides the text into lines. el_iLast is the last cursor index on a line, and the next line
  // starts one after it, so together the lines cover each index once. At least one line comes out,
  // even for an empty text, and a text ending in a break gets an empty last line.
  ael.Clear();
  const INDEX ctText = TextLength();
  const SLONG slLimit = slClientWidth - ec_pixMarginX;
  const BOOL bWrap = ec_bWordWrap && !ec_bSingleLine;
  INDEX iFirst = 0;
  for (;;) {
    EditLine el;
    el.el_iFirst = iFirst;
    el.el_iLast = ctText;
    SLONG x = ec_pixMarginX;
    // iBreak is the index just after the latest run of spaces, and iNext is the start of the
    // following line; -1 means none found.
    INDEX iBreak = -1;
    INDEX iNext = -1;
    for (INDEX i = iFirst; i <= ctText; i++) {
      if (i == ctText) break;
      const WCHAR wch = ec_wstrText.GetChar(i);
      const WCHAR wchNext = ec_wstrText.GetChar(i + 1); // 0 past the end
      // CR LF and LF CR count as one break, while two equal break characters make an empty line
      // between them.
      if ((wch == 13 && wchNext == 10) || (wch == 10 && wchNext == 13)) {
        el.el_iLast = i + 1;
        iNext = i + 2;
        break;
      }
      if (wch == 13 || wch == 10) {
        el.el_iLast = i;
        iNext = i + 1;
        break;
      }
      x += Advance(wch);
      // The first character of a line is kept even if it is too wide. Without that test a very
      // narrow box would produce empty lines without end.
      if (bWrap && x > slLimit && i != iFirst) {
        if (iBreak > iFirst) {
          el.el_iLast = iBreak - 1;
          iNext = iBreak;
        } else {
          el.el_iLast = i - 1;
          iNext = i;
        }
        break;
      }
      // Only the end of a run of spaces is a break point, so the run stays on the line it follows.
      if (wch == ' ' && wchNext != ' ') iBreak = i + 1;
    }
    ael.Push(el);
    // A single-line box stops after its first line. Text behind a line break stays in ec_wstrText
    // but gets no line.
    if (iNext < 0 || ec_bSingleLine) return;
    iFirst = iNext;
  }
}

// The furthest index the cursor commands may reach in a single-line box. Reading the first entry
// is fine for an empty text, as LayoutLines pushes a line before it can return.
INDEX CEditControl::FirstLineEnd() const {
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  return ael[0].el_iLast;
}

// Size of the text including margins, at the given client width; without a font it is zero.
Vector2l CEditControl::CalculateLogicalSize(const Box2l &boxClient) {
  CFontInstance *pfi = Font();
  if (pfi == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  CStaticStackArray<EditLine> ael;
  LayoutLines(boxClient.GetWidth(), ael);
  SLONG slWidest = 0;
  for (INDEX iLine = 0; iLine < ael.Count(); iLine++) {
    FLOAT fX = FLOAT(ec_pixMarginX);
    for (INDEX i = ael[iLine].el_iFirst; i < ael[iLine].el_iLast; i++) {
      // The sum is cut to whole pixels after each character. From a margin of 2, widths of 7 with
      // a spacing of 0.1 give 9.7, kept as 9, then 16.7, kept as 16.
      fX = FLOAT(SLONG(fX + (1.0f + pfi->fi_fCharFixSpacing) * FLOAT(Advance(ec_wstrText.GetChar(i)))));
    }
    slWidest = std::max(slWidest, SLONG(fX));
  }
  const SLONG h = pfi->fi_pfFont.Get() != nullptr ? pfi->fi_pfFont->fnt_pixScrCellHeight : 0;
  // The left margin is already in slWidest as the starting x, so the one added here is the right
  // margin.
  return {ec_pixMarginX + slWidest, ec_pixMarginY + h * ael.Count()};
}

// Turns a point into a cursor index. The point is measured from the text's origin, so the margins
// must be taken off first, as MoveCursorToPoint does. Without a font the cursor index comes back
// unchanged.
INDEX CEditControl::HitTest(const Vector2l &vPoint) const {
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) return ec_iCursor;
  // At least 1, since the height divides the y coordinate below.
  const SLONG h = std::max(SLONG(1), SLONG(pfi->fi_pfFont->fnt_pixScrCellHeight));
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  // Points above the text fall on the first line and points below it on the last.
  const INDEX iLine = std::min(INDEX(ael.Count() - 1), INDEX(std::max(vPoint.y, SLONG(0)) / h));
  const EditLine &el = ael[iLine];
  SLONG x = 0;
  for (INDEX i = el.el_iFirst; i < el.el_iLast; i++) {
    const SLONG slAdvance = Advance(ec_wstrText.GetChar(i));
    x = SLONG(FLOAT(x) + (1.0f + pfi->fi_fCharFixSpacing) * FLOAT(slAdvance));
    // The middle of a character decides. With 10-pixel characters and no extra spacing, x = 4
    // gives index 0 and x = 7 gives index 1.
    if (vPoint.x <= x - slAdvance / 2) return i;
  }
  return el.el_iLast;
}

// The reverse of HitTest: the top left corner of the cursor at an index, margins included and
// scrolling not taken off. In "ab\ncd" index 4 lies on the second line, one character in.
Vector2l CEditControl::GetCursorPosition(INDEX iIndex) const {
  CFontInstance *pfi = Font();
  const SLONG h = (pfi != nullptr && pfi->fi_pfFont.Get() != nullptr) ? pfi->fi_pfFont->fnt_pixScrCellHeight : 0;
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(const_cast<CEditControl *>(this)).GetWidth(), ael);
  // An index that no line contains, for example one past the end, is placed on the last line.
  INDEX iLine = ael.Count() - 1;
  for (INDEX i = 0; i < ael.Count(); i++) {
    if (ael[i].el_iFirst <= iIndex && iIndex <= ael[i].el_iLast) {
      iLine = i;
      break;
    }
  }
  SLONG x = ec_pixMarginX;
  for (INDEX i = ael[iLine].el_iFirst; i < iIndex && i < TextLength(); i++) x += Advance(ec_wstrText.GetChar(i));
  return {x, SLONG(iLine) * h + ec_pixMarginY};
}

// Changes the offset only if the cursor's top left point is outside the client area, inset by one
// pixel. It must run after the cursor and the text have their new state, since it measures both.
void CEditControl::ScrollCursorIntoView() {
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const SLONG h = pfi->fi_pfFont->fnt_pixScrCellHeight;
  const Box2l boxClient = guiGetClientBox(this);
  const SLONG slWc = boxClient.GetWidth(), slHc = boxClient.GetHeight();
  Vector2l vOffset = guiGetPhysicalOffset(this);
  const Vector2l vCursor = GetCursorPosition(ec_iCursor);
  const BOOL bVisible = vOffset.x + 1 <= vCursor.x && vCursor.x <= vOffset.x + slWc - 1 &&
                        vOffset.y + 1 <= vCursor.y && vCursor.y <= vOffset.y + slHc - 1;
  if (bVisible) return;
  if (!ec_bWordWrap) {
    const SLONG slFix = pfi->fi_pfFont->fnt_pixScrCellFixWidth;
    // Goes one cell further than needed, so the cursor does not stick to the edge. With a width of
    // 100, a cell of 8 and the cursor at 150, the offset becomes 58 and the cursor shows at 92.
    if (vCursor.x > vOffset.x + slWc - 1) vOffset.x = std::max(SLONG(0), vCursor.x + slFix - slWc);
    if (vCursor.x <= vOffset.x + 1) vOffset.x = std::max(SLONG(0), vCursor.x - slFix);
  }
  // Brings the whole line into view. With a client height of 50, lines of 16 and the cursor at y =
  // 60, the offset becomes 26 and the line fills 34 to 50.
  if (vCursor.y > vOffset.y + slHc - 1) vOffset.y = std::max(SLONG(0), vCursor.y + h - slHc);
  if (vCursor.y <= vOffset.y + 1) vOffset.y = std::max(SLONG(0), vCursor.y - h);
  guiSetPhysicalOffset(this, vOffset);
}

// Clears the selection as the cursor commands do; dragging keeps it by wrapping this call in
// ExtendSelection. A single-line box ignores the height of the point.
void CEditControl::MoveCursorToPoint(const Vector2l &vPoint) {
  Vector2l v{vPoint.x - ec_pixMarginX, vPoint.y - ec_pixMarginY};
  if (ec_bSingleLine) v.y = 0;
  ec_iCursor = HitTest(v);
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  ClearSelection();
  Invalidate();
}

// ---- Painting -----------------------------------------------------------------------------------------------

BOOL CEditControl::OnPaint(CDrawPort *pdp) {
  // The refused colour takes precedence over the read-only fill. An empty colour identifier means
  // no fill, which is how the styles without a background work.
  if (ec_bTextRefused) {
    gfuBeginDrawPort(pdp, TRUE);
    gfuFillDrawPort(COL_REFUSED_BACK);
    gfuPopDrawPort();
  } else {
    const IDENT idBack = ec_bReadOnly ? ec_idDisabledFillColor : ec_idBackColor;
    if (!idBack.IsEmpty()) guiFillRect(pdp, idBack, nullptr);
  }
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  gfuBeginDrawPort(pdp, TRUE);
  gfuSetFont(pfi);
  const SLONG h = std::max(SLONG(1), SLONG(pfi->fi_pfFont->fnt_pixScrCellHeight));
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  CStaticStackArray<EditLine> ael;
  LayoutLines(boxClient.GetWidth(), ael);
  const INDEX iFirstLine = vOffset.y / h;
  // One past the last line to draw; the added 1 covers a line cut off at the bottom. Lines of 16
  // in a height of 50 give 3 + 1, so the fourth is drawn in part.
  const INDEX iEndLine = std::min(INDEX(ael.Count()), INDEX((boxClient.GetHeight() + vOffset.y) / h + 1));
  const BOOL bFocused = HasFocus();
  // A selection remains stored when focus is lost, but it is shown only in the focused box.
  const BOOL bSelection = bFocused && HasSelection();
  const SLONG slRight = std::max(pdp->GetWidth(), boxClient.GetWidth() + vOffset.x);

  // All the bars are drawn before the text, as they would otherwise cover the glyphs.
  if (bSelection) {
    for (INDEX iLine = 0; iLine < ael.Count(); iLine++) {
      const EditLine &el = ael[iLine];
      if (el.el_iLast < ec_iSelStart || el.el_iFirst > ec_iSelEnd) continue;
      const SLONG y = SLONG(iLine) * h + ec_pixMarginY;
      // A bar starts at the selection's start if that lies on this line and otherwise at the
      // margin; it ends at the selection's end or runs to the right edge. For 1 to 4 in "ab\ncd"
      // the first line is marked from after the a to the edge, the second from the margin to after
      // the c.
      const SLONG x0 = el.el_iFirst <= ec_iSelStart ? GetCursorPosition(ec_iSelStart).x : ec_pixMarginX;
      const SLONG x1 = ec_iSelEnd <= el.el_iLast ? GetCursorPosition(ec_iSelEnd).x : slRight;
      gfuFillRectangle(Box3f::FromCorners({FLOAT(x0), FLOAT(y), 0.0f}, {FLOAT(x1), FLOAT(y + h), 0.0f}), COL_SELECTION,
                       COL_SELECTION, COL_SELECTION, COL_SELECTION);
    }
  }

  const COLOR colText = guiGetColor(ec_idTextColor);
  const BOOL bEnabled = IsEnabled();
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  for (INDEX iLine = iFirstLine; iLine < iEndLine; iLine++) {
    const EditLine &el = ael[iLine];
    SLONG x = ec_pixMarginX;
    const SLONG y = SLONG(iLine) * h + ec_pixMarginY;
    // The index el_iLast is included, because on a wrapped line it is a character of that line; on
    // the last line it equals the text length and the second test stops it.
    for (INDEX i = el.el_iFirst; i <= el.el_iLast && i < TextLength(); i++) {
      const WCHAR wch = ec_wstrText.GetChar(i);
      // Line breaks end a line; they have no glyph of their own.
      if (wch != 10 && wch != 13) {
        COLOR col = colText;
        if (bSelection && i >= ec_iSelStart && i < ec_iSelEnd) col = COL_SELECTED_TEXT;
        // Tested last, so the disabled colour wins over the selection colour.
        if (!bEnabled) col = COL_DISABLED_TEXT;
        const CString strChar{CWideString(wch)};
        gfuPutText(strChar, Vector3f{FLOAT(x), FLOAT(y), 0.0f}, col);
      }
      x += Advance(wch);
    }
  }
  gfuSetBlendType(GFU_BT_OPAQUE);

  // OnTimer toggles ec_bCursorOn for blinking, and editing steps set it so that the cursor shows
  // at once after a move.
  if (bFocused && ec_bCursorOn && !ec_bValueDragging) {
    const Vector2l vCursor = GetCursorPosition(ec_iCursor);
    gfuClearRectangle(vCursor.x, vCursor.y, 2, h, COL_CURSOR);
  }
  gfuPopDrawPort();
  return TRUE;
}

// ---- Input --------------------------------------------------------------------------------------------------

BOOL CEditControl::OnKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (ket == KET_DIRECT_KEY_PRESS) {
    // Combinations with Ctrl or Alt are not typed text, so they are reported as not handled.
    if (guiGetModifierState() & (KEY_MOD_CTRL | KEY_MOD_ALT)) return FALSE;
    CStaticStackArray<UBYTE> aubText;
    if (!sysGetTypedCharacters(aubText) || aubText.Count() == 0) return FALSE;
    // The typed bytes carry no terminator, which the string conversion on the next line needs.
    aubText.Push(0);
    const CWideString wstrTyped{CString(reinterpret_cast<const char *>(&aubText[0]))};
    BOOL bPrintable = FALSE;
    for (INDEX i = 0; i < wstrTyped.Length(); i++) {
      // A character beyond the BMP comes as a pair of surrogates and goes in as one.
      CWideString wstrChar(wstrTyped.GetChar(i));
      const BOOL bPair = IsHighSurrogate(wstrTyped.GetChar(i)) && i + 1 < wstrTyped.Length() &&
                         IsLowSurrogate(wstrTyped.GetChar(i + 1));
      if (bPair) wstrChar += CWideString(wstrTyped.GetChar(i + 1));
      if (!IsTypedTextChar(wstrTyped.GetChar(i), bPair)) continue;
      if (bPair) i++;
      bPrintable = TRUE;
      // A replaced selection takes the character at its start.
      const INDEX iAt = HasSelection() ? ec_iSelStart : ec_iCursor;
      if (InsertText(ec_iCursor, CString(wstrChar))) {
        // The length is 2 for a surrogate pair, so the cursor lands behind both halves.
        ec_iCursor = iAt + wstrChar.Length();
        ScrollCursorIntoView();
        ec_bCursorOn = TRUE;
        ClearSelection();
      }
    }
    // Keys that typed nothing but control characters are left unhandled. In a read-only box a
    // printable key still counts as handled, though InsertText refused it.
    if (!bPrintable) return FALSE;
    BOOL bKnown = FALSE;
    // Remembers the key so that its release is reported as handled too. A key that repeats while
    // held is entered once.
    for (INDEX i = 0; i < ec_aiConsumedKeys.Count(); i++) bKnown |= ec_aiConsumedKeys[i] == iKey;
    if (!bKnown) ec_aiConsumedKeys.Push(iKey);
    return TRUE;
  }
  if (ket == KET_DIRECT_KEY_RELEASE) {
    for (INDEX i = 0; i < ec_aiConsumedKeys.Count(); i++) {
      if (ec_aiConsumedKeys[i] != iKey) continue;
      // The last entry fills the gap before the array is shortened; the order of the keys has no
      // meaning.
      ec_aiConsumedKeys[i] = ec_aiConsumedKeys[ec_aiConsumedKeys.Count() - 1];
      ec_aiConsumedKeys.Delete(ec_aiConsumedKeys.Count() - 1);
      return TRUE;
    }
    return FALSE;
  }
  (void)iRepeat;
  return FALSE;
}

BOOL CEditControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
    // A drag needs the mouse captured; if that fails, the base class gets the press and no drag
    // state is set.
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    ec_ulMouseState |= MOUSE_DRAG;
    if (guiGetModifierState() & KEY_MOD_SHIFT) ExtendSelection([&] { MoveCursorToPoint(vPoint); });
    else MoveCursorToPoint(vPoint);
    return TRUE;
  case MET_LMOUSE_DOWN2X:
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseControl::OnMouse(met, vPoint);
    // Selects a word by stepping to its start and then extending to its end.
    CursorWord(-1);
    ExtendSelection([&] { CursorWord(+1); });
    ec_ulMouseState |= MOUSE_WORD_DRAG;
    return TRUE;
  case MET_LMOUSE_UP:
    if (ec_ulMouseState & MOUSE_DRAG) {
      guiReleaseMouseCapture();
      ec_ulMouseState &= ~MOUSE_DRAG;
    } else if (ec_ulMouseState & MOUSE_WORD_DRAG) {
      guiReleaseMouseCapture();
      ec_ulMouseState &= ~MOUSE_WORD_DRAG;
    } else {
      return CBaseControl::OnMouse(met, vPoint);
    }
    return TRUE;
  case MET_MOUSE_MOVE:
    // Both the drag bit and the held button are required, so a move after the button has gone up
    // does not change the selection.
    if ((ec_ulMouseState & (MOUSE_DRAG | MOUSE_WORD_DRAG)) && (guiGetModifierState() & MOD_LEFT_BUTTON)) {
      ExtendSelection([&] { MoveCursorToPoint(vPoint); });
      return TRUE;
    }
    return CBaseControl::OnMouse(met, vPoint);
  default: return CBaseControl::OnMouse(met, vPoint);
  }
}

BOOL CEditControl::OnActivate() {
  // The whole content is selected on entry, so the first typed character replaces it.
  if (ec_bSingleLine) SelectAll();
  ec_bCursorOn = TRUE;
  guiStartNodeTimer(this, 0.25f, IDENT(CURSOR_TIMER));
  Invalidate();
  return TRUE;
}

BOOL CEditControl::OnDeactivate() {
  // Leaving the box applies the text, storing it only if the value changed. Refused text stays in
  // the box with its mark.
  ApplyText(FALSE);
  guiStopNodeTimer(this, IDENT(CURSOR_TIMER));
  // A control being deleted must not ask for another repaint.
  if (!(bc_ulControlFlags & BCF_DELETED)) Invalidate();
  // Keys still held when focus leaves are forgotten, so a later release is not claimed for them.
  ec_aiConsumedKeys.Clear();
  return TRUE;
}

BOOL CEditControl::OnTimer(IDENT idTimer) {
  if (idTimer != IDENT(CURSOR_TIMER)) return FALSE;
  ec_bCursorOn = !ec_bCursorOn;
  Invalidate();
  return TRUE;
}

// ---- Editing steps ------------------------------------------------------------------------------------------

template <class F> void CEditControl::ExtendSelection(F fMove) {
  // Runs a cursor move, which clears the selection, and then rebuilds the selection from the
  // indices saved here. They must be read before fMove.
  const INDEX s = ec_iSelStart, e = ec_iSelEnd, c = ec_iCursor;
  fMove();
  const INDEX c2 = ec_iCursor;
  ec_iSelStart = s;
  ec_iSelEnd = e;
  // The end at which the cursor stood moves and the other stays. From 2 to 5 with the cursor at 5,
  // a step right gives 2 to 6; with the cursor at 2, a step left gives 1 to 5. A cursor at neither
  // end starts a new selection from its old position.
  if (c != s) {
    ec_iSelEnd = c2;
    if (c != e) ec_iSelStart = c;
  } else {
    ec_iSelStart = c2;
  }
  // Moving across the fixed end reverses the order: with 2 to 5 and the cursor going from 5 to 0,
  // the pair 2, 0 becomes 0 to 2.
  if (ec_iSelStart > ec_iSelEnd) std::swap(ec_iSelStart, ec_iSelEnd);
  Invalidate();
}

void CEditControl::CursorLeft() {
  ClearSelection();
  if (ec_iCursor > 0) ec_iCursor--;
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorRight() {
  ClearSelection();
  // In a single-line box the cursor stops at the first line's end, since text behind a break is
  // not shown.
  if (ec_iCursor < TextLength() && !(ec_bSingleLine && ec_iCursor >= FirstLineEnd())) ec_iCursor++;
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

// Moves to a word's edge, with d as +1 or -1. In "one two" steps right from 0 stop at 3 and 7, and
// steps left from 7 stop at 4 and 0.
void CEditControl::CursorWord(INDEX d) {
  const INDEX L = ec_bSingleLine ? FirstLineEnd() : TextLength();
  INDEX p = ec_iCursor;
  if (ec_iCursor + d >= 0 && ec_iCursor + d <= L) p = ec_iCursor + d;
  BOOL bDone = FALSE;
  if (p > 0) {
    // First passes over separators. The character looked at is the one the cursor has just
    // crossed, which lies before p when moving right and at p when moving left.
    while (p < L) {
      const WCHAR wch = ec_wstrText.GetChar(d > 0 ? p - 1 : p);
      if (IsWordChar(wch)) break;
      p += d;
      if (p < 1) {
        bDone = TRUE;
        break;
      }
    }
    // Then runs to the far edge of the word, now looking at the character still ahead.
    while (!bDone && p > 0 && p < L) {
      const WCHAR wch = ec_wstrText.GetChar(d > 0 ? p : p - 1);
      if (!IsWordChar(wch)) break;
      p += d;
    }
  }
  ec_iCursor = std::max(INDEX(0), p);
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorVertical(INDEX iDirection) {
  if (ec_bSingleLine) return;
  CFontInstance *pfi = Font();
  if (pfi == nullptr || pfi->fi_pfFont.Get() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const SLONG h = pfi->fi_pfFont->fnt_pixScrCellHeight;
  const Vector2l v = GetCursorPosition(ec_iCursor);
  // Aims at the middle of the neighbouring line, so rounding cannot pick the wrong one. With lines
  // of 16 and the cursor on the second, down gives 40 below the margin, which is the third line.
  const SLONG y = v.y + h / 2 + (iDirection < 0 ? -h : h);
  SLONG x = SLONG(FLOAT(v.x) + FLOAT(Advance(ec_wstrText.GetChar(ec_iCursor))) * pfi->fi_fCharFixSpacing * 0.5f);
  // While the cursor is where the last vertical move left it, the remembered column is used again.
  // Going down from column 8 across a line of two characters thus returns to column 8 on the next
  // long line.
  if (ec_iStickyCursor == ec_iCursor) x = ec_pixStickyX;
  else ec_pixStickyX = x;
  // Above the first line there is no line: the cursor stays on it.
  MoveCursorToPoint({x, std::max(y, ec_pixMarginY)});
  // Stored after the move, because it must hold the index the move arrived at.
  ec_iStickyCursor = ec_iCursor;
}

void CEditControl::CursorLineEdge(BOOL bEnd) {
  CStaticStackArray<EditLine> ael;
  LayoutLines(guiGetClientBox(this).GetWidth(), ael);
  for (INDEX i = 0; i < ael.Count(); i++) {
    // The lines do not overlap, so the first match is the cursor's line and the search can end.
    if (ael[i].el_iFirst <= ec_iCursor && ec_iCursor <= ael[i].el_iLast) {
      ec_iCursor = bEnd ? ael[i].el_iLast : ael[i].el_iFirst;
      break;
    }
  }
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::CursorFileEdge(BOOL bEnd) {
  ec_iCursor = !bEnd ? 0 : (ec_bSingleLine ? FirstLineEnd() : TextLength());
  ClearSelection();
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::DeleteLeft() {
  if (ec_iCursor <= 0) return;
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart;
    // A read-only box refuses here, before the cursor or the selection has been touched.
    if (!DeleteRange(iStart, ec_iSelEnd - iStart)) return;
    ec_iCursor = iStart;
  } else {
    if (!DeleteRange(ec_iCursor - 1, 1)) return;
    ec_iCursor--;
  }
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

void CEditControl::DeleteRight() {
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart;
    if (!DeleteRange(iStart, ec_iSelEnd - iStart)) return;
    ec_iCursor = iStart;
  } else {
    // At the end there is nothing to the right to delete.
    if (ec_iCursor >= TextLength()) return;
    if (!DeleteRange(ec_iCursor, 1)) return;
  }
  ClearSelection();
  Invalidate();
}

// Shared by cut and copy; cut goes on to delete what was copied.
void CEditControl::CutOrCopy(BOOL bCut) {
  // Without a selection the clipboard gets an empty string and the text stays as it is.
  const BOOL bSelection = HasSelection();
  const INDEX iStart = bSelection ? ec_iSelStart : 0;
  const INDEX ctChars = bSelection ? std::min(ec_iSelEnd, TextLength()) - iStart : 0;
  CString *pstr = memNew<CString>(CString(ec_wstrText.Mid(iStart, ctChars)));
  // The null pointer object serves only to look up the type description of CString. The new string
  // is handed over and not freed here.
  objSetClipboardObject(CMetaPointer("CString", nullptr).mp_pdtDataType, pstr);
  if (!bCut || !bSelection) return;
  if (!DeleteRange(iStart, ctChars)) return;
  ec_iCursor = iStart;
  ClearSelection();
  Invalidate();
}

// Pastes nothing unless the clipboard holds a CString; the type name must match exactly, letter
// case included.
void CEditControl::Paste() {
  const CMetaPointer mp = objGetClipboardObject();
  if (!mp.IsValid() || std::strcmp(mp.mp_pdtDataType->GetNameText(), "CString") != 0) return;
  const CString strText = *static_cast<const CString *>(mp.mp_pObject);
  const INDEX iAt = HasSelection() ? ec_iSelStart : ec_iCursor;
  if (!InsertText(ec_iCursor, strText)) return;
  // Cursor indices count 16-bit units, so the length is taken from the wide form of the string.
  ec_iCursor = iAt + CWideString(strText).Length();
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

void CEditControl::NewLine() {
  // A single-line box has no second line to open, so the command applies the text instead.
  if (ec_bSingleLine) {
    ApplyText(TRUE);
    return;
  }
  if (!InsertText(ec_iCursor, "\n")) return;
  ec_iCursor++;
  ClearSelection();
  ScrollCursorIntoView();
  Invalidate();
}

// ---- Label, font, browse button -----------------------------------------------------------------------------

namespace {

IGuiNode *InterfaceOf(CGuiNode *pgn) { return guiGetNodeInterface(pgn); }

// Finds the label through the holder decorator. ppihd may be null; otherwise it receives the
// holder even when the label inside it is missing.
CGuiNode *LabelOf(CGuiNode *pgn, IHolderDecorator **ppihd) {
  IHolderDecorator *pihd = IHolderDecorator::Find(InterfaceOf(pgn), IDENT(LABEL_HOLDER), 0);
  if (ppihd != nullptr) *ppihd = pihd;
  if (pihd == nullptr) return nullptr;
  return guiFindNodeByIdentifier(pihd->GetNode(), IDENT(LABEL_CONTROL), FALSE, TRUE);
}

} // namespace

// Sets the label beside the box and not the edited text, so it needs one of the labelled styles.
void CEditControl::SetCaption(const CString &strCaption) {
  CGuiNode *pgnLabel = LabelOf(this, nullptr);
  if (!guiIsOfClass(pgnLabel, CBaseControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  static_cast<CBaseControl *>(pgnLabel)->SetCaption(strCaption);
  // A negative width stands for fitting the label to its caption, so a new caption must be
  // measured again.
  if (ec_pixLabelWidth < 0) SetLabelWidth(-1);
}

// Without a label the edited text serves as the caption.
CString CEditControl::GetCaption() {
  CGuiNode *pgnLabel = LabelOf(this, nullptr);
  if (guiIsOfClass(pgnLabel, CBaseControl::mdGetStaticType())) return static_cast<CBaseControl *>(pgnLabel)->GetCaption();
  return GetText();
}

void CEditControl::SetFont(IDENT idKind, IDENT idFont) {
  // Other font kinds are ignored. Line breaks and size depend on the font, hence the new layout
  // below.
  if (idKind != IDENT("DefaultFont")) return;
  ec_idFont = idFont;
  guiQueueResize(this);
  Invalidate();
}

void CEditControl::SetLabelWidth(INDEX pixWidth) {
  IHolderDecorator *pihd = nullptr;
  CGuiNode *pgnLabel = LabelOf(this, &pihd);
  if (pihd == nullptr || pgnLabel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The requested width is kept unresolved, so that a negative one still tells SetCaption to fit
  // later captions.
  ec_pixLabelWidth = pixWidth;
  SLONG slWidth = pixWidth;
  if (pixWidth < 0) slWidth = std::max(SLONG(0), guiGetPreferredSize(pgnLabel).x);
  IHolderDecorator::SetSize(pihd, slWidth);
  guiQueueResize(this);
}

namespace {

// The common file browser is not part of this toolkit yet: the button says so instead of browsing.
INDEX OnBrowse(void *pContext, CGuiObject *) {
  CEditControl *pec = EditControlOf(pContext);
  if (pec == nullptr) return 0;
  conWarning("Edit control: no file browser is available to browse for \"%1\".\n", pec->GetValueText());
  return 1;
}

} // namespace

void CEditControl::AttachBrowseButton() {
  IHolderDecorator *pihd = IHolderDecorator::Attach(InterfaceOf(this), GNS_RIGHT, 20, IDENT(BROWSE_HOLDER));
  if (pihd == nullptr) return;
  IBorderDecorator *pibd = IBorderDecorator::Find(InterfaceOf(this), IDENT());
  if (pibd != nullptr) pibd->SetBorderType(IDENT("NoBorder"));
  // The holder is attached by now and stays even if no button can be made, so LoadFromData will
  // find it and not try again.
  if (guiFindObjectKind(IDENT("Control.Button")) == nullptr) return;
  IGuiObject *pgoi = guiCreateObject(IDENT("Control.Button"));
  CBaseControl *pbc = guiGetControl(pgoi);
  if (pbc == nullptr) {
    // An object was created but is not a control; it has no parent yet, so it has to be destroyed
    // here.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pihd->GetNode());
  const SLONG aslFull[4] = {0, 0, 300000, 300000};
  guiSetRelativeRect(pbc, guiRectFromLegacyValues(aslFull));
  guiSetNodeIdent(pbc, IDENT(BROWSE_BUTTON));
  pbc->ApplyStyle(IDENT("Control.Button"));
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  pbc->SetCaption("...");
  guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OnBrowse, "Desc.EditControl");
}

// ---- Style --------------------------------------------------------------------------------------------------

namespace {

// What one style switches on; ApplyStyle goes through the table and carries out the matching row.
struct EditStyle {
  const char *es_strStyle;
  const char *es_strBorder; // null: none
  BOOL es_bLabel;
  BOOL es_bScrollBars;
  BOOL es_bBackground;
  BOOL es_bSingleLine;
  BOOL es_bFirstClick;
  BOOL es_bTrim;
};

const EditStyle EDIT_STYLES[] = {
    {"Control.TextBox", "3DInBorder", FALSE, TRUE, TRUE, FALSE, FALSE, FALSE},
    {"Control.TextBox_SL", "3DInBorder", FALSE, FALSE, TRUE, TRUE, TRUE, FALSE},
    {"Control.TextBox_Naked", nullptr, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE},
    {"Control.TextBox_Naked_SL", nullptr, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE},
    {"Control.TextBox_Thin_SL", "Thin3DBorder", FALSE, FALSE, FALSE, TRUE, TRUE, TRUE},
    {"Control.TextBox_Labeled", "3DInBorder", TRUE, TRUE, TRUE, FALSE, FALSE, FALSE},
    {"Control.TextBox_Labeled_SL", "3DInBorder", TRUE, FALSE, TRUE, TRUE, TRUE, TRUE},
};

// Pairs of a value-change style and the plain style whose row it uses: "Control.TextBox_SL_VC" is
// looked up as "Control.TextBox_SL".
const char *const VALUE_CHANGE_STYLES[][2] = {
    {"Control.TextBox_SL_VC", "Control.TextBox_SL"},
    {"Control.TextBox_Naked_SL_VC", "Control.TextBox_Naked_SL"},
    {"Control.TextBox_Labeled_SL_VC", "Control.TextBox_Labeled_SL"},
};

} // namespace

void CEditControl::ApplyStyle(IDENT idStyle) {
  // Tells CompleteEditKind that a style is in place, so it does not apply the kind's own on top.
  ec_bStyled = TRUE;
  for (const auto &astr : VALUE_CHANGE_STYLES) {
    if (idStyle == IDENT(astr[0])) {
      idStyle = IDENT(astr[1]);
      ec_bWantsValueChange = TRUE;
    }
  }
  IGuiNode *pin = InterfaceOf(this);
  for (const EditStyle &es : EDIT_STYLES) {
    if (idStyle != IDENT(es.es_strStyle)) continue;
    if (es.es_strBorder != nullptr) IBorderDecorator::Attach(pin, IDENT(es.es_strBorder), FALSE, IDENT());
    if (es.es_bScrollBars && guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) {
      IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
    }
    // The emptied identifier makes OnPaint leave out the fill. Rows add flags and do not clear
    // them, so a second style does not undo the first.
    if (!es.es_bBackground) ec_idBackColor = IDENT();
    ec_bSingleLine = es.es_bSingleLine;
    if (es.es_bFirstClick) bc_ulControlFlags |= BCF_FIRSTCLICKACTIVATES;
    if (es.es_bTrim) ec_ulControlFlags |= TCF_TRIM_SPACES;
    if (es.es_bLabel) {
      IHolderDecorator *pihd = IHolderDecorator::Attach(pin, GNS_LEFT, 0, IDENT(LABEL_HOLDER));
      if (pihd != nullptr && guiFindObjectKind(IDENT("Control.Label")) != nullptr) {
        const SLONG aslFull[4] = {0, 0, 300000, 300000};
        ILabelControl *pilc = guiCreateLabelControl(pihd->GetNode(), guiRectFromLegacyValues(aslFull), IDENT(LABEL_CONTROL));
        CBaseControl *pbcLabel = guiGetControl(pilc);
        if (pbcLabel != nullptr) pbcLabel->SetCaption("");
        if (pilc != nullptr) guiLabelSetTextAlignment(pilc, LTA_RIGHT);
      }
    }
  }
  // The value-change control belongs to the advanced controls, which this toolkit does not have yet: a "_VC"
  // style edits its value as text only (ChangeValue is there for the control when it comes).

  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    const IDENT idFocus("ActivationGroup.FocusedControl");
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    // Joins only when not yet a member, and the augments below are looked for before being
    // attached, so restyling does not double them.
    if (paa->FindMembership(idFocus) == nullptr) piaa->JoinGroup(idFocus, TRUE);
    CEditControlPreferences *pecp = CurrentPreferences();
    // The grip is on unless installed preferences ask for focus to be given up; without
    // preferences it is on.
    piaa->SetActivationGrip(idFocus, !(pecp != nullptr && pecp->edcp_bAutoLooseFocus));
  }
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  if (guiFindSelectionAugment(this) == nullptr) guiAttachSelectionAugment(this);
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
  // The tab stop has given the node its router augment already.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  guiEditControlAddRouter(this, picra, IDENT(HANDLER_NAME), 1000);
  guiGetCursorAugment(this, IDENT("Cursor.IBeam"));
}

// ---- Commands and kinds -------------------------------------------------------------------------------------

namespace {

// Wraps a call on the control into a command function: 0 if the context is no edit control,
// otherwise a repaint and 1. The body may hold several statements, but a comma outside parentheses
// would split the macro argument.
#define EDIT_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CEditControl *pec = EditControlOf(pContext);                                                               \
    if (pec == nullptr) return 0;                                                                              \
    body;                                                                                                      \
    pec->Invalidate();                                                                                         \
    return 1;                                                                                                  \
  }

EDIT_COMMAND(CmdDeleteLeft, pec->DeleteLeft())
EDIT_COMMAND(CmdDeleteRight, pec->DeleteRight())
EDIT_COMMAND(CmdCursorLeft, pec->CursorLeft())
EDIT_COMMAND(CmdCursorRight, pec->CursorRight())
EDIT_COMMAND(CmdCursorUp, pec->CursorVertical(-1))
EDIT_COMMAND(CmdCursorDown, pec->CursorVertical(+1))
EDIT_COMMAND(CmdWordLeft, pec->CursorWord(-1))
EDIT_COMMAND(CmdWordRight, pec->CursorWord(+1))
EDIT_COMMAND(CmdBOL, pec->CursorLineEdge(FALSE))
EDIT_COMMAND(CmdEOL, pec->CursorLineEdge(TRUE))
EDIT_COMMAND(CmdBOF, pec->CursorFileEdge(FALSE))
EDIT_COMMAND(CmdEOF, pec->CursorFileEdge(TRUE))
EDIT_COMMAND(CmdSelectAll, pec->SelectAll())
EDIT_COMMAND(CmdExtendLeft, pec->ExtendSelection([pec] { pec->CursorLeft(); }))
EDIT_COMMAND(CmdExtendRight, pec->ExtendSelection([pec] { pec->CursorRight(); }))
EDIT_COMMAND(CmdExtendWordLeft, pec->ExtendSelection([pec] { pec->CursorWord(-1); }))
EDIT_COMMAND(CmdExtendWordRight, pec->ExtendSelection([pec] { pec->CursorWord(+1); }))
EDIT_COMMAND(CmdExtendUp, pec->ExtendSelection([pec] { pec->CursorVertical(-1); }))
EDIT_COMMAND(CmdExtendDown, pec->ExtendSelection([pec] { pec->CursorVertical(+1); }))
EDIT_COMMAND(CmdExtendBOL, pec->ExtendSelection([pec] { pec->CursorLineEdge(FALSE); }))
EDIT_COMMAND(CmdExtendEOL, pec->ExtendSelection([pec] { pec->CursorLineEdge(TRUE); }))
EDIT_COMMAND(CmdExtendBOF, pec->ExtendSelection([pec] { pec->CursorFileEdge(FALSE); }))
EDIT_COMMAND(CmdExtendEOF, pec->ExtendSelection([pec] { pec->CursorFileEdge(TRUE); }))
EDIT_COMMAND(CmdToggleWrap, pec->SetWordWrap(!pec->ec_bWordWrap); guiQueueResize(pec))
EDIT_COMMAND(CmdCut, pec->CutOrCopy(TRUE))
EDIT_COMMAND(CmdCopy, pec->CutOrCopy(FALSE))
EDIT_COMMAND(CmdPaste, pec->Paste())
EDIT_COMMAND(CmdApply, pec->ApplyText(TRUE))
EDIT_COMMAND(CmdNewLine, pec->NewLine())

const ULONG KEY_BACKSPACE = 98, KEY_ENTER = 101, KEY_UP = 128, KEY_DOWN = 129, KEY_LEFT = 130, KEY_RIGHT = 131,
            KEY_DELETE = 133, KEY_HOME = 134, KEY_END = 135, KEY_NUM_ENTER = 165, KEY_A = 48, KEY_W = 33, KEY_X = 65,
            KEY_C = 66, KEY_V = 67;
// A modifier is combined with a key code into one number by OR, so its bits must not overlap the
// codes above, which go up to 165.
const ULONG CTRL = KEY_MOD_CTRL, SHIFT = KEY_MOD_SHIFT;

struct EditCommand {
  const char *ecm_strCommand;
  const char *ecm_strDescription;
  FCommandFunction ecm_pfExecute;
  ULONG ecm_aulKeys[2]; // 0: no second key
  CommandActivationEvent ecm_cae;
};

// Plain Enter applies the text in multi-line boxes too; a line break takes Ctrl and Enter. Each
// row supplies both the registration and the bindings, so a new command needs its function and one
// row.
const EditCommand EDIT_COMMANDS[] = {
    {"DeleteLeft", "Delete one character to the left", &CmdDeleteLeft, {KEY_BACKSPACE, 0}, CAE_DIRECT_PRESSANDHELD},
    {"DeleteRight", "Delete one character to the right", &CmdDeleteRight, {KEY_DELETE, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorLeft", "Move cursor left", &CmdCursorLeft, {KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorRight", "Move cursor right", &CmdCursorRight, {KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorUp", "Move cursor up", &CmdCursorUp, {KEY_UP, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorDown", "Move cursor down", &CmdCursorDown, {KEY_DOWN, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorWordLeft", "Cursor word left", &CmdWordLeft, {CTRL | KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorWordRight", "Cursor word right", &CmdWordRight, {CTRL | KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorBOL", "Cursor BOL", &CmdBOL, {KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorEOL", "Cursor EOL", &CmdEOL, {KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorBOF", "Cursor BOF", &CmdBOF, {CTRL | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"CursorEOF", "Cursor EOF", &CmdEOF, {CTRL | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"SelectAll", "Select all", &CmdSelectAll, {CTRL | KEY_A, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionLeft", "Extend selection left", &CmdExtendLeft, {SHIFT | KEY_LEFT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionRight", "Extend selection right", &CmdExtendRight, {SHIFT | KEY_RIGHT, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendWordSelectionLeft", "Extend word selection left", &CmdExtendWordLeft, {CTRL | SHIFT | KEY_LEFT, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendWordSelectionRight", "Extend word selection right", &CmdExtendWordRight, {CTRL | SHIFT | KEY_RIGHT, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendLineSelectionUp", "Extend line selection up", &CmdExtendUp, {SHIFT | KEY_UP, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendLineSelectionDown", "Extend line selection down", &CmdExtendDown, {SHIFT | KEY_DOWN, 0},
     CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionBOL", "Extend selection BOL", &CmdExtendBOL, {SHIFT | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionEOL", "Extend selection EOL", &CmdExtendEOL, {SHIFT | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionBOF", "Extend selection BOF", &CmdExtendBOF, {CTRL | SHIFT | KEY_HOME, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ExtendSelectionEOF", "Extend selection EOF", &CmdExtendEOF, {CTRL | SHIFT | KEY_END, 0}, CAE_DIRECT_PRESSANDHELD},
    {"ToggleWordWrap", "Toggle word wrap", &CmdToggleWrap, {CTRL | KEY_W, 0}, CAE_DIRECT_KEYPRESS},
    {"Cut", "Cut text to clipboard", &CmdCut, {CTRL | KEY_X, 0}, CAE_DIRECT_KEYPRESS},
    {"Copy", "Copy text to clipboard", &CmdCopy, {CTRL | KEY_C, 0}, CAE_DIRECT_KEYPRESS},
    {"Paste", "Paste text from clipboard", &CmdPaste, {CTRL | KEY_V, 0}, CAE_DIRECT_KEYPRESS},
    {"Apply", "Apply text", &CmdApply, {KEY_ENTER, KEY_NUM_ENTER}, CAE_DIRECT_KEYPRESS},
    {"EditNewLine", "New line", &CmdNewLine, {CTRL | KEY_ENTER, CTRL | KEY_NUM_ENTER}, CAE_DIRECT_KEYPRESS},
};

// Does nothing if the handler exists, so each new text box can call it. Commands are all
// registered before the first shortcut is bound to one by name.
void EnsureCommandHandler() {
  if (guiFindCommandHandler(IDENT(HANDLER_NAME)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER_NAME));
  for (const EditCommand &ecm : EDIT_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, ecm.ecm_strCommand, ecm.ecm_strDescription, ecm.ecm_pfExecute, nullptr);
  }
  for (const EditCommand &ecm : EDIT_COMMANDS) {
    const char *strShortcut = std::strcmp(ecm.ecm_strCommand, "DeleteRight") == 0 ? "Delete" : "";
    for (ULONG ulKey : ecm.ecm_aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, ecm.ecm_strCommand, strShortcut, ulKey, ecm.ecm_cae, nullptr);
    }
  }
}

CBasePreferences *CreatePreferences() { return memNew<CEditControlPreferences>(); }
// Takes ownership of the new object and frees the old one, so the object already installed must
// not be passed again.
void InstallPreferences(CBasePreferences *pbp) {
  memDeleteObject(CurrentPreferences());
  CurrentPreferences() = static_cast<CEditControlPreferences *>(pbp);
}

CGuiObject *CreateEditControl() { return memNew<CEditControl>(); }
IGuiObject *CreateEditInterface() { return memNew<IEditControl>(); }

// The type initialisation of every text box kind. The handler registry is emptied when the GUI stops, so the
// handler is made again when it is missing; a second registration of the page changes nothing.
void InitializeEditKind(IDENT, IGuiObject *) {
  guiRegisterPreferencePage(IDENT("Gui/Controls/EditControl"), "EngineGUI", &CreatePreferences, &InstallPreferences,
                            nullptr);
  EnsureCommandHandler();
}

// Creators that do not apply a style themselves get the kind's style when the object completes.
void CompleteEditKind(IDENT idKind, IGuiObject *pgoi) {
  // Null for other classes. The flag avoids a second style on boxes made by guiCreateEditControl,
  // which applies it before completing.
  CEditControl *pec = guiGetEditControl(pgoi);
  if (pec != nullptr && !pec->ec_bStyled) pec->ApplyStyle(idKind);
}

void ClassInitNothing() {}

// These names double as style names, so a kind added here needs a row in EDIT_STYLES or a pair in
// VALUE_CHANGE_STYLES to get its look.
const char *const EDIT_KINDS[] = {
    "Control.TextBox",          "Control.TextBox_SL",         "Control.TextBox_Naked",
    "Control.TextBox_Naked_SL", "Control.TextBox_Thin_SL",    "Control.TextBox_Labeled",
    "Control.TextBox_Labeled_SL", "Control.TextBox_SL_VC",    "Control.TextBox_Naked_SL_VC",
    "Control.TextBox_Labeled_SL_VC",
};

} // namespace

void guiEditControlAddRouter(CGuiNode *pgn, ICommandRouterAugment *picra, IDENT idHandler, INDEX iPriority) {
  if (picra == nullptr) return;
  CCommandRouterAugment *pcra = static_cast<CCommandRouterAugment *>(IGuiObject::GetObject(picra));
  // A router for the same handler is not added twice, so calling this again for a restyled box is
  // harmless.
  BOOL bHas = FALSE;
  for (INDEX i = 0; i < pcra->cra_cncrRouters.Count(); i++) {
    bHas |= pcra->cra_cncrRouters[i]->ncr_idCommandHandler == idHandler;
  }
  // Under a node with routers of its own the box hangs below the nearest; a box without such an ancestor
  // (straight under the root) hangs on the global router, or its keys would reach no command.
  CCommandRouter *pcrTarget = guiGetGlobalCommandRouter();
  // The search starts at the parent, because the box itself already carries a router augment and
  // would otherwise be found as its own ancestor.
  for (CGuiNode *pgnUp = guiGetParent(pgn); pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
    if (guiFindCommandRouterAugment(pgnUp) != nullptr) {
      pcrTarget = nullptr;
      break;
    }
  }
  if (!bHas) picra->AddRouter(pcrTarget, iPriority, FALSE, idHandler, TRUE);
}

// Gets from an interface to the control behind it; null for a null interface or an object of
// another class.
CEditControl *guiGetEditControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CEditControl::mdGetStaticType()) ? static_cast<CEditControl *>(pgo) : nullptr;
}

// Creates a box of the given kind and returns null if the kind does not produce an edit control;
// the object made by then is destroyed.
IEditControl *guiCreateEditControl(CGuiNode *pgnParent, IDENT idKind, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  CEditControl *pec = guiGetEditControl(pgoi);
  if (pec == nullptr) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pec);
  guiSetParent(pec, pgnParent);
  guiSetRelativeRect(pec, rc);
  guiSetNodeIdent(pec, idIdentifier);
  // Must precede guiCompleteObject: completion styles a box that has no style yet, and this call
  // would then attach the parts a second time.
  pec->ApplyStyle(idKind);
  guiInitializeNode(pec);
  guiCompleteObject(pgoi);
  return static_cast<IEditControl *>(pgoi);
}

// Registers the text box kinds with the same functions; the differences between them come from the
// style applied under the kind's name.
void guiRegisterEditControlKinds() {
  PreferenceEdits() = 0;
  for (const char *strKind : EDIT_KINDS) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateEditControl, &CreateEditInterface,
                          &InitializeEditKind, &CompleteEditKind, &ClassInitNothing);
  }
}

SVC_DECLARE_SERVICE(EditControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterEditControlKinds, nullptr);
