// The tree grid's layout and painting: rows placed in the control's logical space, backgrounds by row state,
// grid lines, expand icons, cell icons and texts.

#include "gui/advanced/TreeGridControl.h"

#include "core/base/CodeGuard.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

namespace {

// Gives every displayed row and cell its place in the logical space, then draws the rows that meet
// the view. Layout and painting each start with PreparePaintContext, which gathers column edges,
// colours, font and flags in one shared CTreeGridPassContext, and finish with EmptyPaintContext;
// LayoutNode and PaintNode depend on being called between the two. LayoutNode stores its results
// in the rows and values, and PaintNode draws from them without working them out again, so
// painting needs an earlier layout. CalculateLogicalSize runs that layout and reports the space it
// takes.
constexpr SLONG TG_EXPAND_COLUMN = 12; // the expand icon's column, and the indentation of a level
constexpr SLONG TG_CELL_MARGIN = 4;
constexpr SLONG TG_TEXT_AFTER_ICON = 19;
constexpr SLONG TG_ICON_HEIGHT = 15; // assumed when centring a cell icon

// What one layout or paint pass reads again and again, gathered once at its start. One serves every tree
// grid (passes do not nest); the column arrays keep their storage from pass to pass.
struct CTreeGridPassContext {
  IDENT pc_idExpandNormal, pc_idCollapseNormal, pc_idExpandSelected, pc_idCollapseSelected;
  IDENT pc_idFont, pc_idText, pc_idSelectedText, pc_idGrid;
  IDENT pc_aidBack[8]; // by (selected, focused, has input)
  // Stays zero when expand icons are off or the skin lacks the icon, and centring then still
  // works.
  Vector2l pc_vIconSize = {0, 0};
  Vector2l pc_vOrigin = {0, 0};
  Vector2l pc_vSize = {0, 0};
  SLONG pc_slEmptyTextHeight = 0;
  ULONG pc_ulFlags = 0;
  BOOL pc_bHasInput = FALSE;
  CTreeGridNode *pc_ptgnFocused = nullptr;
  // Parallel arrays with one entry per column; the count of pc_aslLeft serves as the number of
  // columns.
  CStaticStackArray<SLONG> pc_aslLeft, pc_aslRight, pc_aslWidth;
};

CTreeGridPassContext &PassContext() {
  // The same object on each call, so a pass started inside another would overwrite the outer one's
  // data and then empty it.
  static CTreeGridPassContext s_pc;
  return s_pc;
}

CColumnBar *ColumnBarOf(IColumnBar *picb) {
  return picb != nullptr ? static_cast<CColumnBar *>(IGuiObject::GetObject(picb)) : nullptr;
}

// The fraction is cut off, so columns may fall short of the total: two columns of ratio 0.5 in a
// width of 301 get 150 each, 300 together.
SLONG ColumnWidth(FLOAT fRatio, SLONG slTotal) { return SLONG(DOUBLE(fRatio) * DOUBLE(slTotal)); }

// Maps the three states to 0 to 7, the range of pc_aidBack. A selected row without the focus, in a
// control that has the input, gives 4 + 0 + 1 = 5.
INDEX BackIndex(BOOL bSelected, BOOL bFocused, BOOL bInput) {
  return (bSelected ? 4 : 0) + (bFocused ? 2 : 0) + (bInput ? 1 : 0);
}

void PreparePaintContext(const Vector2l &vOrigin, CTreeGridControl *ptgc, const Vector2l &vSize) {
  CTreeGridPassContext &pc = PassContext();
  pc.pc_idExpandNormal = IDENT("Icon.Expand_Normal");
  pc.pc_idCollapseNormal = IDENT("Icon.Colapse_Normal");
  pc.pc_idExpandSelected = IDENT("Icon.Expand_Selected");
  pc.pc_idCollapseSelected = IDENT("Icon.Colapse_Selected");
  pc.pc_idFont = ptgc->tgc_idTreeGridDefaultFont;
  pc.pc_idText = ptgc->tgc_idTreeGridTextColor;
  pc.pc_idSelectedText = ptgc->tgc_idTreeGridSelectedTextColor;
  pc.pc_idGrid = ptgc->tgc_idTreeGridGridColor;
  pc.pc_aidBack[BackIndex(TRUE, TRUE, TRUE)] = ptgc->tgc_idTreeGridFocusedAndSelectedBackColor;
  pc.pc_aidBack[BackIndex(TRUE, TRUE, FALSE)] = ptgc->tgc_idTreeGridFocusedAndSelectedBackColorNoInput;
  pc.pc_aidBack[BackIndex(TRUE, FALSE, TRUE)] = ptgc->tgc_idTreeGridSelectedBackColor;
  pc.pc_aidBack[BackIndex(TRUE, FALSE, FALSE)] = ptgc->tgc_idTreeGridSelectedBackColorNoInput;
  pc.pc_aidBack[BackIndex(FALSE, TRUE, TRUE)] = ptgc->tgc_idTreeGridFocusedBackColor;
  pc.pc_aidBack[BackIndex(FALSE, TRUE, FALSE)] = ptgc->tgc_idTreeGridFocusedBackColorNoInput;
  // A row neither selected nor focused has no colour of its own; PaintNode then skips the fill and
  // the control's background shows through.
  pc.pc_aidBack[BackIndex(FALSE, FALSE, TRUE)] = IDENT();
  pc.pc_aidBack[BackIndex(FALSE, FALSE, FALSE)] = IDENT();
  pc.pc_ulFlags = ptgc->tgc_ulFlags;
  pc.pc_vIconSize = {0, 0};
  if (pc.pc_ulFlags & TGF_USE_EXPAND_ICON) {
    // An icon the skin lacks measures nothing (and is not asked for again on every row).
    const CRegisteredIcon *pri = guiFindIcon(pc.pc_idExpandNormal);
    if (pri != nullptr) pc.pc_vIconSize = {pri->ri_slX1 - pri->ri_slX0, pri->ri_slY1 - pri->ri_slY0};
  }
  pc.pc_vOrigin = vOrigin;
  pc.pc_vSize = vSize;
  // The height of an empty text stands for the line height of every cell, so texts are not
  // measured one by one.
  pc.pc_slEmptyTextHeight = guiGetTextHeight("", pc.pc_idFont);
  pc.pc_bHasInput = guiGetFocusedControl() == ptgc;
  pc.pc_ptgnFocused = ptgc->tgc_ptgnFocused;
  // Emptied before the column bar is looked up, so that without a bar the pass has no columns and
  // handles no cells.
  pc.pc_aslLeft.ssa_ctUsed = 0;
  pc.pc_aslRight.ssa_ctUsed = 0;
  pc.pc_aslWidth.ssa_ctUsed = 0;
  CColumnBar *pcb = ColumnBarOf(ptgc->GetColumnBar());
  if (pcb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Each column starts where the previous one ended, which leaves no gaps after rounding. A width
  // of 200 with ratios 0.25, 0.5 and 0.25 gives left edges 0, 50, 150 and right edges 50, 150,
  // 200.
  SLONG slX = 0;
  for (INDEX i = 0; i < pcb->cb_acbiItems.Count(); i++) {
    const SLONG slW = ColumnWidth(pcb->cb_acbiItems[i].cbi_fSizeRatio, vSize.x);
    pc.pc_aslLeft.Push(slX);
    pc.pc_aslWidth.Push(slW);
    pc.pc_aslRight.Push(slX + slW);
    slX += slW;
  }
}

void EmptyPaintContext() {
  CTreeGridPassContext &pc = PassContext();
  pc.pc_idExpandNormal = pc.pc_idCollapseNormal = pc.pc_idExpandSelected = pc.pc_idCollapseSelected = IDENT();
  pc.pc_idFont = pc.pc_idText = pc.pc_idSelectedText = pc.pc_idGrid = IDENT();
  for (IDENT &id : pc.pc_aidBack) id = IDENT();
  pc.pc_vIconSize = pc.pc_vOrigin = pc.pc_vSize = {0, 0};
  pc.pc_slEmptyTextHeight = 0;
  pc.pc_ulFlags = 0;
  pc.pc_bHasInput = FALSE;
  // Keeps the shared context from holding on to a row that may be deleted before the next pass.
  pc.pc_ptgnFocused = nullptr;
  pc.pc_aslLeft.ssa_ctUsed = 0;
  pc.pc_aslRight.ssa_ctUsed = 0;
  pc.pc_aslWidth.ssa_ctUsed = 0;
}

} // namespace

Vector2l CTreeGridControl::CalculateLogicalSize(const Box2l &boxClient) {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return {0, 0};
  }
  const SLONG slW = boxClient.GetWidth();
  // Has to come before the loop, which reads the bottoms it stores. The origin can be zero because
  // LayoutNode does not use it.
  LayoutTree({slW, boxClient.GetHeight()}, {0, 0});
  SLONG slHeight = 0;
  for (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    slHeight = std::max(slHeight, ptgn->tgn_slBottom);
  }
  // Ratios that add up to more than 1 make the space wider than the client area: 1.5 in a width of
  // 200 gives 300. An empty tree has height 0.
  return {ColumnWidth(IColumnBar::GetTotalRatio(picb), slW), slHeight};
}

