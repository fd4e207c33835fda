// The tree grid's mouse handling, navigation, text search, and its commands and keys.

#include "gui/advanced/TreeGridControl.h"
#include "gui/advanced/TreeGridInternal.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/platform/KeyTable.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/commondialogs/EntryDialogs.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <algorithm>

namespace {

// Turns clicks, commands and keys into changes of focus, selection and expansion. Hit tests, span
// selection and scrolling compare against the top, height and bottom stored in each row, so a
// layout must have run before they mean anything. Keys arrive through the command handler built by
// tgcEnsureCommandHandler; its functions recover the tree from the context pointer, mostly act on
// tgc_ptgnFocused, and move by the display-order helpers. The search starts from the focused row
// and wraps round once.
constexpr SLONG TG_EXPAND_CLICK_WIDTH = 12;

} // namespace

// ---- Hit test and display order ----

CTreeGridNode *CTreeGridControl::FindNodeAt(const Vector2l &vPoint) {
  // Goes down one level at a time, because a row's bottom includes its open children. With rows 20
  // high, a root at 0 with two open children spans 0 to 60: y = 45 hits the root, then the second
  // child at 40 to 60. At y = 10 no child matches and the root stays the answer.
  const CIntrusiveList *pil = &tgc_lhRoots;
  CTreeGridNode *ptgnFound = nullptr;
  for (;;) {
    CTreeGridNode *ptgnHit = nullptr;
    for (CTreeGridNode *ptgn = tgnFirstOf(*pil); ptgn != nullptr; ptgn = ptgn->Next()) {
      // The bottom is exclusive, so a point on the border of two rows belongs to the lower one.
      if (ptgn->tgn_slTop <= vPoint.y && vPoint.y < ptgn->tgn_slBottom) {
        ptgnHit = ptgn;
        break;
      }
    }
    if (ptgnHit == nullptr) return ptgnFound;
    ptgnFound = ptgnHit;
    if (!ptgnHit->IsExpanded()) return ptgnFound;
    pil = &ptgnHit->tgn_lhChildren;
  }
}

// Display order is a row, then its open children, then its next sibling. Where neither exists, the
// climb takes the next sibling of the nearest ancestor that has one; past the last row it ends at
// null.
CTreeGridNode *CTreeGridControl::GetNextVisibleNode(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return nullptr;
  if (ptgn->IsExpanded() && ptgn->FirstChild() != nullptr) return ptgn->FirstChild();
  for (CTreeGridNode *ptgnUp = ptgn; ptgnUp != nullptr; ptgnUp = ptgnUp->tgn_ptgnParent) {
    if (ptgnUp->Next() != nullptr) return ptgnUp->Next();
  }
  return nullptr;
}

// Null asks for the last row displayed in the whole tree. A given row asks for its last displayed
// descendant, and the answer is null when it shows no children; GetPrevVisibleNode relies on that
// to fall back to the sibling itself.
CTreeGridNode *CTreeGridControl::GetLastVisibleNode(CTreeGridNode *ptgn) {
  CTreeGridNode *ptgnLast = nullptr;
  if (ptgn == nullptr) {
    ptgnLast = tgnLastOf(tgc_lhRoots);
  } else {
    if (!ptgn->IsExpanded() || ptgn->LastChild() == nullptr) return nullptr;
    ptgnLast = ptgn->LastChild();
  }
  while (ptgnLast != nullptr && ptgnLast->IsExpanded() && ptgnLast->LastChild() != nullptr) {
    ptgnLast = ptgnLast->LastChild();
  }
  return ptgnLast;
}

// The reverse of GetNextVisibleNode: the row above is the deepest last row open under the previous
// sibling, that sibling if nothing is open below it, or the parent for a first child.
CTreeGridNode *CTreeGridControl::GetPrevVisibleNode(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return nullptr;
  CTreeGridNode *ptgnPrev = ptgn->Previous();
  if (ptgnPrev == nullptr) return ptgn->tgn_ptgnParent;
  CTreeGridNode *ptgnLast = GetLastVisibleNode(ptgnPrev);
  return ptgnLast != nullptr ? ptgnLast : ptgnPrev;
}

