// The replace dialog of the text control: its controls, its buttons and its life beside its target.

#include "gui/advanced/FindReplaceDialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/advanced/TextControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CFindReplaceDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Set on the host when the dialog opens and used to find it again, so both places must use this
// constant.
const char *const HOST_IDENT = "Replace dialog";
// Coordinates from this value on are glued to the right edge of the host's client area.
constexpr SLONG RIGHT = 300000;

// The dialog the text controls share; the reference keeps it while its host lives.
CFindReplaceDlg *&OpenDialog() {
  // A pointer stored here owns one counted reference: whoever clears or replaces it must release
  // it first.
  static CFindReplaceDlg *s_pfrd = nullptr;
  return s_pfrd;
}

IGuiObject *InterfaceOf(CTextControl *ptc) { return ptc == nullptr ? nullptr : CGuiObject::GetInterface(ptc); }

} // namespace

CFindReplaceDlg::CFindReplaceDlg(const CString &strFind, BOOL bForward)
    : frd_vhFind("CString", strFind), frd_vhReplace("CString", CString("")),
      frd_vhForward("BOOL", bForward ? SLONG(1) : SLONG(0)) {}

BOOL CFindReplaceDlg::CreateControls() {
  struct Row {
    const char *r_strType;
    SLONG r_aslBox[4];
    const char *r_strIdentifier;
    const char *r_strCaption;
    CDataSource *r_pdsBound;
    FDialogMethod r_pfButton;
  };
  // The edges are left, top, right and bottom. The buttons are 100 wide and 23 high and start
  // every 28 units (5, 33, 61, 89), which leaves gaps of 5; the fields end at RIGHT - 110, 5
  // before the buttons.
  const Row arow[] = {
      {"Control.TextBox_Labeled_SL", {5, 5, RIGHT - 110, 25}, "Find what in replace dialog", "Find what:",
       &frd_vhFind, nullptr},
      {"Control.TextBox_Labeled_SL", {5, 30, RIGHT - 110, 50}, "", "Replace with:", &frd_vhReplace, nullptr},
      {"Control.CheckBox", {5, 55, RIGHT - 110, 75}, "", "Search forward", &frd_vhForward, nullptr},
      {"Control.Button", {RIGHT - 105, 5, RIGHT - 5, 28}, "", "&Find next", nullptr,
       static_cast<FDialogMethod>(&CFindReplaceDlg::OnFindNext)},
      {"Control.Button", {RIGHT - 105, 33, RIGHT - 5, 56}, "", "&Replace", nullptr,
       static_cast<FDialogMethod>(&CFindReplaceDlg::OnReplace)},
      {"Control.Button", {RIGHT - 105, 61, RIGHT - 5, 84}, "", "Replace &all", nullptr,
       static_cast<FDialogMethod>(&CFindReplaceDlg::OnReplaceAll)},
      {"Control.Button", {RIGHT - 105, 89, RIGHT - 5, 112}, "", "Close", nullptr,
       static_cast<FDialogMethod>(&CFindReplaceDlg::OnClose)},
  };
  IBaseControl *pibcFirst = nullptr;
  for (const Row &row : arow) {
    IBaseControl *pibc = CreateControlEx(row.r_strType, row.r_strIdentifier, row.r_aslBox, row.r_strCaption,
                                         row.r_pfButton != nullptr ? "Execute event" : nullptr, row.r_pfButton);
    // A control that could not be made is skipped and the others still follow; the focus then goes
    // to the first one that exists, normally the "Find what:" box.
    if (pibc == nullptr) continue;
    if (pibcFirst == nullptr) pibcFirst = pibc;
    // The control is given the address of a member of this dialog, and the button methods read the
    // texts and the direction from these members.
    if (row.r_pdsBound != nullptr) guiControlSetDataPath(pibc, row.r_pdsBound, IDENT());
  }
  if (pibcFirst != nullptr) guiSetFocusedControl(guiGetControl(pibcFirst));
  return TRUE;
}

BOOL CFindReplaceDlg::OnIdle() {
  frd_vhFind.Poll();
  frd_vhReplace.Poll();
  frd_vhForward.Poll();
  // A dialog without a target closes itself here, so whoever opens one must call SetTarget before
  // the next idle call. The host test keeps Destroy from running on a dialog that has no host.
  if (GetTarget() == nullptr && GetHost() != nullptr) Destroy();
  return FALSE;
}

