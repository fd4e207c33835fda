/*
 * Shows the commands of the program in two trees and copies those that match a typed text or a
 * pressed key into a result tree. CreateControls builds the controls and fills the trees through
 * FillFromRouter and AddHandler, which also leave on each row what the searches need: an
 * identifier for the kind of row and the key code as user data. A search clears the results and
 * walks the tree of the active tab. The dialog and its keyboard capture point at each other, and
 * whichever ends first clears the other's pointer. One handle holds the open dialog, so the toggle
 * command either opens or closes it.
 */
#include "editor/CommandListDlg.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"
#include "editor/DebugCommands.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/HolderControl.h"
#include "gui/controls/LabelAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeRect.h"
#include "gui/core/SplitterNode.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCommandListKeyboardCapture, CKeyboardCapture, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CCommandListDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The columns are addressed by these identifiers and not by position, since the result tree has
// them in another order than the command trees.
const char *const COLUMN_COMMAND = "Column.Command";
const char *const COLUMN_SHORTCUT = "Column.Shortcut";
const char *const COLUMN_DESC = "Column.Desc";
const char *const COLUMN_ROUTER = "Column.Router";
// The kinds of row. Handler rows are the parents and lend their caption to a result; only the
// other two kinds are searched.
const char *const ITEM_HANDLER = "Ident.CommandHandler";
const char *const ITEM_SHORTCUT = "Ident.Shortcut";
const char *const ITEM_COMMAND = "Ident.Command";
// The key bits and the top three bits. A captured key is cut down to them before it is compared
// with the stored codes.
constexpr ULONG SHORTCUT_BITS = KEYCODE_KEY_MASK | 0x80000000UL | 0x40000000UL | 0x20000000UL;
// The router tree is built by code, not read; a chain deeper than this is a loop.
constexpr INDEX MAX_ROUTER_DEPTH = 64;

Handle<CCommandListDlg> &OpenDialog() {
  static Handle<CCommandListDlg> s_hcld;
  return s_hcld;
}

CTreeGridControl *MakeTree(CGuiNode *pgnParent, const CGNodeRect &rc) {
  CBaseControl *pbc = guiCreateControl(pgnParent, IDENT("Control.TreeGrid"), rc, IDENT());
  return pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
}

void AddCommandColumns(CTreeGridControl *ptgc) {
  ptgc->AddColumn("Command", IDENT(), 0.4f, IDENT(COLUMN_COMMAND));
  ptgc->AddColumn("Shortcut", IDENT(), 0.2f, IDENT(COLUMN_SHORTCUT));
  ptgc->AddColumn("Desc", IDENT(), 0.4f, IDENT(COLUMN_DESC));
}

CTreeGridControl *MakeCommandTab(ITabControl *pitc, const char *strCaption, const char *strTab) {
  IGuiNode *pign = pitc->InsertTab(strCaption, IDENT("Control.Holder"), IDENT(strTab), -1, FALSE, nullptr, 1);
  CGuiNode *pgnPage = pign != nullptr ? pign->GetNode() : nullptr;
  // The tree needs a holder page as its parent; on a page of another class the tab stays without a
  // tree and the dialog works on without it.
  if (!guiIsOfClass(pgnPage, CHolderControl::mdGetStaticType())) return nullptr;
  CTreeGridControl *ptgc = MakeTree(pgnPage, gnrFull());
  if (ptgc == nullptr) return nullptr;
  AddCommandColumns(ptgc);
  // Laid out only now, when all three columns with their shares of 0.4, 0.2 and 0.4 exist.
  guiTreeGridLayoutColumns(CGuiObject::GetInterface(ptgc));
  return ptgc;
}

// Lower-case ASCII; the commands' names are identifiers.
inline char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; }

// Whether the text contains the lower-cased needle, letter case ignored.
BOOL ContainsNoCase(const char *strText, const char *strNeedle, size_t ctNeedle) {
  // An empty needle matches nothing here, rather than everything.
  if (ctNeedle == 0) return FALSE;
  const char chFirst = strNeedle[0];
  for (const char *pch = strText; *pch != 0; pch++) {
    if (Lower(*pch) != chFirst) continue;
    // The first character has matched already, so the comparison goes on at 1. It also stops at
    // the end of the text: "sh" against the needle "show" stops at i = 2, which is short of 4 and
    // no match.
    size_t i = 1;
    while (i < ctNeedle && pch[i] != 0 && Lower(pch[i]) == strNeedle[i]) i++;
    if (i == ctNeedle) return TRUE;
  }
  return FALSE;
}

