/*
 * Gives callers free functions to create, find, read and change controls from an interface or a
 * node. Families whose classes are known here go through FLAT_CONTROL, which casts to the class or
 * reports and gives a neutral answer. The tree grid, browser, texture display, text editor and
 * view control families go through tables of functions that other layers install, and an empty
 * slot leads to a refusal or a quiet default. Those tables are statics shared by all callers, so a
 * layer has to install its functions before calls can reach it.
 */
#include "gui/controls/FlatControlFamilies.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/ListControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/controls/ValueChangeControl.h"
#include "gui/core/DataPath.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

namespace {

// Goes from the interface to the control, then checks the class. The check is what makes the
// static_cast valid; a control of another class gives null.
template <class C> C *ControlOfClass(IGuiObject *pibc) {
  CBaseControl *pbc = guiGetControl(pibc);
  return guiIsOfClass(pbc, C::mdGetStaticType()) ? static_cast<C *>(pbc) : nullptr;
}

} // namespace

// The control of the class behind the interface, or one report from this function and the neutral answer.
#define FLAT_CONTROL(Class, pc, pibc, result)                                                                \
  Class *pc = ControlOfClass<Class>(pibc);                                                                   \
  if (pc == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

// A family whose control class this toolkit does not have yet: nothing can be of it.
#define FLAT_MISSING_FAMILY(result)                                                                          \
  do {                                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  } while (0)

// ---- Finding and general control operations ----

CBaseControl *guiCreateControl(CGuiNode *pgnParent, IDENT idType, const CGNodeRect &rc, IDENT idIdentifier) {
  // Makes the object, gives it an interface if it has none, and only then places and dresses the
  // node. idType is used three times: as the type to create, as the kind of the interface and as
  // the style to apply.
  CGuiObject *pgo = guiCreateObjectOfControlType(idType);
  if (pgo == nullptr || !guiIsOfClass(pgo, CBaseControl::mdGetStaticType())) {
    // An object of some other class is destroyed rather than returned, so null means that nothing
    // was left behind.
    if (pgo != nullptr) CGuiObject::Destroy(pgo);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CBaseControl *pbc = static_cast<CBaseControl *>(pgo);
  // A control type's create function makes the object alone; the control's own code and the flat functions
  // reach it through its interface, which the kind of the same name makes.
  IGuiObject *pgoi = CGuiObject::GetInterface(pbc);
  if (pgoi == nullptr) pgoi = guiCreateInterfaceOfObject(pbc, idType);
  if (pgoi == nullptr) {
    // The control has no parent yet and the caller gets null, so it has to be destroyed here.
    CGuiObject::Destroy(pbc);
    return nullptr;
  }
  // The order matters to the control's code: parent, rectangle and identifier are set before
  // ApplyStyle, which may attach decorators and child controls to the node, and the completing
  // calls come last.
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pgnParent);
  guiSetRelativeRect(pbc, rc);
  guiSetNodeIdent(pbc, idIdentifier);
  pbc->ApplyStyle(idType);
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  return pbc;
}

CBaseControl *guiCreateControlLegacy(CGuiNode *pgnParent, IDENT idType, const SLONG aslRect[4], IDENT idIdentifier) {
  return guiCreateControl(pgnParent, idType, guiRectFromLegacyValues(aslRect), idIdentifier);
}

// A node that has the identifier but is no control gives null; the search does not go on to a
// later node with the same identifier.
CBaseControl *guiFindControl(CGuiNode *pgn, IDENT id, BOOL bRecursive, BOOL bHidden) {
  CGuiNode *pgnFound = guiFindNodeByIdentifier(pgn, id, bRecursive, bHidden);
  return guiIsOfClass(pgnFound, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgnFound)
                                                                 : nullptr;
}

// The short form searches the whole subtree and includes hidden nodes.
CBaseControl *guiFindControl(CGuiNode *pgn, IDENT id) {
  return guiFindControl(pgn, id, TRUE, TRUE);
}

void guiSetControlCaption(IGuiObject *pibc, const CString &strCaption) {
  // The empty last argument turns the macro's return into a plain "return;", as a function without
  // a result needs. The macro also declares pbc for the lines after it.
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->SetCaption(strCaption);
}

void guiSetControlIcon(IGuiObject *pibc, IDENT idIntent, IDENT idIcon) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->SetImage(idIntent, idIcon);
}

void guiSetControlCommand(IGuiObject *pibc, IDENT idCommand, const CString &strArgument) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->SetCommand(idCommand, strArgument);
}

IDENT guiGetControlIdent(IGuiObject *pibc) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, IDENT());
  return pbc->GetControlIdent();
}

void guiControlSetDataPath(IGuiObject *pibc, const CDataPath &dp, IDENT idMember) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->SetDataPath(dp, CString(idMember.ConstData()));
}