void CTreeGridControl::LayoutTree(const Vector2l &vSize, const Vector2l &vOrigin) {
  PreparePaintContext(vOrigin, this, vSize);
  SLONG slY = 0;
  for (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    // Each root starts at the y where the previous one, with its open children, ended.
    slY = LayoutNode(ptgn, 0, slY);
  }
  EmptyPaintContext();
}

SLONG CTreeGridControl::LayoutNode(CTreeGridNode *ptgn, SLONG slX, SLONG slY) {
  const CTreeGridPassContext &pc = PassContext();
  const BOOL bIcon = (pc.pc_ulFlags & TGF_USE_EXPAND_ICON) != 0;
  const SLONG slH = ptgn->tgn_slHeight;
  const SLONG slIndent = bIcon ? TG_EXPAND_COLUMN : 0;
  // Centres the icon in its column: an icon 9 wide at the top level gives (12 - 9) / 2 + 0 + 4 =
  // 5.
  ptgn->tgn_slExpandIconX = (slIndent - pc.pc_vIconSize.x) / 2 + slX + TG_CELL_MARGIN;
  ptgn->tgn_slTop = slY;
  ptgn->tgn_slExpandIconY = (slH - pc.pc_vIconSize.y) / 2 + slY;
  // A row may hold more or fewer values than there are columns; only the pairs that exist on both
  // sides are placed.
  const INDEX ctCells = std::min<INDEX>(ptgn->tgc_atgvValues.sa_ctCount, pc.pc_aslLeft.Count());
  for (INDEX c = 0; c < ctCells; c++) {
    ITreeGridValue *ptgv = ptgn->tgc_atgvValues[c].tgv_ptgvValue;
    if (ptgv == nullptr) continue;
    ptgv->tgv_slPosX = pc.pc_aslLeft[c] + TG_CELL_MARGIN;
    // The level's indentation applies to the first column alone. For a child of a root, with icons
    // on, the contents start at 0 + 4 + 12 + 12 + 4 = 32.
    if (c == 0) ptgv->tgv_slPosX += slX + slIndent + (bIcon ? TG_CELL_MARGIN : 0);
    ptgv->tgv_slPosY = slY;
    if (ptgv->tgv_tgvtValueType == TGVT_TEXT) {
      CTreeGridTextValue *ptgtv = static_cast<CTreeGridTextValue *>(ptgv);
      if (!ptgtv->tgtv_idIcon.IsEmpty()) {
        ptgtv->tgtv_slIconX = ptgv->tgv_slPosX;
        // Centred in the row and then cut to a whole number: a height of 20 at y = 40 gives 2.5 +
        // 40, stored as 42.
        ptgtv->tgtv_slIconY = SLONG(0.5 * DOUBLE(slH - TG_ICON_HEIGHT) + DOUBLE(slY));
        ptgtv->tgtv_slPositionX = ptgv->tgv_slPosX + TG_TEXT_AFTER_ICON;
      } else {
        ptgtv->tgtv_slPositionX = ptgv->tgv_slPosX;
      }
      ptgtv->tgtv_slPositionY = SLONG(0.5 * DOUBLE(slH - pc.pc_slEmptyTextHeight) + DOUBLE(slY));
      continue;
    }
    CBaseControl *pbc = ptgv->GetCellControl();
    if (pbc != nullptr) {
      // The control fills the cell from its indented start to the column's right edge, over the
      // full row height.
      guiSetRelativeRect(pbc, CGNodeRect(ptgv->tgv_slPosX, slY, pc.pc_aslRight[c], slY + slH));
    }
  }
  SLONG slBelow = slY + slH;
  // Rows under a closed parent are not placed and keep the positions of an earlier layout.
  if (ptgn->IsExpanded()) {
    for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
      slBelow = LayoutNode(ptgnChild, slX + TG_EXPAND_COLUMN, slBelow);
    }
  }
  // Includes the open children, unlike top plus height. FindNodeAt and the visibility tests in
  // painting rely on this to judge a whole branch at once.
  ptgn->tgn_slBottom = slBelow;
  return slBelow;
}