// Column positions of the searched tree, looked up once for each walk instead of once for each
// row.
struct CResultColumns {
  INDEX rc_iCommand, rc_iShortcut, rc_iDesc;
};

void AddResultRow(CTreeGridControl *ptgcTree, const CResultColumns &rc, CTreeGridNode *ptgn,
                  CTreeGridControl *ptgcResult) {
  CTreeGridNode *ptgnRow = ptgcResult->AddNode(nullptr, FALSE, FALSE, TRUE, IDENT());
  if (ptgnRow == nullptr) return;
  // The caption of the parent row, which AddHandler puts into the command column, tells where the
  // command belongs. A row without a parent gets "?".
  const CString strRouter =
      ptgn->tgn_ptgnParent != nullptr ? ptgcTree->GetNodeText(ptgn->tgn_ptgnParent, rc.rc_iCommand) : CString("?");
  ptgcResult->SetTextValue(ptgnRow, IDENT(COLUMN_ROUTER), strRouter, IDENT());
  ptgcResult->SetTextValue(ptgnRow, IDENT(COLUMN_SHORTCUT), ptgcTree->GetNodeText(ptgn, rc.rc_iShortcut), IDENT());
  ptgcResult->SetTextValue(ptgnRow, IDENT(COLUMN_COMMAND), ptgcTree->GetNodeText(ptgn, rc.rc_iCommand), IDENT());
  ptgcResult->SetTextValue(ptgnRow, IDENT(COLUMN_DESC), ptgcTree->GetNodeText(ptgn, rc.rc_iDesc), IDENT());
}

// The row's text in a column without a copy; "" for a cell that holds no text.
const char *CellText(CTreeGridNode *ptgn, INDEX iColumn) {
  // Covers both a column that was not found and a row with fewer cells than the tree has columns.
  if (iColumn < 0 || iColumn >= ptgn->tgc_atgvValues.sa_ctCount) return "";
  ITreeGridValue *ptgv = ptgn->tgc_atgvValues[iColumn].tgv_ptgvValue;
  // The type tag must be checked before the cast below, which checks nothing itself. The pointer
  // returned belongs to the cell and lasts only as long as its text does.
  if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_TEXT) return "";
  return static_cast<CTreeGridTextValue *>(ptgv)->tgtv_strText.ConstData();
}

// Depth first over every row, matched or not. The walk keeps its own stack of rows still to visit, so that
// no tree can take it deeper than memory; a keystroke's search runs it over every command.
template <class FMatch> void WalkTree(CTreeGridControl *ptgcTree, CTreeGridControl *ptgcResult, FMatch fMatch) {
  const CResultColumns rc = {ptgcTree->GetColumnIndex(IDENT(COLUMN_COMMAND)),
                             ptgcTree->GetColumnIndex(IDENT(COLUMN_SHORTCUT)),
                             ptgcTree->GetColumnIndex(IDENT(COLUMN_DESC))};
  const IDENT idShortcut(ITEM_SHORTCUT), idCommand(ITEM_COMMAND);
  // The next row to visit at each open level.
  CStaticStackArray<CTreeGridNode *> aptgnNext;
  CTreeGridNode *ptgnFirst = tgnFirstOf(ptgcTree->tgc_lhRoots);
  if (ptgnFirst != nullptr) aptgnNext.Push(ptgnFirst);
  while (aptgnNext.Count() > 0) {
    // A reference into the stack, so that the step to the sibling is stored in place. It must not
    // be used after the Push below, which may move the storage.
    CTreeGridNode *&ptgnAt = aptgnNext[aptgnNext.Count() - 1];
    CTreeGridNode *ptgn = ptgnAt;
    if (ptgn == nullptr) {
      aptgnNext.ssa_ctUsed--;
      continue;
    }
    // The level is moved on before the children are pushed, so the walk resumes at the sibling.
    // With rows H (children A and B) and K, the stack goes from H to K,A to K,B to K,null; the
    // null is popped and K follows.
    ptgnAt = ptgn->Next();
    if ((ptgn->tgn_idIdentifier == idShortcut || ptgn->tgn_idIdentifier == idCommand) && fMatch(ptgn, rc)) {
      AddResultRow(ptgcTree, rc, ptgn, ptgcResult);
    }
    CTreeGridNode *ptgnChild = ptgn->FirstChild();
    if (ptgnChild != nullptr) aptgnNext.Push(ptgnChild);
  }
}

} // namespace