void CTreeGridControl::EnsureNodeVisible(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return;
  const SLONG slH = guiGetClientBox(this).GetHeight();
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  // Both tests use the offset read at the start. They can both apply only to a row taller than the
  // view, and then the second one wins and shows its bottom edge.
  if (ptgn->tgn_slTop < vOffset.y) guiSetPhysicalOffset(this, {vOffset.x, ptgn->tgn_slTop});
  // Measures the row alone, without its open children. With offset 100 and a view 200 high, a row
  // at 310 of height 20 ends at 330, which is past 300, so the offset becomes 130.
  const SLONG slRowBottom = ptgn->tgn_slTop + ptgn->tgn_slHeight;
  if (slRowBottom > vOffset.y + slH) guiSetPhysicalOffset(this, {vOffset.x, slRowBottom - slH});
}

void CTreeGridControl::MoveFocusTo(CTreeGridNode *ptgn) {
  // The step helpers give null at either end of the tree, so a move past the edge leaves the focus
  // where it was.
  if (ptgn == nullptr) return;
  SetFocusedNode(ptgn);
  EnsureNodeVisible(ptgn);
  guiInvalidateNode(this);
}

// ---- Search ----

namespace {

// Travels through the walk as its context pointer. s_bPassed records whether the current pass has
// met the start row.
struct CSearch {
  BOOL s_bPassed = FALSE;
  BOOL s_bFirstPass = TRUE;
  CString s_strText;
  CTreeGridNode *s_ptgnStart = nullptr;
  CTreeGridNode *s_ptgnResult = nullptr;
};

BOOL RowContains(CTreeGridNode *ptgn, const CString &strText) {
  for (INDEX i = 0; i < ptgn->tgc_atgvValues.sa_ctCount; i++) {
    const ITreeGridValue *ptgv = ptgn->tgc_atgvValues[i].tgv_ptgvValue;
    if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_TEXT) continue;
    const CString &strCell = static_cast<const CTreeGridTextValue *>(ptgv)->tgtv_strText;
    // The result is a position, so 0 is a match at the very start of the cell.
    if (strFindNoCase(strCell.ConstData(), strText.ConstData()) >= 0) return TRUE;
  }
  return FALSE;
}

INDEX SearchRow(CTreeGridNode *ptgn, void *pContext) {
  CSearch *ps = static_cast<CSearch *>(pContext);
  // The flag is read before the start row sets it, so that row counts as not yet passed. With rows
  // A B C D and start B, the first pass tests C and D, the second A and B. Without a start row the
  // first pass tests nothing and the second tests everything.
  const BOOL bBefore = ps->s_bPassed;
  if (ptgn == ps->s_ptgnStart) ps->s_bPassed = TRUE;
  const BOOL bSkip = ps->s_bFirstPass ? !bBefore : bBefore;
  if (bSkip || !RowContains(ptgn, ps->s_strText)) return 1;
  // The walk has to end at this match, because a later one would overwrite the result.
  ps->s_ptgnResult = ptgn;
  return -1;
}

} // namespace

CTreeGridNode *CTreeGridControl::FindNode(BOOL bBackwards) {
  CSearch s;
  // Searches for the text that CmdFind keeps in the control, so finding the next or previous match
  // needs no new question.
  s.s_strText = tgc_strLastSearch;
  s.s_ptgnStart = tgc_ptgnFocused;
  // The first pass searches after the start row, the second from the beginning up to and including it.
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    s.s_bFirstPass = iPass == 0;
    // Without this reset the second pass would take every row as already passed and skip them all.
    s.s_bPassed = FALSE;
    if (bBackwards) WalkBackwards(tgc_lhRoots, &SearchRow, &s);
    else WalkForwards(tgc_lhRoots, &SearchRow, &s);
    if (s.s_ptgnResult != nullptr) return s.s_ptgnResult;
  }
  return nullptr;
}

