/*
 * Builds tree grids from tables a test writes and reports what happened to them as short strings.
 * CTestTree makes rows from its tables when the grid asks for them, and its callbacks append to
 * one log that TakeLog empties. The fixture starts the GUI and registers the expand icons, after
 * which SetUpTree puts a tree under the page. Row searches by identifier, while the log, Shown and
 * Selection use the text of column 0.
 */
#include "gui/advanced/tests/TreeGridTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

void CTestTree::CreateColumns() {
  const char *const astrNames[] = {"Name", "Size", "Kind"};
  // The width is shared equally: two columns take 0.5 each. A count above three still makes three
  // columns, each 1/count wide.
  for (INDEX i = 0; i < tt_ctColumns && i < 3; i++) AddColumn(astrNames[i], IDENT(), 1.0f / FLOAT(tt_ctColumns), IDENT(astrNames[i]));
}

CTreeGridNode *CTestTree::AddRow(CTreeGridNode *ptgnParent, const CTestRow &tr) {
  CTreeGridNode *ptgn = AddNode(ptgnParent, tr.tr_bExpandable, tr.tr_bAutoExpand, tr.tr_bResident,
                                tr.tr_strIdent.empty() ? IDENT() : IDENT(tr.tr_strIdent.c_str()));
  // FillNode reads this text back as its table key, so a row without an identifier looks up "-".
  if (ptgn != nullptr) SetNodeText(ptgn, 0, tr.tr_strIdent.empty() ? "-" : tr.tr_strIdent.c_str(), IDENT());
  return ptgn;
}

void CTestTree::FillTree() {
  for (const CTestRow &tr : tt_atrRoots) AddRow(nullptr, tr);
}

void CTestTree::FillNode(CTreeGridNode *ptgn) {
  const std::string strIdent = GetNodeText(ptgn, 0).ConstData();
  // Logged ahead of the lookup, so a fill shows even when the table has no children for the row.
  tt_astrLog.push_back("fill:" + strIdent);
  auto it = tt_mapChildren.find(strIdent);
  if (it == tt_mapChildren.end()) return;
  for (const CTestRow &tr : it->second) {
    // A resident child that survived the last collapse is not made twice.
    BOOL bThere = FALSE;
    for (CTreeGridNode *ptgnChild = ptgn->FirstChild(); ptgnChild != nullptr; ptgnChild = ptgnChild->Next()) {
      // A row without an identifier never counts as present, so each fill adds it again.
      bThere |= !tr.tr_strIdent.empty() && ptgnChild->tgn_idIdentifier == IDENT(tr.tr_strIdent.c_str());
    }
    if (!bThere) AddRow(ptgn, tr);
  }
}

void CTestTree::OnNodeDeleted(CTreeGridNode *ptgn) {
  tt_astrLog.push_back(std::string("deleted:") + GetNodeText(ptgn, 0).ConstData());
}

BOOL CTestTree::OnNodeExecute(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet) {
  tt_astrLog.push_back("execute" + std::to_string(INDEX(tgnet)) + ":" + GetNodeText(ptgn, 0).ConstData());
  return tt_bExecuteAnswer;
}

void CTestTree::OnNodeSelected(CTreeGridNode *ptgn) {
  tt_astrLog.push_back(std::string("selected:") + GetNodeText(ptgn, 0).ConstData());
}

void CTestTree::OnNodeDeselected(CTreeGridNode *ptgn) {
  tt_astrLog.push_back(std::string("deselected:") + GetNodeText(ptgn, 0).ConstData());
}

namespace {
// Depth first, a row before its children and these before its next sibling: of two equal
// identifiers the first in that order wins.
CTreeGridNode *FindIn(const CIntrusiveList &il, IDENT id) {
  for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (ptgn->tgn_idIdentifier == id) return ptgn;
    if (CTreeGridNode *ptgnFound = FindIn(ptgn->tgn_lhChildren, id)) return ptgnFound;
  }
  return nullptr;
}
} // namespace

CTreeGridNode *CTestTree::Row(const char *strIdent) { return FindIn(tgc_lhRoots, IDENT(strIdent)); }

std::string CTestTree::TakeLog() {
  std::string str;
  for (const std::string &s : tt_astrLog) str += (str.empty() ? "" : " ") + s;
  tt_astrLog.clear();
  return str;
}

void CTreeGridTest::SetUp() {
  CTabTreeTest::SetUp();
  StartGui(256, 256);
  // 8 x 8 expand icons from the fixture's sheet.
  gtfSaveIconSheet();
  for (const char *strIcon : {"Icon.Expand_Normal", "Icon.Colapse_Normal", "Icon.Expand_Selected",
                              "Icon.Colapse_Selected"}) {
    guiRegisterIcon(IDENT(strIcon), "Icons.tex", 0, 0, 8, 8);
  }
}

// Parent, identifier, box and style are set between pre-initializing and initializing the node,
// and the object is completed last. Fields that the setup reads must be written before this call,
// as the paint test does with its column ratios.
void CTreeGridTest::SetUpTree(CTreeGridControl *ptgc, const Box2l &box, const char *strType) {
  IGuiObject *pgoi = guiCreateInterfaceOfObject(ptgc, IDENT(strType));
  ASSERT_NE(pgoi, nullptr);
  guiInitializeObject(pgoi);
  guiPreInitializeNode(ptgc);
  guiSetParent(ptgc, Page());
  guiSetNodeIdent(ptgc, IDENT("Tree"));
  guiSetRelativeBox(ptgc, box);
  ptgc->ApplyStyle(IDENT(strType));
  guiInitializeNode(ptgc);
  guiCompleteObject(pgoi);
}

Vector2l CTreeGridTest::WindowPoint(CTreeGridControl *ptgc, const Vector2l &vLogical) {
  const Box2l boxClient = guiGetClientBox(ptgc);
  const Vector2l vOffset = guiGetPhysicalOffset(ptgc);
  // With the client origin at (1, 17) and a scroll of 20 down, logical (150, 45) becomes local
  // (151, 42).
  return guiLocalToRoot(ptgc, Vector2l{boxClient.x0 + vLogical.x - vOffset.x, boxClient.y0 + vLogical.y - vOffset.y});
}

std::string CTreeGridTest::Shown(CTreeGridControl *ptgc) {
  std::string str;
  for (CTreeGridNode *ptgn = tgnFirstOf(ptgc->tgc_lhRoots); ptgn != nullptr; ptgn = ptgc->GetNextVisibleNode(ptgn)) {
    str += (str.empty() ? "" : " ") + std::string(ptgc->GetNodeText(ptgn, 0).ConstData());
  }
  return str;
}

std::string CTreeGridTest::Selection(CTreeGridControl *ptgc) {
  std::string str;
  // This is the order of the selection array, which need not be the display order.
  for (INDEX i = 0; i < ptgc->tgc_atgnSelection.Count(); i++) {
    str += (str.empty() ? "" : " ") + std::string(ptgc->GetNodeText(ptgc->tgc_atgnSelection[i], 0).ConstData());
  }
  return str;
}