CMetaPointer CCommandListFlagSource::GetObject(INDEX i) {
  // The source holds a single object, so only index 0 gives one. The pointer leads to the flag
  // itself and not to a copy, so a write through it changes the dialog's member.
  if (i != 0 || clfs_pbFlag == nullptr) return CMetaPointer();
  return CMetaPointer("BOOL", clfs_pbFlag);
}

CString guiCommandListKeyText(ULONG ulKeyCode) {
  CString strKey, strModifiers;
  guiGetKeyCodeText(ulKeyCode, strKey, strModifiers, FALSE);
  // Without modifiers the key stands alone, with no leading plus; "Ctrl" and "S" give "Ctrl+S".
  if (strModifiers.Length() == 0) return strKey;
  return strPrintF("%1+%2", strModifiers, strKey);
}

// Adds the matches to the result tree without clearing it; SearchText clears it beforehand. An
// empty text adds nothing, so emptying the command box empties the results.
void guiCommandListSearchText(CTreeGridControl *ptgcTree, const CString &strText, CTreeGridControl *ptgcResult) {
  if (ptgcTree == nullptr || ptgcResult == nullptr) return;
  std::string strNeedle(strText.ConstData());
  if (strNeedle.empty()) return;
  // Lowered once here, because ContainsNoCase lowers only the text that it searches.
  for (char &ch : strNeedle) ch = Lower(ch);
  WalkTree(ptgcTree, ptgcResult, [&](CTreeGridNode *ptgn, const CResultColumns &rc) {
    return ContainsNoCase(CellText(ptgn, rc.rc_iCommand), strNeedle.data(), strNeedle.size());
  });
}

void guiCommandListSearchKey(CTreeGridControl *ptgcTree, ULONG ulKeyCode, BOOL bIgnoreModifiers,
                             CTreeGridControl *ptgcResult) {
  if (ptgcTree == nullptr || ptgcResult == nullptr) return;
  WalkTree(ptgcTree, ptgcResult, [&](CTreeGridNode *ptgn, const CResultColumns &) {
    const ULONG ulData = ptgn->tgn_ulUserData;
    // Zero counts as no shortcut, so such a row is no match even when the key bits searched for
    // are zero too.
    if (ulData == 0) return FALSE;
    // Codes that differ only outside KEYCODE_KEY_MASK count as equal here. The casts give all
    // returns one type, which a lambda without a declared return type needs.
    if (bIgnoreModifiers) return BOOL((ulData & KEYCODE_KEY_MASK) == (ulKeyCode & KEYCODE_KEY_MASK));
    return BOOL(ulData == ulKeyCode);
  });
}

INDEX CCommandListKeyboardCapture::OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX) {
  // Only the direct press starts a search. The other events, and a capture whose dialog is gone,
  // are answered with TRUE and otherwise ignored.
  if (ket != KET_DIRECT_KEY_PRESS || clkc_pcldDialog == nullptr) return TRUE;
  const ULONG ulKeyCode = guiMakeKeyCode(ULONG(iKey)) & SHORTCUT_BITS;
  CCommandListDlg *pcld = clkc_pcldDialog;
  if (pcld->cld_pbcShortcutBox != nullptr) {
    guiEditSetValueText(CGuiObject::GetInterface(pcld->cld_pbcShortcutBox), guiCommandListKeyText(ulKeyCode));
  }
  pcld->SearchKey(ulKeyCode);
  return TRUE;
}

void CCommandListKeyboardCapture::OnCaptureReleased() {
  // The dialog's pointer is cleared only if it still names this capture, as the dialog's
  // destructor may have cleared it already.
  if (clkc_pcldDialog != nullptr && clkc_pcldDialog->cld_pclkcCapture == this) {
    clkc_pcldDialog->cld_pclkcCapture = nullptr;
  }
  clkc_pcldDialog = nullptr;
  // The capture functions leave their receiver to its owner: a released capture is of no more use.
  memDeleteObject(this);
}