void CFindReplaceDlg::SetTarget(CTextControl *ptc) { frd_hTarget = ptc; }

// The handle is resolved anew on each call, so the button methods ask for the target at every
// press and must handle null.
CTextControl *CFindReplaceDlg::GetTarget() { return guiTextControlOfNode(frd_hTarget.Get()); }

void CFindReplaceDlg::Search(CTextControl *ptc) {
  guiTextEditorFind(InterfaceOf(ptc), frd_vhFind.vh_value, frd_vhForward.vh_value != 0, TRUE);
}

// Returns 1 whether or not there was a target to search.
INDEX CFindReplaceDlg::OnFindNext(CGuiObject *) {
  CTextControl *ptc = GetTarget();
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  Search(ptc);
  return 1;
}

// The comparison ignores case: with "cat" to find and "CAT" selected, the press replaces the
// selection, while with "dog" selected it only searches.
INDEX CFindReplaceDlg::OnReplace(CGuiObject *) {
  CTextControl *ptc = GetTarget();
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  // The first press finds; a press with the match selected replaces it and finds the next. A refused
  // replacement (a read-only text) does not search on, so the match stays selected.
  if (guiTextEditorGetSelectedText(InterfaceOf(ptc)).EqualsNoCase(frd_vhFind.vh_value)) {
    if (guiTextEditorInsertText(InterfaceOf(ptc), frd_vhReplace.vh_value)) Search(ptc);
    return 1;
  }
  Search(ptc);
  return 1;
}

INDEX CFindReplaceDlg::OnReplaceAll(CGuiObject *) {
  CTextControl *ptc = GetTarget();
  if (ptc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  // Only the two texts are passed on; the search direction plays no part here.
  guiTextEditorReplaceAll(InterfaceOf(ptc), frd_vhFind.vh_value, frd_vhReplace.vh_value);
  return 1;
}

INDEX CFindReplaceDlg::OnClose(CGuiObject *) {
  if (GetHost() != nullptr) Destroy();
  return 1;
}

CFindReplaceDlg *guiFindReplaceDialog() {
  CFindReplaceDlg *&pfrd = OpenDialog();
  // A dialog that has lost its host is of no more use, so its reference is dropped before the
  // lookup.
  if (pfrd != nullptr && pfrd->GetHost() == nullptr) {
    CSmartObject::Release(pfrd);
    pfrd = nullptr;
  }
  CDialog *pdlg = guiFindDialog(IDENT(HOST_IDENT), TRUE, TRUE);
  // The dialog found by identifier counts only if it is the very one stored here; another dialog
  // under the same identifier gives null, as does having none open.
  return pdlg == pfrd ? pfrd : nullptr;
}

CFindReplaceDlg *guiOpenReplaceDialog(const CString &strFind) {
  CFindReplaceDlg *&pfrdOpen = OpenDialog();
  // An earlier dialog loses its stored reference but is not told to close, so a caller that wants
  // to reuse an open one asks guiFindReplaceDialog first.
  if (pfrdOpen != nullptr) {
    CSmartObject::Release(pfrdOpen);
    pfrdOpen = nullptr;
  }
  CFindReplaceDlg *pfrd = memNew<CFindReplaceDlg>(strFind, TRUE);
  // This reference is taken before Create, so that a failed creation is undone by the single
  // Release below. On success it passes to pfrdOpen, which is why no second AddRef follows there.
  CSmartObject::AddRef(pfrd);
  Box2l box;
  guiGetCenteredBox(box, 400, 140);
  IGuiNode *pin = pfrd->Create(CGNodeRect(box), "Replace", IDENT(), 0x1271, IDENT("Panel.Base"), nullptr);
  if (pin == nullptr) {
    CSmartObject::Release(pfrd);
    return nullptr;
  }
  pfrd->SetHostIdent(IDENT(HOST_IDENT));
  pfrdOpen = pfrd;
  return pfrd;
}

void guiActivateDialog(CDialog *pdlg) {
  // A null dialog or one without a host is ignored, so the result of a lookup can be passed
  // straight in.
  if (pdlg != nullptr && pdlg->GetHost() != nullptr) pdlg->Activate();
}