// Shorthand for a path that consists of the root alone; the member is passed on as text, as in the
// overload above.
void guiControlSetDataPath(IGuiObject *pibc, CDataSource *pdsRoot, IDENT idMember) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->SetDataPath(CDataPath(pdsRoot), CString(idMember.ConstData()));
}

void guiControlClearDataPath(IGuiObject *pibc) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->ClearDataPath();
}

void guiGetControlLinksAt(IGuiObject *pibc, CString &strInternal, CString &strExternal,
                          const Vector2l &vPoint) {
  // Both results are cleared before the class check, so a caller reads empty strings, not old
  // ones, when the interface is no control.
  strInternal = "";
  strExternal = "";
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  pbc->GetShellOpenLinks(strInternal, strExternal, vPoint);
}

namespace {

// The static lives inside the function, so a layer can install its opener during start-up without
// depending on the order in which static objects are built.
FGuiOpenDocument &DocumentOpener() {
  static FGuiOpenDocument s_pf = nullptr;
  return s_pf;
}

BOOL OpenAsDocument(const CString &strLink) {
  const FGuiOpenDocument pfOpen = DocumentOpener();
  if (pfOpen == nullptr) {
    // The program was built without the document layer.
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pfOpen(VirtualResource(strLink, CString()));
}

void InstallShellOpen() { guiSetShellOpenFunction(&guiShellOpen); }
// Another layer's function, installed over this one since, stays.
void RemoveShellOpen() {
  // Swapping in null is how the installed function is learned here. If it turns out to be another
  // layer's, it is put straight back; between the two calls no function is installed.
  const FGuiShellOpen pfInstalled = guiSetShellOpenFunction(nullptr);
  if (pfInstalled != &guiShellOpen) guiSetShellOpenFunction(pfInstalled);
}

} // namespace

// Both strings come back empty when the mouse is over nothing or over a node that is no control,
// so callers test for emptiness and need no other result.
void guiGetLinksUnderMouse(CString &strInternal, CString &strExternal) {
  strInternal = "";
  strExternal = "";
  CGuiNode *pgn = guiGetHoveredControl();
  if (!guiIsOfClass(pgn, CBaseControl::mdGetStaticType())) return;
  // The mouse position is relative to the root, while the control looks up its links in its own
  // client coordinates.
  const Vector2l vPoint = guiRootToClientLegacy(pgn, guiGetMousePosition());
  guiGetControlLinksAt(CGuiObject::GetInterface(pgn), strInternal, strExternal, vPoint);
}

// An internal link is opened as a document, any other through guiOpenExternalLink. Having no link
// under the mouse counts as success, so FALSE is left for a link that was found and could not be
// opened.
BOOL guiShellOpen(BOOL bInternal) {
  CString strInternal, strExternal;
  guiGetLinksUnderMouse(strInternal, strExternal);
  if (bInternal) {
    if (strInternal.IsEmpty()) return TRUE;
    return OpenAsDocument(strInternal);
  }
  if (strExternal.IsEmpty()) return TRUE;
  return guiOpenExternalLink(strExternal);
}

// Returns the former opener so that it can be restored. With null installed, internal links are
// reported and answered with FALSE.
FGuiOpenDocument guiSetDocumentOpenFunction(FGuiOpenDocument pfOpen) {
  const FGuiOpenDocument pfOld = DocumentOpener();
  DocumentOpener() = pfOpen;
  return pfOld;
}

// Ties the pair above to a service, so the shell function is installed and taken back together
// with it.
SVC_DECLARE_SERVICE(ControlShellOpen, EngineGUI, 1, 100, SST_AUTOMATIC, InstallShellOpen, RemoveShellOpen);

namespace {

// Selecting and deselecting both take the group from here, so they cannot come to work on
// different groups.
IDENT SelectedControlGroup() {
  return IDENT("SelectionGroup.SelectedControl");
}

} // namespace

// The selection is kept by the control's selection augment, not by the control. A control without
// that augment cannot be selected this way and is reported; text boxes get theirs in ApplyStyle.
void guiSelectControl(IGuiObject *pibc) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  ISelectionAugment *pisa = guiFindSelectionAugment(pbc);
  if (pisa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ISelectionAugment::Select(pisa, SelectedControlGroup());
}

// Takes the control out of the same group that guiSelectControl uses, and has the same need for a
// selection augment.
void guiDeselectControl(IGuiObject *pibc) {
  FLAT_CONTROL(CBaseControl, pbc, pibc, );
  ISelectionAugment *pisa = guiFindSelectionAugment(pbc);
  if (pisa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ISelectionAugment::Deselect(pisa, SelectedControlGroup());
}

// ---- Check box ----

void guiCheckBoxSetStyle(IGuiObject *pibc, INDEX iValue) {
  FLAT_CONTROL(CCheckBoxControl, pcbc, pibc, );
  // iValue is cast as it stands, so it has to be a value of CheckBoxAlignment. The field is
  // written directly, which is why the redraw is asked for here.
  pcbc->cbc_cbaAlignment = CheckBoxAlignment(iValue);
  pcbc->Invalidate();
}

// ---- Radio buttons ----

namespace {

// The radio control that holds the button as an item, and the item's index there; null when none does.
CRadioControl *RadioGroupOf(CRadioButton *prb, INDEX &iItem) {
  CGuiNode *pgnParent = guiGetParent(prb);
  // Only the direct parent is considered; a button nested deeper below a radio control counts as
  // having no group.
  if (!guiIsOfClass(pgnParent, CRadioControl::mdGetStaticType())) return nullptr;
  CRadioControl *prc = static_cast<CRadioControl *>(pgnParent);
  const IGuiObject *pgoiButton = CGuiObject::GetInterface(prb);
  // The caller's variable is the loop counter, so it holds the index when the function returns a
  // group. For the second of three items it ends at 1; when no item matches it ends at 3, and
  // callers must not use it after a null result.
  for (iItem = 0; iItem < prc->rc_ariItems.Count(); iItem++) {
    if (prc->rc_ariItems[iItem].ri_hrbButton.Get() == pgoiButton) return prc;
  }
  return nullptr;
}

} // namespace

// Goes through the group, which keeps one selected ident for all its items, instead of marking the
// button itself. A button that is in no group is reported.
void guiRadioSelect(IGuiObject *pibc) {
  FLAT_CONTROL(CRadioButton, prb, pibc, );
  INDEX iItem = -1;
  CRadioControl *prc = RadioGroupOf(prb, iItem);
  if (prc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  prc->SelectItem(prc->rc_ariItems[iItem].ri_idIdent, TRUE);
}

void guiRadioDeselect(IGuiObject *pibc) {
  FLAT_CONTROL(CRadioButton, prb, pibc, );
  INDEX iItem = -1;
  CRadioControl *prc = RadioGroupOf(prb, iItem);
  if (prc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Another button's selection is not this button's to clear.
  if (prc->rc_idSelected != prc->rc_ariItems[iItem].ri_idIdent) return;
  // An empty ident stands for no selection, so the group is left without a selected button.
  prc->SelectItem(IDENT(), TRUE);
}

// Accepts a single button as well as the whole radio control, which is why FLAT_CONTROL with its
// one class is not used. The flag it switches is the one that lets the control have the focus.
void guiRadioSetFlag8(IGuiObject *pibc, BOOL bOn) {
  CBaseControl *pbc = guiGetControl(pibc);
  if (!guiIsOfClass(pbc, CRadioButton::mdGetStaticType()) &&
      !guiIsOfClass(pbc, CRadioControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Both branches touch this one bit and leave the other control flags alone.
  if (bOn)
    pbc->bc_ulControlFlags |= BCF_CANHAVEFOCUS;
  else
    pbc->bc_ulControlFlags &= ~ULONG(BCF_CANHAVEFOCUS);
}

// ---- Text box ----

INDEX guiEditGetCursorPosition(IGuiObject *pibc) {
  // The neutral answer 0 is also the position at the start of the text, so the result alone does
  // not tell whether the interface was a text box.
  FLAT_CONTROL(CEditControl, pec, pibc, 0);
  return pec->ec_iCursor;
}

void guiEditSetCursorPosition(IGuiObject *pibc, INDEX iPosition) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  pec->SetCursorPosition(iPosition);
}

void guiEditSetValue(IGuiObject *pibc, const EditValue &ev) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  // The kind decides which field of the value is read: EVK_INTEGER with ev_iValue 12 calls
  // SetValueInteger(12) and ignores the text. A kind without its own case is taken as text.
  switch (ev.ev_eKind) {
  case EVK_INTEGER:
    pec->SetValueInteger(ev.ev_iValue);
    break;
  case EVK_FLOAT:
    pec->SetValueFloat(ev.ev_fValue);
    break;
  case EVK_IDENT:
    pec->SetValueIdent(ev.ev_idValue);
    break;
  default:
    pec->SetValueText(ev.ev_strText);
    break;
  }
}

void guiEditSetValueText(IGuiObject *pibc, const CString &strValue) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  pec->SetValueText(strValue);
}

// Asks for the text of the current value, whereas guiEditGetEnteredText asks for the box's own
// text. The two come from different methods, so one should not be swapped for the other.
CString guiEditGetText(IGuiObject *pibc) {
  FLAT_CONTROL(CEditControl, pec, pibc, CString(""));
  return pec->GetCurrentValueText();
}

FLOAT guiEditGetNumber(IGuiObject *pibc) {
  FLAT_CONTROL(CEditControl, pec, pibc, 0.0f);
  return pec->GetCurrentValueNumber();
}

CString guiEditGetEnteredText(IGuiObject *pibc) {
  FLAT_CONTROL(CEditControl, pec, pibc, CString(""));
  return pec->GetText();
}

void guiEditSetLabel(IGuiObject *pibc, const CString &strLabel) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  // The box reports a style without a label itself.
  pec->SetCaption(strLabel);
}

void guiEditSetMode(IGuiObject *pibc, INDEX iMode) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  // Any mode other than 0 makes the box read-only, so 1 and 2 have the same effect.
  pec->SetReadOnly(iMode != 0);
}

// A negative width is allowed and fits the holder to the label, now and after each new caption. A
// style without a label is reported by the box.
void guiEditSetLabelWidth(IGuiObject *pibc, INDEX pixWidth) {
  FLAT_CONTROL(CEditControl, pec, pibc, );
  pec->SetLabelWidth(pixWidth);
}

// ---- Colour ----

COLOR guiColorGetColor(IGuiObject *pibc) {
  // A control of another class answers 0, which a caller cannot tell from a colour whose value is
  // 0.
  FLAT_CONTROL(CColorControl, pcc, pibc, 0);
  return pcc->GetColor();
}

void guiColorSetColor(IGuiObject *pibc, COLOR col) {
  FLAT_CONTROL(CColorControl, pcc, pibc, );
  pcc->SetColor(col);
}

void guiColorSetChannelMask(IGuiObject *pibc, ULONG ulMask) {
  FLAT_CONTROL(CColorControl, pcc, pibc, );
  // The mask is handed over whole as the control's flags, so a caller passes the complete set it
  // wants, not just a change.
  pcc->SetFlags(ulMask);
  pcc->Invalidate();
}

void guiColorSpectrumSetComponents(IGuiObject *pibc, ColorComponent ccX, ColorComponent ccY) {
  FLAT_CONTROL(CColorSpectrumControl, pcsc, pibc, );
  // The two components are plain fields, and writing them does not redraw anything; the call after
  // them does.
  pcsc->csc_ccX = ccX;
  pcsc->csc_ccY = ccY;
  pcsc->Invalidate();
}

// ---- Label ----

void guiLabelSetAlignment(IGuiObject *pibc, LabelTextAlignment lta) {
  FLAT_CONTROL(CLabelControl, plc, pibc, );
  plc->SetTextAlignment(lta);
}

// ---- List ----

CString guiListGetFocusedItemText(IGuiObject *pibc) {
  FLAT_CONTROL(CListControl, plc, pibc, CString(""));
  CListControlItem *plci = plc->GetFocusedItem();
  if (plci == nullptr) return CString("");
  // Takes the first sub-item that offers type-ahead text. If sub-item 0 refuses and sub-item 1
  // gives "Name", the result is "Name". The string is new in each round, so nothing a refusing
  // sub-item wrote can leak into the answer. Without a focused item, or when all refuse, the text
  // is empty.
  for (INDEX i = 0; i < plci->lci_apSubItems.Count(); i++) {
    CString strText;
    if (plci->lci_apSubItems[i]->GetTypeAheadText(strText)) return strText;
  }
  return CString("");
}

INDEX guiListGetSelectedCount(IGuiObject *pibc) {
  FLAT_CONTROL(CListControl, plc, pibc, 0);
  return plc->GetSelectedCount();
}

Vector2f guiValueChangeGetRange(IGuiObject *pibc) {
  // The extra parentheses around the neutral value keep its comma from splitting it into two macro
  // arguments. The delta itself is in whole numbers and is converted to floats afterwards.
  FLAT_CONTROL(CValueChangeControl, pvcc, pibc, (Vector2f{0.0f, 0.0f}));
  const Vector2l v = pvcc->GetDelta();
  return {FLOAT(v.x), FLOAT(v.y)};
}

// ---- Families whose controls this toolkit does not have yet ----


CTreeGridFlatHooks &guiGetTreeGridFlatHooks() {
  static CTreeGridFlatHooks s_tgfh;
  return s_tgfh;
}

// The hook when the tree grid's layer filled it in, else the refusal of a missing family.
#define TREE_GRID_HOOK(pf, member, result)                                                                   \
  const auto pf = guiGetTreeGridFlatHooks().member;                                                          \
  if (pf == nullptr) FLAT_MISSING_FAMILY(result)

void guiTreeGridAddColumn(IGuiObject *pibc, const CString &strCaption, IDENT idTag, FLOAT fWidthRatio,
                          IDENT idColumn) {
  // The macro reads the hook into pf and leaves the function when it is null, so the line after it
  // can call pf without a test. The tree grid functions below rely on the same pattern.
  TREE_GRID_HOOK(pf, tgfh_pfAddColumn, );
  pf(pibc, strCaption, idTag, fWidthRatio, idColumn);
}
void guiTreeGridClearColumns(IGuiObject *) {
  FLAT_MISSING_FAMILY();
}
CTreeGridItem *guiTreeGridAddItem(IGuiObject *pibc, CTreeGridItem *ptgiParent, BOOL bA, BOOL bB, BOOL bC,
                                  IDENT idItem) {
  TREE_GRID_HOOK(pf, tgfh_pfAddItem, nullptr);
  return pf(pibc, ptgiParent, bA, bB, bC, idItem);
}
void guiTreeGridSetItemText(CTreeGridItem *ptgi, IDENT idColumn, const CString &strText, ULONG) {
  TREE_GRID_HOOK(pf, tgfh_pfSetItemText, );
  pf(ptgi, idColumn, strText);
}
CString guiTreeGridGetItemText(CTreeGridItem *ptgi, IDENT idColumn) {
  TREE_GRID_HOOK(pf, tgfh_pfGetItemText, CString(""));
  return pf(ptgi, idColumn);
}
CBaseControl *guiTreeGridSetItemControl(CTreeGridItem *ptgi, IDENT idColumn, IDENT idControlType, IDENT) {
  TREE_GRID_HOOK(pf, tgfh_pfSetItemControl, nullptr);
  return pf(ptgi, idColumn, idControlType);
}
CBaseControl *guiTreeGridGetItemControl(CTreeGridItem *ptgi, IDENT idColumn) {
  TREE_GRID_HOOK(pf, tgfh_pfGetItemControl, nullptr);
  return pf(ptgi, idColumn);
}
// The hook returns the address of the item's data, and one hook serves both writing and reading. A
// null address drops the value here and reads as 0 in guiTreeGridGetItemData.
void guiTreeGridSetItemData(CTreeGridItem *ptgi, ULONG ulData) {
  TREE_GRID_HOOK(pf, tgfh_pfItemData, );
  if (ULONG *pul = pf(ptgi)) *pul = ulData;
}
ULONG guiTreeGridGetItemData(CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemData, 0);
  const ULONG *pul = pf(ptgi);
  return pul != nullptr ? *pul : 0;
}
IDENT guiGetItemIdentifier(CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemIdent, IDENT());
  return pf(ptgi);
}
void guiTreeGridGetChildItems(IGuiObject *pibc, CTreeGridItem *ptgiParent, CStaticStackArray<CTreeGridItem *> &aptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfGetChildItems, );
  pf(pibc, ptgiParent, aptgi);
}
// One hook steps both ways: FALSE asks for the previous item, TRUE for the next.
CTreeGridItem *guiTreeGridGetPreviousItem(CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfGetSibling, nullptr);
  return pf(ptgi, FALSE);
}
CTreeGridItem *guiTreeGridGetNextItem(CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfGetSibling, nullptr);
  return pf(ptgi, TRUE);
}
// The number selects the operation on the whole tree: 0 clears, 1 rebuilds, 2 lays out the
// columns. The hook's side has to use the same numbers.
void guiTreeGridClear(IGuiObject *pibc) {
  TREE_GRID_HOOK(pf, tgfh_pfTreeOperation, );
  pf(pibc, 0);
}
void guiTreeGridRebuild(IGuiObject *pibc) {
  TREE_GRID_HOOK(pf, tgfh_pfTreeOperation, );
  pf(pibc, 1);
}
// Item operations share one hook and are told apart by number: 0 selects, 1 deselects, 2 sets the
// focus and 3 asks whether the item is selected. The answer is used for 3 alone.
void guiTreeGridSelectItem(IGuiObject *pibc, CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemOperation, );
  pf(pibc, ptgi, 0);
}
void guiTreeGridDeselectItem(IGuiObject *pibc, CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemOperation, );
  pf(pibc, ptgi, 1);
}
BOOL guiTreeGridIsItemSelected(IGuiObject *pibc, CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemOperation, FALSE);
  return pf(pibc, ptgi, 3);
}
void guiTreeGridSetFocusedItem(IGuiObject *pibc, CTreeGridItem *ptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfItemOperation, );
  pf(pibc, ptgi, 2);
}
CTreeGridItem *guiTreeGridGetFocusedItem(IGuiObject *pibc) {
  TREE_GRID_HOOK(pf, tgfh_pfGetFocusedItem, nullptr);
  return pf(pibc);
}
void guiTreeGridGetSelectedItems(IGuiObject *pibc, CStaticStackArray<CTreeGridItem *> &aptgi) {
  TREE_GRID_HOOK(pf, tgfh_pfGetSelectedItems, );
  pf(pibc, aptgi);
}
void guiTreeGridSetFlag1(IGuiObject *, BOOL) {
  FLAT_MISSING_FAMILY();
}
void guiTreeGridSetExpandOnClick(IGuiObject *, BOOL) {
  FLAT_MISSING_FAMILY();
}
void guiTreeGridLayoutColumns(IGuiObject *pibc) {
  TREE_GRID_HOOK(pf, tgfh_pfTreeOperation, );
  pf(pibc, 2);
}
// Switches share one hook too: 0 is the grid and 1 the expand icon.
void guiTreeGridShowGrid(IGuiObject *pibc, BOOL bOn) {
  TREE_GRID_HOOK(pf, tgfh_pfSetFlag, );
  pf(pibc, 0, bOn);
}
void guiTreeGridUseExpandIcon(IGuiObject *pibc, BOOL bOn) {
  TREE_GRID_HOOK(pf, tgfh_pfSetFlag, );
  pf(pibc, 1, bOn);
}

