#pragma once
// A tree grid whose rows come from a table the test writes: the roots and, for each identifier, the children
// that FillNode adds when that row expands. Each row shows its identifier in column 0. The tree logs which
// rows were filled, deleted, executed, selected and deselected, in order.

#include "gui/advanced/TreeGridControl.h"
#include "gui/advanced/tests/TabTreeTestSupport.h"

#include <map>
#include <string>
#include <vector>

struct CTestRow {
  std::string tr_strIdent; // "" for a row without identifier (its text is "-")
  BOOL tr_bExpandable = FALSE;
  BOOL tr_bResident = FALSE;
  BOOL tr_bAutoExpand = FALSE;
};

class CTestTree : public CTreeGridControl {
public:
  std::vector<CTestRow> tt_atrRoots;
  std::map<std::string, std::vector<CTestRow>> tt_mapChildren;
  std::vector<std::string> tt_astrLog;
  BOOL tt_bExecuteAnswer = FALSE;
  INDEX tt_ctColumns = 1;

  void CreateColumns() override;
  void FillTree() override;
  void FillNode(CTreeGridNode *ptgn) override;
  void OnNodeDeleted(CTreeGridNode *ptgn) override;
  BOOL OnNodeExecute(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet) override;
  void OnNodeSelected(CTreeGridNode *ptgn) override;
  void OnNodeDeselected(CTreeGridNode *ptgn) override;

  CTreeGridNode *AddRow(CTreeGridNode *ptgnParent, const CTestRow &tr);
  // The first row in display order or hidden, found by identifier; null when none.
  CTreeGridNode *Row(const char *strIdent);
  // The log since the last call, joined with spaces.
  std::string TakeLog();
};

class CTreeGridTest : public CTabTreeTest {
protected:
  void SetUp() override;
  // A tree grid of the class under the page at the window box, set up as the type does.
  template <class T> T *MakeTree(const Box2l &box, const char *strType = "Control.TreeGrid") {
    T *pt = memNew<T>();
    SetUpTree(pt, box, strType);
    return pt;
  }
  void SetUpTree(CTreeGridControl *ptgc, const Box2l &box, const char *strType);
  // The window point of a logical point of the tree (its client origin plus the point, less the scroll).
  Vector2l WindowPoint(CTreeGridControl *ptgc, const Vector2l &vLogical);
  // "A B A1": the identifiers of the rows as shown, top to bottom.
  static std::string Shown(CTreeGridControl *ptgc);
  static std::string Selection(CTreeGridControl *ptgc);
};

// Scan codes.
inline constexpr INDEX SC_CTRL = 0x1D, SC_SHIFT = 0x2A, SC_LEFT = 0x14B, SC_RIGHT = 0x14D, SC_UP = 0x148,
                       SC_DOWN = 0x150, SC_F3 = 0x3D, SC_INSERT = 0x152, SC_HOME = 0x147, SC_END = 0x14F;