// The check box's data source points at this dialog's own member, the one that SearchKey reads.
CCommandListDlg::CCommandListDlg() { cld_clfsFlag.clfs_pbFlag = &cld_bIgnoreModifiers; }

CCommandListDlg::~CCommandListDlg() {
  if (cld_pclkcCapture != nullptr) {
    // The capture outliving its dialog would write into freed memory.
    CCommandListKeyboardCapture *pclkc = cld_pclkcCapture;
    // Both links are cut before the release, so that OnCaptureReleased finds no dialog to write
    // to. A capture still in force is released and deletes itself there; one that is not in force
    // is deleted here, so it is freed once either way.
    cld_pclkcCapture = nullptr;
    pclkc->clkc_pcldDialog = nullptr;
    if (guiGetKeyboardCapturer() == pclkc) {
      guiReleaseKeyboardCapture();
    } else {
      memDeleteObject(pclkc);
    }
  }
}

BOOL CCommandListDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  ISplitterNode *pisn = guiCreateSplitter(pgnHost, 0.5f, GNodeDirection(1), IDENT("Ident.CommandListDlgSplitter"));
  if (pisn != nullptr) ISplitterNode::RestoreRatio(pisn);
  CGuiNode *pgnSplitter = pisn != nullptr ? pisn->GetNode() : nullptr;

  CGNodeRect rcTabs(CGNCFixed(5), CGNCFixed(5), CGNCGlued(5), CGNCGlued(5));
  // With a splitter the tabs end at its upper edge and the results begin at its lower one, so both
  // follow when it moves. Without one both areas keep their margins to the host.
  if (pgnSplitter != nullptr) rcTabs.SetBottom(CGNCTarget(pgnSplitter, GNS_TOP, 0));
  cld_pitcTabs = guiCreateTabControl(pgnHost, rcTabs, IDENT(), FALSE);
  if (cld_pitcTabs != nullptr) {
    cld_ptgcActive = MakeCommandTab(cld_pitcTabs, "Active commands", "Tab.ActiveCommands");
    cld_ptgcAll = MakeCommandTab(cld_pitcTabs, "All commands", "Tab.AllCommands");
    CTabControl *ptc = static_cast<CTabControl *>(cld_pitcTabs->GetNode());
    CTabItem *pti = ptc != nullptr ? ptc->FindTab(IDENT("Tab.ActiveCommands")) : nullptr;
    if (pti != nullptr) cld_pitcTabs->SetActiveTab(pti->ti_pgniPage);
  }

  // The bottom margin of 48 leaves room for two rows of input: the command box from 46 to 26 above
  // the lower edge and the shortcut box from 25 to 5.
  CGNodeRect rcResult(CGNCFixed(5), CGNCFixed(5), CGNCGlued(5), CGNCGlued(48));
  if (pgnSplitter != nullptr) rcResult.SetTop(CGNCTarget(pgnSplitter, GNS_BOTTOM, 0));
  cld_ptgcResult = MakeTree(pgnHost, rcResult);
  if (cld_ptgcResult != nullptr) {
    cld_ptgcResult->AddColumn("Router", IDENT(), 0.4f, IDENT(COLUMN_ROUTER));
    cld_ptgcResult->AddColumn("Shortcut", IDENT(), 0.2f, IDENT(COLUMN_SHORTCUT));
    cld_ptgcResult->AddColumn("Command", IDENT(), 0.4f, IDENT(COLUMN_COMMAND));
    cld_ptgcResult->AddColumn("Desc", IDENT(), 0.4f, IDENT(COLUMN_DESC));
  }

  cld_pbcCommandBox = guiCreateControl(pgnHost, IDENT("Control.TextBox"),
                                       CGNodeRect(CGNCFixed(5), CGNCGlued(46), CGNCGlued(5), CGNCGlued(26)), IDENT());
  if (cld_pbcCommandBox != nullptr) {
    // The first text is set before the subscription, so it does not start a search.
    guiEditSetValueText(CGuiObject::GetInterface(cld_pbcCommandBox), "");
    guiAttachLabelAugment(cld_pbcCommandBox, "Enter command(s)", 110);
    guiSubscribeEvent(cld_pbcCommandBox, IDENT("Text changed event"), this, &CCommandListDlg::OnCommandTextChanged,
                      "Desc.CommandListDlg");
  }
  cld_pbcShortcutBox = guiCreateControl(pgnHost, IDENT("Control.TextBox"),
                                        CGNodeRect(CGNCFixed(5), CGNCGlued(25), CGNCGlued(125), CGNCGlued(5)), IDENT());
  if (cld_pbcShortcutBox != nullptr) {
    IGuiObject *pibc = CGuiObject::GetInterface(cld_pbcShortcutBox);
    guiEditSetValueText(pibc, "");
    guiEditSetMode(pibc, 1);
    guiAttachLabelAugment(cld_pbcShortcutBox, "Press shortcut key(s)", 110);
    guiSubscribeEvent(cld_pbcShortcutBox, IDENT("Event.Activate"), this, &CCommandListDlg::OnShortcutBoxActivated,
                      "Desc.CommandListDlg");
    guiSubscribeEvent(cld_pbcShortcutBox, IDENT("Event.Deactivate"), this,
                      &CCommandListDlg::OnShortcutBoxDeactivated, "Desc.CommandListDlg");
  }
  CBaseControl *pbcCheck = guiCreateControl(
      pgnHost, IDENT("Control.CheckBox"), CGNodeRect(CGNCGlued(120), CGNCGlued(25), CGNCGlued(5), CGNCGlued(5)),
      IDENT());
  if (pbcCheck != nullptr) {
    pbcCheck->SetCaption("Ignore modifiers");
    pbcCheck->SetDataPath(CDataPath(&cld_clfsFlag), "Ignore modifiers");
  }

  if (cld_ptgcActive != nullptr) {
    // This tree holds only what can be reached from the super router, while the other one lists
    // the registered handlers whether or not a router leads to them. Both are a snapshot taken as
    // the dialog is created.
    FillFromRouter(cld_ptgcActive, guiGetSuperCommandRouter(), "CommandRouter.Super", 0);
  }
  if (cld_ptgcAll != nullptr) {
    CStaticStackArray<IDENT> aidHandlers;
    guiListCommandHandlers(aidHandlers);
    for (INDEX i = 0; i < aidHandlers.Count(); i++) {
      CCommandHandler *pch = guiFindCommandHandler(aidHandlers[i]);
      if (pch != nullptr) AddHandler(cld_ptgcAll, pch, CString(aidHandlers[i].ConstData()));
    }
  }
  // The caption says so because AddHandler then also lists commands that have no shortcut.
  if (guiIsDebugCommandRouterActive()) {
    ICaptionAugment *pica = ICaptionAugment::Find(pgnHost);
    if (pica != nullptr) pica->AddSuffix("[Debug mode]", IDENT("CaptionModifier.DebugDisplay"), 1000);
  }
  // The focus starts on the tree and not on the shortcut box, whose activation would capture the
  // keyboard.
  if (cld_ptgcActive != nullptr) guiSetFocusedControl(cld_ptgcActive);
  return TRUE;
}

