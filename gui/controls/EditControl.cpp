// The text box's metadata, preferences, construction, its text, and the kinds that make it.

#include "gui/controls/EditControlParts.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/Font.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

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
INDEX NoticeRestart(CDataType *, void *, CDataType *, void *);
} // namespace

MD_BEGIN_CLASS(CEditControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(edcp_bAutoLooseFocus, "1").Type("BOOL").Label("Auto loose focus")
  MD_OPERATION(DTFN_POSTCHANGE, &NoticeRestart)
MD_END_CLASS();

namespace {

const char *const TEXT_CHANGED = "Text changed event";

CEditControlPreferences *&CurrentPreferences() {
  static CEditControlPreferences *s_pecp = nullptr;
  return s_pecp;
}

// Edits of the preferences since the GUI started.
INDEX &PreferenceEdits() {
  static INDEX s_ctEdits = 0;
  return s_ctEdits;
}

// The grip is read when a style is applied, so boxes that exist keep the old behaviour: the user learns it
// once a run, at the first edit of the preferences.
INDEX NoticeRestart(CDataType *, void *, CDataType *, void *) {
  if (PreferenceEdits()++ == 0) {
    guiRunMessageBox(guiGetApplicationName().ConstData(),
                     "This change won't be applied until you restart the application.", MBF_OK | MBF_WARNING_IMG,
                     MBF_OK);
  }
  return 0;
}

CBasePreferences *CreatePreferences() { return memNew<CEditControlPreferences>(); }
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
  edcEnsureCommandHandler();
}

// Creators that do not apply a style themselves get the kind's style when the object completes.
void CompleteEditKind(IDENT idKind, IGuiObject *pgoi) {
  CEditControl *pec = guiGetEditControl(pgoi);
  if (pec != nullptr && !pec->ec_bStyled) pec->ApplyStyle(idKind);
}

void ClassInitNothing() {}

const char *const EDIT_KINDS[] = {
    "Control.TextBox",          "Control.TextBox_SL",         "Control.TextBox_Naked",
    "Control.TextBox_Naked_SL", "Control.TextBox_Thin_SL",    "Control.TextBox_Labeled",
    "Control.TextBox_Labeled_SL", "Control.TextBox_SL_VC",    "Control.TextBox_Naked_SL_VC",
    "Control.TextBox_Labeled_SL_VC",
};

} // namespace

CEditControl *edcEditControlOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CEditControl::mdGetStaticType()) ? static_cast<CEditControl *>(pgo) : nullptr;
}

CEditControlPreferences *guiGetEditControlPreferences() { return CurrentPreferences(); }

CEditControl::CEditControl()
    : ec_idFont("Font.Default_Normal"), ec_idTextColor("Color.Text_Normal"), ec_idBackColor("Color.Back_Accent"),
      ec_idDisabledFillColor("DisabledEditFillColor"), ec_wstrText(CString("Text box")) {
  bc_ulControlFlags |= BCF_CANHAVEFOCUS;
}

CEditControl::~CEditControl() {
  memDelete(ec_pevValue);
  ec_pevValue = nullptr;
}

CFontInstance *CEditControl::Font() const { return guiGetFont(ec_idFont); }

SLONG CEditControl::Advance(WCHAR wch) const {
  CFontInstance *pfi = Font();
  if (pfi == nullptr) return 0;
  return SLONG(pfi->GetCharacter(INDEX(wch)).fc_ulScrCellWidth);
}

INDEX CEditControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.InputCanceled")) {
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

// ---- Text ---------------------------------------------------------------------------------------------------

void CEditControl::TextChanged() {
  ec_pixStickyX = 0;
  ec_iStickyCursor = -1;
  ec_bTextRefused = FALSE;
  guiQueueResize(this);
  Invalidate();
  guiSendEvent(this, IDENT(TEXT_CHANGED));
}

void CEditControl::SetText(const CString &strText) {
  ec_wstrText = CWideString(strText);
  ClearSelection();
  ec_iCursor = TextLength();
  TextChanged();
}

CString CEditControl::GetText() const { return CString(ec_wstrText); }

void CEditControl::SetCursorPosition(INDEX iCursor) {
  ec_iCursor = iCursor;
  ScrollCursorIntoView();
  ec_bCursorOn = TRUE;
  Invalidate();
}

void CEditControl::SetReadOnly(BOOL bReadOnly) {
  ec_bReadOnly = bReadOnly;
  Invalidate();
}

void CEditControl::SetWordWrap(BOOL bWordWrap) {
  ec_bWordWrap = bWordWrap;
  if (bWordWrap) guiSetPhysicalOffset(this, {0, guiGetPhysicalOffset(this).y});
  guiQueueResize(this);
  Invalidate();
  ScrollCursorIntoView();
}

void CEditControl::SelectAll() {
  ec_iSelStart = 0;
  ec_iSelEnd = TextLength();
  Invalidate();
}

BOOL CEditControl::InsertText(INDEX iPosition, const CString &strText) {
  if (ec_bReadOnly) return FALSE;
  if (HasSelection()) {
    const INDEX iStart = ec_iSelStart, ctSelected = ec_iSelEnd - ec_iSelStart;
    ec_wstrText.Delete(iStart, ctSelected);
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

BOOL CEditControl::DeleteRange(INDEX iFirst, INDEX ctCount) {
  if (ec_bReadOnly) return FALSE;
  // Only characters of the text go: a range reaching past its end is cut at the end.
  const INDEX ctText = TextLength();
  iFirst = std::clamp(iFirst, INDEX(0), ctText);
  ctCount = std::clamp(ctCount, INDEX(0), ctText - iFirst);
  ec_wstrText.Delete(iFirst, ctCount);
  TextChanged();
  return TRUE;
}

CEditControl *guiGetEditControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CEditControl::mdGetStaticType()) ? static_cast<CEditControl *>(pgo) : nullptr;
}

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
  pec->ApplyStyle(idKind);
  guiInitializeNode(pec);
  guiCompleteObject(pgoi);
  return static_cast<IEditControl *>(pgoi);
}

void guiRegisterEditControlKinds() {
  PreferenceEdits() = 0;
  for (const char *strKind : EDIT_KINDS) {
    guiRegisterObjectKind(IDENT(strKind), IDENT("Control.Base"), &CreateEditControl, &CreateEditInterface,
                          &InitializeEditKind, &CompleteEditKind, &ClassInitNothing);
  }
}

SVC_DECLARE_SERVICE(EditControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterEditControlKinds, nullptr);