BOOL CTreeGridControl::OnPaint(CDrawPort *pdp) {
  IColumnBar *picb = GetColumnBar();
  if (picb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const Box2l boxClient = guiGetClientBox(this);
  const Vector2l vClient = {boxClient.GetWidth(), boxClient.GetHeight()};
  const Vector2l vOffset = guiGetPhysicalOffset(this);
  const SLONG slPortW = guiGetDrawPortWidth(pdp);
  const SLONG slPortH = guiGetDrawPortHeight(pdp);
  if (!tgc_idTreeGridBackColor.IsEmpty()) guiFillRect(pdp, tgc_idTreeGridBackColor, nullptr);
  // Uses the same rounded widths as the layout, so the lines fall on the cell edges. They are
  // drawn before the rows, whose backgrounds may cover them.
  if (tgc_ulFlags & TGF_SHOWGRID) {
    CColumnBar *pcb = ColumnBarOf(picb);
    SLONG slX = 0;
    for (INDEX i = 0; i < pcb->cb_acbiItems.Count(); i++) {
      slX += ColumnWidth(pcb->cb_acbiItems[i].cbi_fSizeRatio, vClient.x);
      guiDrawLine(pdp, slX, 0, slX, slPortH, tgc_idTreeGridGridColor);
    }
  }
  PreparePaintContext(vOffset, this, vClient);
  const SLONG slViewTop = vOffset.y;
  const SLONG slViewBottom = vOffset.y + vClient.y;
  for (CTreeGridNode *ptgn = tgnFirstOf(tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    // Roots follow each other down the space: after the first one below the view none can show.
    if (ptgn->tgn_slTop > slViewBottom) break;
    // The bottom covers the open branch, so skipping the root cannot lose a visible child.
    if (ptgn->tgn_slBottom < slViewTop) continue;
    PaintNode(ptgn, pdp, slPortW);
  }
  EmptyPaintContext();
  return TRUE;
}

void CTreeGridControl::PaintNode(CTreeGridNode *ptgn, CDrawPort *pdp, SLONG slPortWidth) {
  const CTreeGridPassContext &pc = PassContext();
  const SLONG slViewTop = pc.pc_vOrigin.y;
  const SLONG slViewBottom = pc.pc_vOrigin.y + pc.pc_vSize.y;
  if (ptgn->tgn_slTop > slViewBottom || ptgn->tgn_slBottom < slViewTop) return;
  const SLONG slTop = ptgn->tgn_slTop;
  const SLONG slH = ptgn->tgn_slHeight;
  const BOOL bSelected = ptgn->IsSelected();
  const IDENT idBack = pc.pc_aidBack[BackIndex(bSelected, ptgn == pc.pc_ptgnFocused, pc.pc_bHasInput)];
  if (!idBack.IsEmpty()) {
    const Box2l box{0, slTop, slPortWidth, slTop + slH};
    guiFillRect(pdp, idBack, &box);
    // The row above drew its lower line at this same y, and the fill has just covered it, so it is
    // drawn again.
    guiDrawLine(pdp, 0, slTop, slPortWidth, slTop, pc.pc_idGrid);
  }
  const INDEX ctCells = std::min<INDEX>(ptgn->tgc_atgvValues.sa_ctCount, pc.pc_aslLeft.Count());
  for (INDEX c = 0; c < ctCells; c++) {
    // Comes before the test for a missing value, so an openable row shows its icon even when its
    // first cell is empty.
    if (c == 0 && (pc.pc_ulFlags & TGF_USE_EXPAND_ICON) && ptgn->IsOpenable()) {
      const IDENT idIcon = ptgn->IsExpanded() ? (bSelected ? pc.pc_idCollapseSelected : pc.pc_idCollapseNormal)
                                              : (bSelected ? pc.pc_idExpandSelected : pc.pc_idExpandNormal);
      if (guiFindIcon(idIcon) != nullptr) guiDrawIcon(pdp, ptgn->tgn_slExpandIconX, ptgn->tgn_slExpandIconY, idIcon);
    }
    ITreeGridValue *ptgv = ptgn->tgc_atgvValues[c].tgv_ptgvValue;
    // Control cells get their rectangle in LayoutNode and are not drawn here.
    if (ptgv == nullptr || ptgv->tgv_tgvtValueType != TGVT_TEXT) continue;
    const CTreeGridTextValue *ptgtv = static_cast<const CTreeGridTextValue *>(ptgv);
    // A cell with neither icon nor text shows nothing: its clip and draw calls would be wasted.
    if (ptgtv->tgtv_idIcon.IsEmpty() && ptgtv->tgtv_strText.IsEmpty()) continue;
    const SLONG slX = pc.pc_aslLeft[c];
    // Keeps a long text from running into the next column. The pop below must match it, so nothing
    // may leave the loop body between the two.
    guiPushClipRect(Box2l{slX, slTop, slX + pc.pc_aslWidth[c], slTop + slH});
    if (!ptgtv->tgtv_idIcon.IsEmpty()) guiDrawIcon(pdp, ptgtv->tgtv_slIconX, ptgtv->tgtv_slIconY, ptgtv->tgtv_idIcon);
    guiDrawText(pdp, ptgtv->tgtv_slPositionX, ptgtv->tgtv_slPositionY, pc.pc_idFont, ptgtv->tgtv_strText.ConstData(),
                bSelected ? pc.pc_idSelectedText : pc.pc_idText, TRUE);
    guiPopClipRect();
  }
  guiDrawLine(pdp, 0, slTop + slH, slPortWidth, slTop + slH, pc.pc_idGrid);
  if (!ptgn->IsExpanded()) return;
  for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
    // Siblings lie one below the other, so the rest are out of view as well; those above the view
    // return at the top of PaintNode.
    if (ptgnChild->tgn_slTop > slViewBottom) break;
    PaintNode(ptgnChild, pdp, slPortWidth);
  }
}
