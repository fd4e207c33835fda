// The text box's dress: the styles of its kinds, the label beside it, its font and the browse button.

#include "gui/controls/EditControlParts.h"

#include "core/base/CodeGuard.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/controls/LabelControl.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <algorithm>

namespace {

// The holder and the label are found again by these identifiers, so ApplyStyle has to create both
// under the same strings that LabelOf looks up.
const char *const LABEL_HOLDER = "@@ Text control label holder decorator @@";
const char *const LABEL_CONTROL = "@@ Text control label @@";
const char *const BROWSE_BUTTON = "@@ Edit control browse button @@";

IGuiNode *InterfaceOf(CGuiNode *pgn) { return guiGetNodeInterface(pgn); }

// Finds the label in two steps: the holder decorator by its identifier, then the label directly in
// the holder's node, hidden or not. The holder is written to ppihd even when the result is null,
// so SetLabelWidth gets both from one call.
CGuiNode *LabelOf(CGuiNode *pgn, IHolderDecorator **ppihd) {
  IHolderDecorator *pihd = IHolderDecorator::Find(InterfaceOf(pgn), IDENT(LABEL_HOLDER), 0);
  if (ppihd != nullptr) *ppihd = pihd;
  if (pihd == nullptr) return nullptr;
  return guiFindNodeByIdentifier(pihd->GetNode(), IDENT(LABEL_CONTROL), FALSE, TRUE);
}

} // namespace