BOOL CCommandListDlg::OnHostTerminate() {
  // Ends the dialog's own capture while the dialog still exists; a capture held by someone else is
  // left alone.
  if (cld_pclkcCapture != nullptr && guiGetKeyboardCapturer() == cld_pclkcCapture) guiReleaseKeyboardCapture();
  // The handle may name another dialog or none by now, so it is cleared only when it names this
  // one.
  if (OpenDialog().Get() == this) OpenDialog() = nullptr;
  return FALSE;
}

// Lists the router's handler and then descends into the sub-routers, each under its type as
// caption. A router without a handler gets no row, yet its sub-routers are still visited. Depths 0
// to 63 are listed and 64 is reported. A handler reached by two paths appears twice.
void CCommandListDlg::FillFromRouter(CTreeGridControl *ptgc, CCommandRouter *pcr, const CString &strType,
                                     INDEX iDepth) {
  if (pcr == nullptr) return;
  if (iDepth >= MAX_ROUTER_DEPTH) {
    conError("Command list: routers nest deeper than %1 levels under '%2'; the rest is not listed\n",
             MAX_ROUTER_DEPTH, strType);
    return;
  }
  CCommandHandler *pch = pcr->cr_pfnGetHandler != nullptr ? pcr->cr_pfnGetHandler(pcr->cr_pvData) : nullptr;
  if (pch != nullptr) AddHandler(ptgc, pch, strType);
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    const CommandSubRouter &csr = pcr->cr_acrSubRouters[i];
    FillFromRouter(ptgc, csr.csr_pcrRouter, CString(csr.csr_idType.ConstData()), iDepth + 1);
  }
}