// ---- Mouse ----

namespace {

// Selects every row whose whole height lies in the span, whether it shows or not.
struct CSpanSelect {
  CTreeGridControl *ss_ptgc;
  SLONG ss_slStart, ss_slEnd;
};
INDEX SelectInSpan(CTreeGridNode *ptgn, void *pContext) {
  CSpanSelect *pss = static_cast<CSpanSelect *>(pContext);
  // Uses the row's own height, not its bottom, so an open parent at the end of the span counts
  // even when its children reach beyond. A span of 20 to 60 takes the rows of height 20 at 20 and
  // at 40.
  if (!ptgn->IsSelected() && ptgn->tgn_slTop >= pss->ss_slStart &&
      ptgn->tgn_slTop + ptgn->tgn_slHeight <= pss->ss_slEnd) {
    pss->ss_ptgc->SelectNode(ptgn);
  }
  return 1;
}

} // namespace

BOOL CTreeGridControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met != MET_LMOUSE_DOWN && met != MET_LMOUSE_DOWN2X) return CBaseControl::OnMouse(met, vPoint);
  const ULONG ulMods = guiGetModifierState();
  const BOOL bCtrl = (ulMods & KEY_MOD_CTRL) != 0;
  const BOOL bShift = (ulMods & KEY_MOD_SHIFT) != 0;
  CTreeGridNode *ptgnHit = FindNodeAt(vPoint);
  // Tested before the double click, so a second quick click on the icon acts on the icon again.
  // Both edges are exclusive: with the icon at x = 4, positions 5 to 15 count. Any row hit in this
  // strip consumes the click, openable or not.
  if (ptgnHit != nullptr && (tgc_ulFlags & TGF_USE_EXPAND_ICON) && vPoint.x > ptgnHit->tgn_slExpandIconX &&
      vPoint.x < ptgnHit->tgn_slExpandIconX + TG_EXPAND_CLICK_WIDTH) {
    if (bCtrl) ExpandRecursive(ptgnHit, ptgnHit->IsExpanded());
    else ExecuteNode(ptgnHit, TGNET_EXPAND_ICON);
    return TRUE;
  }
  if (met == MET_LMOUSE_DOWN2X) {
    if (ptgnHit != nullptr) ExecuteNode(ptgnHit, TGNET_DOUBLE_CLICK);
    return TRUE;
  }
  // A click where there is no row is consumed and leaves focus and selection as they were.
  if (ptgnHit == nullptr) return TRUE;
  // Without multiple selection, Ctrl and Shift have no effect on a row click, which just moves the
  // focus.
  if (!(tgc_ulFlags & TGF_NO_MULTISELECT)) {
    // The span runs from the focused row to the clicked one, in either direction, and adds to the
    // existing selection. The focus then moves to the clicked row, so the next Shift click starts
    // from there.
    if (bShift && tgc_ptgnFocused != nullptr) {
      CTreeGridNode *ptgnFocused = tgc_ptgnFocused;
      CSpanSelect ss{this, std::min(ptgnFocused->tgn_slTop, ptgnHit->tgn_slTop),
                     std::max(ptgnFocused->tgn_slTop + ptgnFocused->tgn_slHeight,
                              ptgnHit->tgn_slTop + ptgnHit->tgn_slHeight)};
      WalkForwards(tgc_lhRoots, &SelectInSpan, &ss);
      SetFocusedNode(ptgnHit);
      return TRUE;
    }
    if (bCtrl) {
      // With nothing selected, the focused row stands for the selection: a Ctrl click on B while A
      // has the focus selects both A and B.
      if (tgc_atgnSelection.Count() == 0) {
        if (tgc_ptgnFocused != nullptr) SelectNode(tgc_ptgnFocused);
        SelectNode(ptgnHit); // nothing when it was the focused row
      } else {
        ToggleNodeSelection(ptgnHit);
      }
    } else {
      DeselectAll();
    }
  }
  MoveFocusTo(ptgnHit);
  return TRUE;
}