namespace {
FMetaTreeSelectedPaths &MetaTreeSelectedPaths() {
  static FMetaTreeSelectedPaths s_pf = nullptr;
  return s_pf;
}
} // namespace

// Returns the earlier function for a later restore; null takes the family out again.
FMetaTreeSelectedPaths guiSetMetaTreeSelectedPathsFunction(FMetaTreeSelectedPaths pf) {
  const FMetaTreeSelectedPaths pfOld = MetaTreeSelectedPaths();
  MetaTreeSelectedPaths() = pf;
  return pfOld;
}

void guiMetaTreeGetSelectedPaths(IGuiObject *pibc, CStaticStackArray<CDataPath> &adp) {
  // The macro returns from this function, so the call below is reached only with a function
  // installed. The array is left untouched when it is refused.
  if (MetaTreeSelectedPaths() == nullptr) FLAT_MISSING_FAMILY();
  MetaTreeSelectedPaths()(pibc, adp);
}

namespace {

CBrowserFlatOperations &BrowserOperations() {
  static CBrowserFlatOperations s_bfo;
  return s_bfo;
}

// Turns the interface into the pointer that the browser's layer works with. That pointer stays
// opaque here and is only handed back to the same table. Null means that no layer is installed or
// that the layer does not take the control for a browser.
void *ResolveBrowser(IGuiObject *pibc) {
  const CBrowserFlatOperations &bfo = BrowserOperations();
  return bfo.bfo_pfResolve != nullptr ? bfo.bfo_pfResolve(pibc) : nullptr;
}

} // namespace