// Adds a row for the handler and under it one for each binding of a command: two shortcuts give
// two rows with the same name. A command without a binding gets a row only in debug mode, and that
// row has no shortcut text.
void CCommandListDlg::AddHandler(CTreeGridControl *ptgc, CCommandHandler *pch, const CString &strText) {
  CTreeGridNode *ptgnHandler =
      ptgc->AddNode(nullptr, pch->ch_arcCommands.Count() > 0, FALSE, TRUE, IDENT(ITEM_HANDLER));
  if (ptgnHandler == nullptr) return;
  ptgc->SetTextValue(ptgnHandler, IDENT(COLUMN_COMMAND), strText, IDENT());
  const BOOL bDebug = guiIsDebugCommandRouterActive();
  for (INDEX iCommand = 0; iCommand < pch->ch_arcCommands.Count(); iCommand++) {
    const RegisteredCommand &rc = pch->ch_arcCommands[iCommand];
    const CString strName(rc.rc_idCommand.ConstData());
    const CString strDesc(rc.rc_idTooltip.ConstData());
    BOOL bBound = FALSE;
    for (INDEX iBinding = 0; iBinding < pch->ch_acsShortcuts.Count(); iBinding++) {
      const CommandShortcut &cs = pch->ch_acsShortcuts[iBinding];
      if (cs.cs_idCommand != rc.rc_idCommand) continue;
      bBound = TRUE;
      // The binding holds only the shortcut's identifier; the key code is looked up by it, so the
      // row shows the code in force when the tree is filled.
      const ULONG ulKeyCode = guiGetShortcut(cs.cs_idShortcut).rs_ulKeyCode;
      CTreeGridNode *ptgn = ptgc->AddNode(ptgnHandler, FALSE, FALSE, TRUE, IDENT(ITEM_SHORTCUT));
      if (ptgn == nullptr) continue;
      ptgc->SetTextValue(ptgn, IDENT(COLUMN_COMMAND), strName, IDENT());
      ptgc->SetTextValue(ptgn, IDENT(COLUMN_SHORTCUT), guiCommandListKeyText(ulKeyCode), IDENT());
      ptgc->SetTextValue(ptgn, IDENT(COLUMN_DESC), strDesc, IDENT());
      // guiCommandListSearchKey compares this number and not the text shown in the shortcut
      // column.
      ptgc->SetNodeData(ptgn, ulKeyCode);
    }
    if (bBound || !bDebug) continue;
    CTreeGridNode *ptgn = ptgc->AddNode(ptgnHandler, FALSE, FALSE, TRUE, IDENT(ITEM_COMMAND));
    if (ptgn == nullptr) continue;
    ptgc->SetTextValue(ptgn, IDENT(COLUMN_COMMAND), strName, IDENT());
    ptgc->SetTextValue(ptgn, IDENT(COLUMN_DESC), strDesc, IDENT());
  }
}

// The identifiers must be the ones CreateControls gave the tabs. The tree returned can be null
// when its tab could not be made, which both search functions accept.
CTreeGridControl *CCommandListDlg::GetSearchedTree() {
  if (cld_pitcTabs == nullptr) return nullptr;
  const IDENT idTab = cld_pitcTabs->GetActiveTab();
  if (idTab == IDENT("Tab.ActiveCommands")) return cld_ptgcActive;
  if (idTab == IDENT("Tab.AllCommands")) return cld_ptgcAll;
  return nullptr;
}

void CCommandListDlg::SearchText(const CString &strText) {
  if (cld_ptgcResult == nullptr) return;
  cld_ptgcResult->ClearTree(TRUE);
  guiCommandListSearchText(GetSearchedTree(), strText, cld_ptgcResult);
}