// ---- Commands ----

namespace {

CTreeGridControl *TreeOf(void *pContext) {
  // The context has to be a CGuiObject pointer, since a cast from void * cannot adjust it. The
  // class is then checked, so a command that reaches another kind of object returns 0 and does
  // nothing.
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CTreeGridControl::mdGetStaticType()) ? static_cast<CTreeGridControl *>(pgo) : nullptr;
}

BOOL MultiSelect(CTreeGridControl *ptgc) { return !(ptgc->tgc_ulFlags & TGF_NO_MULTISELECT); }

// The focused row's list: its siblings and itself.
CTreeGridNode *FirstOfFocusedList(CTreeGridControl *ptgc) {
  // Callers must have checked that a row has the focus, as it is dereferenced without a test.
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  return ptgn->tgn_ptgnParent != nullptr ? ptgn->tgn_ptgnParent->FirstChild() : tgnFirstOf(ptgc->tgc_lhRoots);
}

// Like MoveFocusTo, but it does not itself invalidate the control.
void FocusAndReveal(CTreeGridControl *ptgc, CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return;
  ptgc->SetFocusedNode(ptgn);
  ptgc->EnsureNodeVisible(ptgn);
}

void FocusTheTree(CTreeGridControl *ptgc) {
  IActivationAugment *piaa = IActivationAugment::Find(ptgc);
  if (piaa != nullptr) piaa->Activate(IDENT());
}

// The body must return on each of its paths, because nothing follows it. A comma in the body must
// stand inside parentheses: braces do not protect it, and the preprocessor would read it as the
// start of another argument.
#define TREE_COMMAND(name, body)                                                                               \
  INDEX name(void *pContext) {                                                                                 \
    CTreeGridControl *ptgc = TreeOf(pContext);                                                                 \
    if (ptgc == nullptr) return 0;                                                                             \
    body;                                                                                                      \
  }