// Declares pBrowser and pf in the function that uses it, so it can stand there once and has to
// come before the call. A control that is no browser and an empty slot are refused in the same
// way.
#define BROWSER(pibc, op, result)                                                                              \
  void *pBrowser = ResolveBrowser(pibc);                                                                       \
  const auto pf = BrowserOperations().op;                                                                      \
  if (pBrowser == nullptr || pf == nullptr) FLAT_MISSING_FAMILY(result)

// The table is copied, so the caller's structure need not live on after the call. Null puts a
// default table back, which is how a layer withdraws its functions.
void guiSetBrowserFlatOperations(const CBrowserFlatOperations *pbfo) {
  BrowserOperations() = pbfo != nullptr ? *pbfo : CBrowserFlatOperations();
}

// Shares its function with guiBrowserGetFocusedResources; the last argument is FALSE for the
// selected resources and TRUE for the focused ones.
void guiBrowserGetSelectedResources(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr) {
  BROWSER(pibc, bfo_pfGetResources, );
  pf(pBrowser, avr, FALSE);
}
void guiBrowserGetFocusedResources(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr) {
  BROWSER(pibc, bfo_pfGetResources, );
  pf(pBrowser, avr, TRUE);
}
// Stores the browser's state under the ident; guiBrowserApplyInstanceData has to be given the same
// ident to bring it back.
void guiBrowserSetInstanceData(IGuiObject *pibc, IDENT idBrowser) {
  BROWSER(pibc, bfo_pfStoreState, );
  pf(pBrowser, idBrowser);
}
BOOL guiBrowserApplyInstanceData(IGuiObject *pibc, IDENT idBrowser) {
  BROWSER(pibc, bfo_pfRestoreState, FALSE);
  return pf(pBrowser, idBrowser);
}
CString guiBrowserGetPath(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetPath, CString(""));
  return pf(pBrowser);
}
void guiBrowserSetPath(IGuiObject *pibc, const CString &strPath) {
  BROWSER(pibc, bfo_pfSetPath, );
  pf(pBrowser, strPath);
}
void guiBrowserSelectResource(IGuiObject *pibc, const CString &strPath) {
  BROWSER(pibc, bfo_pfSelectPath, );
  pf(pBrowser, strPath);
}
// A file name takes the same way as a path in guiBrowserSelectResource, so the browser's function
// has to cope with both.
void guiBrowserSetFileName(IGuiObject *pibc, const CString &strName) {
  BROWSER(pibc, bfo_pfSelectPath, );
  pf(pBrowser, strName);
}
void guiBrowserSetMask(IGuiObject *pibc, const ResourceMask &rm) {
  BROWSER(pibc, bfo_pfSetResourceMask, );
  pf(pBrowser, rm);
}
CString guiBrowserGetChosenNames(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetChosenNames, CString(""));
  return pf(pBrowser);
}
// Works without a control, so there is no browser to resolve and the slot is tested by hand.
void guiBrowserRemoveNamedEntry(const CString &strName) {
  const auto pf = BrowserOperations().bfo_pfRemoveNamedEntry;
  if (pf == nullptr) FLAT_MISSING_FAMILY();
  pf(strName);
}
// Options of the browse list share one function and are told apart by number: 0 multiple
// selection, 1 directory mode, 2 sub-folder name, 3 user filter. The first two use the BOOL and
// pass an empty text; the last two use the text and pass FALSE.
void guiBrowseListSetMultiSelect(IGuiObject *pibc, BOOL bOn) {
  BROWSER(pibc, bfo_pfSetOption, );
  pf(pBrowser, 0, bOn, CString(""));
}
void guiBrowseListSetDirectoryMode(IGuiObject *pibc, BOOL bOn) {
  BROWSER(pibc, bfo_pfSetOption, );
  pf(pBrowser, 1, bOn, CString(""));
}
// The count function also answers this yes or no question: number 0 is directory mode, where
// anything but 0 means on, and number 1 is the count of selected items.
BOOL guiBrowseListIsDirectoryMode(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetCount, FALSE);
  return pf(pBrowser, 0) != 0;
}
void guiBrowseListSetSubFolderName(IGuiObject *pibc, const CString &strName) {
  BROWSER(pibc, bfo_pfSetOption, );
  pf(pBrowser, 2, FALSE, strName);
}
// Texts are numbered apart from the options: 0 is the sub-folder name, 1 the filter text and 2 the
// focused name. The filter is thus set as option 3 but read as text 1.
CString guiBrowseListGetSubFolderName(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetText, CString(""));
  return pf(pBrowser, 0);
}
INDEX guiBrowseListGetSelectedCount(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetCount, 0);
  return pf(pBrowser, 1);
}
CString guiBrowseListGetFilterText(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetText, CString(""));
  return pf(pBrowser, 1);
}
void guiBrowseListSetUserFilter(IGuiObject *pibc, const CString &strFilter) {
  BROWSER(pibc, bfo_pfSetOption, );
  pf(pBrowser, 3, FALSE, strFilter);
}
CString guiBrowseListGetFocusedName(IGuiObject *pibc) {
  BROWSER(pibc, bfo_pfGetText, CString(""));
  return pf(pBrowser, 2);
}
void guiBrowseListGetItems(IGuiObject *pibc, CStaticStackArray<VirtualResource> &avr) {
  BROWSER(pibc, bfo_pfGetItems, );
  pf(pBrowser, avr);
}