void CCommandListDlg::SearchKey(ULONG ulKeyCode) {
  if (cld_ptgcResult == nullptr) return;
  cld_ptgcResult->ClearTree(TRUE);
  // The flag is read at each search, so a change of the check box counts from the next key
  // pressed.
  guiCommandListSearchKey(GetSearchedTree(), ulKeyCode, cld_bIgnoreModifiers, cld_ptgcResult);
}

INDEX CCommandListDlg::OnCommandTextChanged(void *pContext, CGuiObject *) {
  // pContext is the dialog passed as receiver at the subscription; the handlers for the shortcut
  // box rely on the same.
  CCommandListDlg *pcld = static_cast<CCommandListDlg *>(pContext);
  if (pcld->cld_pbcCommandBox == nullptr) return FALSE;
  pcld->SearchText(guiEditGetEnteredText(CGuiObject::GetInterface(pcld->cld_pbcCommandBox)));
  return TRUE;
}

INDEX CCommandListDlg::OnShortcutBoxActivated(void *pContext, CGuiObject *) {
  CCommandListDlg *pcld = static_cast<CCommandListDlg *>(pContext);
  // A capture already running is not replaced, whoever holds it.
  if (guiIsKeyboardCaptured()) return TRUE;
  CCommandListKeyboardCapture *pclkc = memNew<CCommandListKeyboardCapture>();
  pclkc->clkc_pcldDialog = pcld;
  // The dialog and the capture are linked before the start, so a key that arrives at once finds
  // its dialog. If the start fails, the link is undone and the capture deleted here, since no
  // release will do it.
  pcld->cld_pclkcCapture = pclkc;
  if (!guiStartKeyboardCapture(pclkc)) {
    pcld->cld_pclkcCapture = nullptr;
    memDeleteObject(pclkc);
  }
  return TRUE;
}

INDEX CCommandListDlg::OnShortcutBoxDeactivated(void *pContext, CGuiObject *) {
  CCommandListDlg *pcld = static_cast<CCommandListDlg *>(pContext);
  if (pcld->cld_pclkcCapture != nullptr && guiGetKeyboardCapturer() == pcld->cld_pclkcCapture) {
    // The release ends in OnCaptureReleased, which clears the dialog's pointer and deletes the
    // capture, so neither may be used after this.
    guiReleaseKeyboardCapture();
  }
  return TRUE;
}

CCommandListDlg *guiGetCommandListDlg() { return OpenDialog().Get(); }

INDEX guiToggleCommandList(void *) {
  CCommandListDlg *pcldOpen = OpenDialog().Get();
  if (pcldOpen != nullptr) {
    pcldOpen->Close();
    OpenDialog() = nullptr;
    return 1;
  }
  CCommandListDlg *pcld = memNew<CCommandListDlg>();
  // Held across the creation: the host's augment takes the dialog's lasting reference.
  CSmartObject::AddRef(pcld);
  // Stored before the creation, so guiGetCommandListDlg already finds the dialog while its
  // controls are being made.
  OpenDialog() = pcld;
  Box2l box;
  guiGetCenteredBox(box, 640, 480);
  if (pcld->Create(CGNodeRect(box), "Command list", IDENT("Ident.CommandListDlg"), 0x1271, IDENT("Panel.Base"),
                   nullptr) != nullptr) {
    pcld->Activate();
    // From here on the host's reference alone keeps the dialog alive. It may be gone once DoModal
    // returns, so pcld is not touched after that call.
    CSmartObject::Release(pcld);
    pcld->DoModal();
    return 1;
  }
  // The creation failed: the handle is emptied and the reference taken above is given back, so the
  // next call starts afresh.
  OpenDialog() = nullptr;
  CSmartObject::Release(pcld);
  return 1;
}

void guiRegisterCommandListCommand(CCommandHandler *pchSuper) {
  CCommandHandler::RegisterCommand(pchSuper, "Command.ShowCommandListDlg", "Show list of available commands",
                                   &guiToggleCommandList, nullptr);
  // The command and its shortcut share one identifier, and AddHandler finds the key code by the
  // latter, so this command also appears in its own list.
  CCommandHandler::BindShortcut(pchSuper, "Command.ShowCommandListDlg", "Command.ShowCommandListDlg",
                                0x20000051UL, CAE_DIRECT_KEYPRESS, nullptr);
}