TREE_COMMAND(CmdRefresh, ptgc->Rebuild(); guiInvalidateNode(ptgc); return 1)
TREE_COMMAND(CmdSelectAll, {
  if (!MultiSelect(ptgc) || ptgc->tgc_ptgnFocused == nullptr) return 1;
  ptgc->DeselectAll();
  for (CTreeGridNode *ptgn = FirstOfFocusedList(ptgc); ptgn != nullptr; ptgn = ptgn->Next()) ptgc->SelectNode(ptgn);
  guiInvalidateNode(ptgc);
  return 1;
})
TREE_COMMAND(CmdDeselectAll, ptgc->DeselectAll(); guiInvalidateNode(ptgc); return 1)
TREE_COMMAND(CmdInvert, {
  if (!MultiSelect(ptgc) || ptgc->tgc_ptgnFocused == nullptr) return 1;
  for (CTreeGridNode *ptgn = FirstOfFocusedList(ptgc); ptgn != nullptr; ptgn = ptgn->Next()) {
    // Toggles the focused row and its siblings; a selection at other levels stays, whereas
    // CmdSelectAll clears everything first.
    ptgc->ToggleNodeSelection(ptgn);
  }
  guiInvalidateNode(ptgc);
  return 1;
})
TREE_COMMAND(CmdMoveUp, ptgc->MoveFocusTo(ptgc->GetPrevVisibleNode(ptgc->tgc_ptgnFocused)); return 1)
TREE_COMMAND(CmdMoveDown, ptgc->MoveFocusTo(ptgc->GetNextVisibleNode(ptgc->tgc_ptgnFocused)); return 1)
TREE_COMMAND(CmdMoveToTop, FocusAndReveal(ptgc, tgnFirstOf(ptgc->tgc_lhRoots)); return 1)
TREE_COMMAND(CmdMoveToBottom, {
  CTreeGridNode *ptgnLast = ptgc->GetLastVisibleNode(nullptr);
  FocusAndReveal(ptgc, ptgnLast);
  return 1;
})
TREE_COMMAND(CmdExpand, {
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  if (ptgn == nullptr) return 1;
  if (ptgn->IsOpenable() && !ptgn->IsExpanded()) ptgc->ExpandNode(ptgn);
  else FocusAndReveal(ptgc, ptgc->GetNextVisibleNode(ptgn));
  return 1;
})
TREE_COMMAND(CmdCollapse, {
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  if (ptgn == nullptr) return 1;
  if (ptgn->IsOpenable() && ptgn->IsExpanded()) ptgc->CollapseNode(ptgn);
  else if (ptgn->tgn_ptgnParent != nullptr) FocusAndReveal(ptgc, ptgn->tgn_ptgnParent);
  else FocusAndReveal(ptgc, tgnFirstOf(ptgc->tgc_lhRoots));
  return 1;
})
TREE_COMMAND(CmdExecute, {
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  if (ptgn == nullptr) return 1;
  return ptgc->ExecuteNode(ptgn, TGNET_DOUBLE_CLICK);
})
TREE_COMMAND(CmdEditFocused, {
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  if (ptgn == nullptr) return 0;
  for (INDEX i = 0; i < ptgn->tgc_atgvValues.sa_ctCount; i++) {
    ITreeGridValue *ptgv = ptgn->tgc_atgvValues[i].tgv_ptgvValue;
    if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_CONTROL) continue;
    CBaseControl *pbc = ptgv->GetCellControl();
    // No break follows, so each control cell in the row gets the message, not just the first.
    if (pbc != nullptr) guiSendMessage(pbc, IDENT("Message.ModificationRequested"));
  }
  return 0;
})
TREE_COMMAND(CmdToggle, {
  if (MultiSelect(ptgc) && ptgc->tgc_ptgnFocused != nullptr) ptgc->ToggleNodeSelection(ptgc->tgc_ptgnFocused);
  return 1;
})
TREE_COMMAND(CmdToggleAndDown, {
  CTreeGridNode *ptgn = ptgc->tgc_ptgnFocused;
  if (ptgn == nullptr) return 1;
  if (MultiSelect(ptgc)) ptgc->ToggleNodeSelection(ptgn);
  ptgc->MoveFocusTo(ptgc->GetNextVisibleNode(ptgn));
  return 1;
})
TREE_COMMAND(CmdFindNext, {
  FocusAndReveal(ptgc, ptgc->FindNode(FALSE));
  FocusTheTree(ptgc);
  return 1;
})
TREE_COMMAND(CmdFindPrev, {
  FocusAndReveal(ptgc, ptgc->FindNode(TRUE));
  FocusTheTree(ptgc);
  return 1;
})
TREE_COMMAND(CmdFind, {
  if (!guiAskForText("Find", "Find what:", ptgc->tgc_strLastSearch, FALSE, 1)) return 1;
  FocusAndReveal(ptgc, ptgc->FindNode(FALSE));
  FocusTheTree(ptgc);
  return 1;
})

// Key numbers of the key table.
const ULONG K_R = 35, K_A = 48, K_F = 51, K_F3 = 83, K_TILDE = 97, K_ENTER = 101, K_SPACE = 102, K_UP = 128,
            K_DOWN = 129, K_LEFT = 130, K_RIGHT = 131, K_INSERT = 132, K_HOME = 134, K_END = 135, K_NUM_MUL = 162;
// Modifiers are combined with a key number in one ULONG, as in CT | K_R, so the two must not share
// bits.
const ULONG CT = KEY_MOD_CTRL, SH = KEY_MOD_SHIFT;
// A further bit in the same ULONG, used to give MoveUp and MoveDown a second binding on the arrow
// keys.
const ULONG SPACE_HELD = 1UL << 28;
const CommandActivationEvent PRESS = CAE_DIRECT_KEYPRESS, HELD = CAE_DIRECT_PRESSANDHELD;

struct CTreeCommand {
  const char *tc_strCommand;
  const char *tc_strDescription;
  FCommandFunction tc_pfExecute;
};
// Refers to its command by name, and several bindings may name the same one.
struct CTreeBinding {
  const char *tb_strCommand;
  const char *tb_strShortcut; // "" for an unnamed binding
  ULONG tb_ulKey;
  CommandActivationEvent tb_cae;
};