namespace {

// Returns a reference to the pointer itself, so the setter below can replace it.
const CTextureDisplayForwarders *&TextureDisplayForwarders() {
  static const CTextureDisplayForwarders *s_ptdf = nullptr;
  return s_ptdf;
}

} // namespace

// Keeps the pointer and does not copy the table, unlike the browser's setter. The table has to
// outlive its use here, or be withdrawn with null first.
void guiSetTextureDisplayForwarders(const CTextureDisplayForwarders *ptdf) { TextureDisplayForwarders() = ptdf; }

// A null pbc covers both a table that is not installed and a control that is no texture display,
// so ptdf needs no second test. Beyond that point the members are called unchecked, so an
// installed table has to fill in every member used below.
#define TEXTURE_DISPLAY(pibc, result)                                                                        \
  const CTextureDisplayForwarders *ptdf = TextureDisplayForwarders();                                         \
  CBaseControl *pbc = ptdf != nullptr ? ptdf->tdf_pfResolve(pibc) : nullptr;                                 \
  if (pbc == nullptr) FLAT_MISSING_FAMILY(result)

void guiTextureDisplaySetTexture(IGuiObject *pibc, CTexture *ptex) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfSetTexture(pbc, ptex);
}
void guiTextureDisplaySetChannels(IGuiObject *pibc, TextureChannels tc) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfSetChannels(pbc, tc);
}
TextureChannels guiTextureDisplayGetChannels(IGuiObject *pibc) {
  TEXTURE_DISPLAY(pibc, TC_NONE);
  return ptdf->tdf_pfGetChannels(pbc);
}
void guiTextureDisplaySetTiling(IGuiObject *pibc, BOOL bOn) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfSetTiling(pbc, bOn);
}
void guiTextureDisplaySetZoom(IGuiObject *pibc, FLOAT fZoom) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfSetZoom(pbc, fZoom);
}
void guiTextureDisplaySetViewPosition(IGuiObject *pibc, FLOAT fX, FLOAT fY) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfSetViewPosition(pbc, fX, fY);
}
void guiTextureDisplayResetView(IGuiObject *pibc) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfResetView(pbc);
}
// When the call is refused, vPosition and fZoom keep what the caller had in them, so they should
// be set beforehand.
void guiTextureDisplayGetView(IGuiObject *pibc, Vector2f &vPosition, FLOAT &fZoom) {
  TEXTURE_DISPLAY(pibc, );
  ptdf->tdf_pfGetView(pbc, vPosition, fZoom);
}