// Works for the labelled styles. With another style LabelOf yields null, the class check fails and
// the caption is reported and dropped.
void CEditControl::SetCaption(const CString &strCaption) {
  CGuiNode *pgnLabel = LabelOf(this, nullptr);
  if (!guiIsOfClass(pgnLabel, CBaseControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  static_cast<CBaseControl *>(pgnLabel)->SetCaption(strCaption);
  // A negative stored width means that the holder follows the label's size, so a new caption has
  // to be measured again. A fixed width, such as 80, stays as it was set.
  if (ec_pixLabelWidth < 0) SetLabelWidth(-1);
}

// A box without a label answers with its own text, although SetCaption does not write that text.
CString CEditControl::GetCaption() {
  CGuiNode *pgnLabel = LabelOf(this, nullptr);
  if (guiIsOfClass(pgnLabel, CBaseControl::mdGetStaticType())) return static_cast<CBaseControl *>(pgnLabel)->GetCaption();
  return GetText();
}

void CEditControl::SetFont(IDENT idKind, IDENT idFont) {
  // Other font kinds are ignored without a report.
  if (idKind != IDENT("DefaultFont")) return;
  ec_idFont = idFont;
  // The font affects both the room the text needs and its drawing, so a new layout and a redraw
  // are asked for.
  guiQueueResize(this);
  Invalidate();
}

// Sets the width of the label's holder; a negative width fits it to the label. The request is
// stored, not the measured result: with -1 and a label that prefers 73, ec_pixLabelWidth stays -1
// while the holder gets 73, and the next SetCaption measures anew.
void CEditControl::SetLabelWidth(INDEX pixWidth) {
  IHolderDecorator *pihd = nullptr;
  CGuiNode *pgnLabel = LabelOf(this, &pihd);
  if (pihd == nullptr || pgnLabel == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ec_pixLabelWidth = pixWidth;
  SLONG slWidth = pixWidth;
  // The lower bound of 0 keeps a negative preferred size from reaching the holder.
  if (pixWidth < 0) slWidth = std::max(SLONG(0), guiGetPreferredSize(pgnLabel).x);
  IHolderDecorator::SetSize(pihd, slWidth);
  guiQueueResize(this);
}

namespace {

// The file dialog starts at the value's path; a chosen file is applied at once, a cancelled dialog changes
// nothing. Without the common dialogs the browse reports that none is installed and chooses nothing.
INDEX OnBrowse(void *pContext, CGuiObject *) {
  CEditControl *pec = edcEditControlOf(pContext);
  if (pec == nullptr) return 0;
  ResourceMask rm;
  rm.rm_strCaption = "All files";
  rm.rm_strFileMask = "*.*";
  CStaticStackArray<ResourceMask> arm;
  arm.Push(rm);
  CStaticStackArray<VirtualResource> avrChosen;
  // A dialog that ends without a choice and one that returns an empty list are treated alike. The
  // count check is also what makes avrChosen[0] below valid.
  if (!guiBrowseFiles("Browse file", IDENT("Edit control directory"), RBP_OPEN_RESOURCE, pec->GetValueText(), arm,
                      avrChosen, FALSE, FALSE, FALSE, 465.0f, 400.0f) ||
      avrChosen.Count() == 0) {
    return 1;
  }
  pec->SetValueText(avrChosen[0].vr_strFileName);
  pec->ApplyText(TRUE);
  return 1;
}

// A control of the kind filling the holder's node; null, reported, when the kind makes no control.
CBaseControl *CreateFillingControl(IHolderDecorator *pihd, IDENT idKind, IDENT idIdentifier) {
  // The steps keep the order of guiCreateControl: the object is initialized first, the node gets
  // its parent, rectangle and identifier, then the style is applied, and the node and the object
  // are completed last. The style code therefore already finds the node in its place.
  IGuiObject *pgoi = guiCreateObject(idKind);
  CBaseControl *pbc = guiGetControl(pgoi);
  if (pbc == nullptr) {
    // An object that was made but is no control is destroyed here, as the caller sees null and
    // could not release it.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pihd->GetNode());
  const SLONG aslFull[4] = {0, 0, 300000, 300000};
  guiSetRelativeRect(pbc, guiRectFromLegacyValues(aslFull));
  guiSetNodeIdent(pbc, idIdentifier);
  pbc->ApplyStyle(idKind);
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  return pbc;
}

// Holds the reader in a static inside the function, which exists from the first call on, whatever
// the order in which other static objects are built. The reference lets the same function serve
// reading and replacing.
FValueChangeAmount &ValueChangeAmountReader() {
  static FValueChangeAmount s_pf = nullptr;
  return s_pf;
}

// The cursor is hidden while the value is dragged: the text changes under it with every step.
INDEX OnValueChangeBegin(void *pContext, CGuiObject *) {
  CEditControl *pec = edcEditControlOf(pContext);
  if (pec == nullptr) return 0;
  pec->ec_bValueDragging = TRUE;
  pec->Invalidate();
  return 1;
}

// Ends what OnValueChangeBegin started; the redraw brings the cursor back without waiting for
// another change.
INDEX OnValueChangeEnd(void *pContext, CGuiObject *) {
  CEditControl *pec = edcEditControlOf(pContext);
  if (pec == nullptr) return 0;
  pec->ec_bValueDragging = FALSE;
  pec->Invalidate();
  return 1;
}

// Runs between the begin and end events for each step of the drag. The amount is read from the
// sending control, and its x part alone changes the value, so vertical movement has no effect.
INDEX OnValueChange(void *pContext, CGuiObject *pgoSender) {
  CEditControl *pec = edcEditControlOf(pContext);
  if (pec == nullptr) return 0;
  const FValueChangeAmount pf = ValueChangeAmountReader();
  if (pf == nullptr) {
    guiReportMissingOnce("Control.ValueChange", "The drag amount of \"%1\" cannot be read: no reader is installed\n");
    return 0;
  }
  pec->ChangeValue(pf(pgoSender).x);
  return 1;
}

} // namespace

// Returns the reader that was installed before, so that a caller can put it back. Null removes the
// reader, after which OnValueChange reports and leaves the value alone.
FValueChangeAmount guiSetValueChangeAmountReader(FValueChangeAmount pfReader) {
  const FValueChangeAmount pfOld = ValueChangeAmountReader();
  ValueChangeAmountReader() = pfReader;
  return pfOld;
}

// Adds a holder at the right edge and fills it with the "..." button. The border decorator, when
// there is one, stays attached and merely changes its type.
void CEditControl::AttachBrowseButton() {
  IHolderDecorator *pihd = IHolderDecorator::Attach(InterfaceOf(this), GNS_RIGHT, 20, IDENT(EDC_BROWSE_HOLDER));
  if (pihd == nullptr) return;
  IBorderDecorator *pibd = IBorderDecorator::Find(InterfaceOf(this), IDENT());
  if (pibd != nullptr) pibd->SetBorderType(IDENT("NoBorder"));
  if (guiFindObjectKind(IDENT("Control.Button")) == nullptr) return;
  CBaseControl *pbc = CreateFillingControl(pihd, IDENT("Control.Button"), IDENT(BROWSE_BUTTON));
  if (pbc == nullptr) return;
  pbc->SetCaption("...");
  // The box itself is the context of the event, which OnBrowse turns back into a text box.
  guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OnBrowse, "Desc.EditControl");
}

void CEditControl::AttachValueChange() {
  const IDENT idKind("Control.ValueChange");
  // The kind is looked up before the holder is attached, so that a box does not keep an empty
  // strip at its right edge when the kind is not registered.
  if (guiFindObjectKind(idKind) == nullptr) {
    // The advanced controls bring the kind: until then the box edits its value as text only.
    guiReportMissingOnce("Control.ValueChange", "Control kind \"%1\" is not registered: text boxes go without it\n");
    return;
  }
  IHolderDecorator *pihd = IHolderDecorator::Attach(InterfaceOf(this), GNS_RIGHT, 18, IDENT());
  if (pihd == nullptr) return;
  CBaseControl *pbc = CreateFillingControl(pihd, idKind, IDENT());
  if (pbc == nullptr) return;
  guiSubscribeEvent(pbc, IDENT("Value change begin event"), this, &OnValueChangeBegin, "Desc.EditControl");
  guiSubscribeEvent(pbc, IDENT("Value change event"), this, &OnValueChange, "Desc.EditControl");
  guiSubscribeEvent(pbc, IDENT("Value change end event"), this, &OnValueChangeEnd, "Desc.EditControl");
}

namespace {

// One row describes one base style for ApplyStyle. The background and single line columns are
// applied either way they are set; the first click and trim columns can add a flag but do not
// remove one.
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

// In these rows scroll bars go with the multi-line styles, and the first click flag with the
// single-line ones. Control.TextBox_SL is the one single-line style that does not trim spaces.
const EditStyle EDIT_STYLES[] = {
    {"Control.TextBox", "3DInBorder", FALSE, TRUE, TRUE, FALSE, FALSE, FALSE},
    {"Control.TextBox_SL", "3DInBorder", FALSE, FALSE, TRUE, TRUE, TRUE, FALSE},
    {"Control.TextBox_Naked", nullptr, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE},
    {"Control.TextBox_Naked_SL", nullptr, FALSE, FALSE, FALSE, TRUE, TRUE, TRUE},
    {"Control.TextBox_Thin_SL", "Thin3DBorder", FALSE, FALSE, FALSE, TRUE, TRUE, TRUE},
    {"Control.TextBox_Labeled", "3DInBorder", TRUE, TRUE, TRUE, FALSE, FALSE, FALSE},
    {"Control.TextBox_Labeled_SL", "3DInBorder", TRUE, FALSE, TRUE, TRUE, TRUE, TRUE},
};

// The left name is the style asked for, the right one the row of EDIT_STYLES that dresses it. A
// right name without such a row would leave the box undressed.
const char *const VALUE_CHANGE_STYLES[][2] = {
    {"Control.TextBox_SL_VC", "Control.TextBox_SL"},
    {"Control.TextBox_Naked_SL_VC", "Control.TextBox_Naked_SL"},
    {"Control.TextBox_Labeled_SL_VC", "Control.TextBox_Labeled_SL"},
};

} // namespace

// Turns a style name into decorators, flags and augments. "Control.TextBox_Naked_SL_VC" first
// becomes "Control.TextBox_Naked_SL" with ec_bWantsValueChange set; that row gives no border or
// scroll bars, clears the back colour and sets single line, first click and trimming; then
// AttachValueChange runs. A name without a row still gets the augments below.
void CEditControl::ApplyStyle(IDENT idStyle) {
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
    if (!es.es_bBackground) ec_idBackColor = IDENT();
    ec_bSingleLine = es.es_bSingleLine;
    if (es.es_bFirstClick) bc_ulControlFlags |= BCF_FIRSTCLICKACTIVATES;
    if (es.es_bTrim) ec_ulControlFlags |= TCF_TRIM_SPACES;
    if (es.es_bLabel) {
      // The holder starts with width 0 and gets its real width from SetLabelWidth. If the label
      // kind is not registered the holder stays without a label, which SetCaption and
      // SetLabelWidth report.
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
  if (ec_bWantsValueChange) AttachValueChange();

  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    const IDENT idFocus("ActivationGroup.FocusedControl");
    CActivationAugment *paa = static_cast<CActivationAugment *>(IGuiObject::GetObject(piaa));
    // Membership is checked first, so that applying a style again does not join the group twice.
    if (paa->FindMembership(idFocus) == nullptr) piaa->JoinGroup(idFocus, TRUE);
    CEditControlPreferences *pecp = guiGetEditControlPreferences();
    // The grip is given up only when preferences exist and ask for automatic loss of focus.
    // Without preferences the expression is TRUE and the grip stays on.
    piaa->SetActivationGrip(idFocus, !(pecp != nullptr && pecp->edcp_bAutoLooseFocus));
  }
  // Each of these augments is looked up before it is attached, so a repeated ApplyStyle keeps the
  // ones already on the node.
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  if (guiFindSelectionAugment(this) == nullptr) guiAttachSelectionAugment(this);
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
  // The tab stop has given the node its router augment already.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  guiEditControlAddRouter(this, picra, IDENT(EDC_HANDLER_NAME), 1000);
  guiGetCursorAugment(this, IDENT("Cursor.IBeam"));
}