// The names tie this table to TREE_BINDINGS, so a name changed here must change there too, spaces
// included, as in "Toggle selection 2".
const CTreeCommand TREE_COMMANDS[] = {
    {"RefreshTree", "", &CmdRefresh},
    {"SelectAll", "", &CmdSelectAll},
    {"DeselectAll", "", &CmdDeselectAll},
    {"InvertSelection", "", &CmdInvert},
    {"MoveUp", "", &CmdMoveUp},
    {"MoveDown", "", &CmdMoveDown},
    {"MoveToTop", "", &CmdMoveToTop},
    {"MoveToBottom", "", &CmdMoveToBottom},
    {"Expand", "", &CmdExpand},
    {"Collapse", "", &CmdCollapse},
    {"Execute", "", &CmdExecute},
    {"Command.EditFocusedNode", "", &CmdEditFocused},
    {"Toggle selection", "", &CmdToggle},
    {"Toggle selection 2", "", &CmdToggleAndDown},
    {"Command.FindTreeNode", "Activate find dialog", &CmdFind},
    {"Command.FindNextNode", "Find next tree node", &CmdFindNext},
    {"Command.FindPrevNode", "Find prev tree node", &CmdFindPrev},
};

// MoveToTop and MoveToBottom each have two rows, with and without Ctrl. HELD rows use the
// press-and-held event, the others a single key press.
const CTreeBinding TREE_BINDINGS[] = {
    {"RefreshTree", "Refresh", CT | K_R, PRESS},
    {"SelectAll", "SelectAll", CT | K_A, PRESS},
    {"DeselectAll", "DeselectAll", K_TILDE, PRESS},
    {"InvertSelection", "InvertSelection", K_NUM_MUL, PRESS},
    {"MoveUp", "MoveUp", K_UP, HELD},
    {"MoveUp", "", SPACE_HELD | K_UP, HELD},
    {"MoveDown", "MoveDown", K_DOWN, HELD},
    {"MoveDown", "", SPACE_HELD | K_DOWN, HELD},
    {"MoveToTop", "MoveToTop", K_HOME, PRESS},
    {"MoveToTop", "MoveToTop", CT | K_HOME, PRESS},
    {"MoveToBottom", "MoveToBottom", K_END, PRESS},
    {"MoveToBottom", "MoveToBottom", CT | K_END, PRESS},
    {"Expand", "", K_RIGHT, PRESS},
    {"Collapse", "", K_LEFT, HELD},
    {"Execute", "Execute", K_ENTER, HELD},
    {"Command.EditFocusedNode", "", CT | K_ENTER, PRESS},
    {"Toggle selection", "", K_SPACE, PRESS},
    {"Toggle selection 2", "", K_INSERT, HELD},
    {"Command.FindTreeNode", "", CT | K_F, PRESS},
    {"Command.FindNextNode", "", K_F3, PRESS},
    {"Command.FindPrevNode", "", SH | K_F3, PRESS},
};

} // namespace

// The handler registry is emptied when the GUI stops: the handler is made again when it is missing.
void tgcEnsureCommandHandler() {
  // Makes repeated calls harmless: an existing handler is left alone, with its commands and
  // bindings.
  if (guiFindCommandHandler(IDENT(TGC_COMMAND_HANDLER)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(TGC_COMMAND_HANDLER));
  // Commands go in before shortcuts, so that the names the bindings refer to are already
  // registered.
  for (const CTreeCommand &tc : TREE_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, tc.tc_strCommand, tc.tc_strDescription, tc.tc_pfExecute, nullptr);
  }
  for (const CTreeBinding &tb : TREE_BINDINGS) {
    CCommandHandler::BindShortcut(pch, tb.tb_strCommand, tb.tb_strShortcut, tb.tb_ulKey, tb.tb_cae, nullptr);
  }
}