namespace {
CTextEditorHooks &TextEditorHooks() {
  static CTextEditorHooks s_teh;
  return s_teh;
}
} // namespace

// Copies the whole set, so a layer passes all its hooks together; a hook left null in the new set
// replaces one installed earlier.
void guiSetTextEditorHooks(const CTextEditorHooks &teh) { TextEditorHooks() = teh; }

BOOL guiTextEditorFind(IGuiObject *pibc, const CString &strText, BOOL bForward, BOOL bShowMessage) {
  // Each function tests its own hook, so a partly filled set works for the hooks it has and the
  // others are refused.
  if (TextEditorHooks().teh_pfFind == nullptr) FLAT_MISSING_FAMILY(FALSE);
  return TextEditorHooks().teh_pfFind(pibc, strText, bForward, bShowMessage);
}
void guiTextEditorReplaceAll(IGuiObject *pibc, const CString &strText, const CString &strReplacement) {
  if (TextEditorHooks().teh_pfReplaceAll == nullptr) FLAT_MISSING_FAMILY();
  TextEditorHooks().teh_pfReplaceAll(pibc, strText, strReplacement);
}
BOOL guiTextEditorInsertText(IGuiObject *pibc, const CString &strText) {
  if (TextEditorHooks().teh_pfInsertText == nullptr) FLAT_MISSING_FAMILY(FALSE);
  return TextEditorHooks().teh_pfInsertText(pibc, strText);
}
CString guiTextEditorGetSelectedText(IGuiObject *pibc) {
  if (TextEditorHooks().teh_pfGetSelectedText == nullptr) FLAT_MISSING_FAMILY(CString(""));
  return TextEditorHooks().teh_pfGetSelectedText(pibc);
}

// No node is a view control yet, so each answers as it does for any other node.
namespace {
CViewControlOperations &ViewOperations() {
  static CViewControlOperations s_vco;
  return s_vco;
}
} // namespace

// Replaces the whole table by a copy; passing a default one withdraws the operations.
void guiSetViewControlOperations(const CViewControlOperations &vco) { ViewOperations() = vco; }

void guiViewControlAttach(CGuiNode *pgnView, CGuiNode *pgnDocument) {
  // Attaching and detaching do nothing, without a report, when no operation is installed, so
  // general code may call them for any node.
  if (ViewOperations().vco_pfAttach != nullptr) ViewOperations().vco_pfAttach(pgnView, pgnDocument);
}
void guiViewControlDetach(CGuiNode *pgnView, CGuiNode *pgnDocument) {
  if (ViewOperations().vco_pfDetach != nullptr) ViewOperations().vco_pfDetach(pgnView, pgnDocument);
}
CGuiNode *guiViewControlGetDocument(CGuiNode *pgnView) {
  // Here a missing operation is reported, unlike in the quiet functions around it, as the caller
  // asked for something that cannot be given.
  if (ViewOperations().vco_pfGetDocument == nullptr) FLAT_MISSING_FAMILY(nullptr);
  return ViewOperations().vco_pfGetDocument(pgnView);
}
CGuiNode *guiViewControlGetTarget(CGuiNode *pgn) {
  // Without the operation a node is its own target, so callers can use the result in place of the
  // node they passed in.
  if (ViewOperations().vco_pfGetTarget == nullptr) return pgn;
  return ViewOperations().vco_pfGetTarget(pgn);
}
IDENT guiViewControlGetSettingsName(CGuiNode *pgnView) {
  if (ViewOperations().vco_pfGetSettingsName == nullptr) return IDENT();
  return ViewOperations().vco_pfGetSettingsName(pgnView);
}
// The settings are an opaque pointer whose type the installed layer knows. What is passed to
// guiViewControlApplySettings has to be of that same type.
void *guiViewControlGetSettings(CGuiNode *pgnView) {
  if (ViewOperations().vco_pfGetSettings == nullptr) FLAT_MISSING_FAMILY(nullptr);
  return ViewOperations().vco_pfGetSettings(pgnView);
}
void guiViewControlApplySettings(CGuiNode *pgnView, void *pSettings) {
  if (ViewOperations().vco_pfApplySettings == nullptr) FLAT_MISSING_FAMILY();
  ViewOperations().vco_pfApplySettings(pgnView, pSettings);
}
void guiViewControlSettingsApplied(CGuiNode *pgnView) {
  if (ViewOperations().vco_pfSettingsApplied != nullptr) ViewOperations().vco_pfSettingsApplied(pgnView);
}
BOOL guiViewControlBeginAction(CGuiNode *pgnView) {
  // FALSE without a report tells the caller that no action was begun, and guiViewControlEndAction
  // answers the same way.
  if (ViewOperations().vco_pfBeginAction == nullptr) return FALSE;
  return ViewOperations().vco_pfBeginAction(pgnView);
}
BOOL guiViewControlEndAction(CGuiNode *pgnView) {
  if (ViewOperations().vco_pfEndAction == nullptr) return FALSE;
  return ViewOperations().vco_pfEndAction(pgnView);
}

CGuiNode *guiGetDocumentSelectedNode(CGuiNode *) {
  FLAT_MISSING_FAMILY(nullptr);
}
