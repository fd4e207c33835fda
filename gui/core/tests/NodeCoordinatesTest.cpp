// Node coordinates and rectangles: each kind of side computed and moved by hand-worked cases, the composed
// row, and the rectangle's copies.

#include "core/base/CodeGuard.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeRect.h"
#include "gui/core/tests/NodeTestSupport.h"

#include <functional>
#include <memory>

namespace {

// Checks how node rectangles turn into boxes, mostly through tables whose expected numbers are
// worked by hand. Each layout row supplies a rectangle and hands guiCalculateRect the parent's
// absolute box, client box and logical size as plain arguments, so only composed sides need a real
// parent node. The move rows change a single coordinate through Move and read back the stored
// value instead of a box. Named offsets and composed sizes arrive through two shared maps,
// gtnNamedValues and gtnSizeHints, which must be filled before the calculation that reads them.
class NodeCoordinates : public CNodeTestFixture {};

// The minimum holds a huge value and the maximum a value below it when SLONG has 32 bits. A box
// nobody wrote is therefore inverted, and none of the computed results in these tables can be
// mistaken for it.
constexpr SLONG INVALID_MIN = SLONG(0x7FFFFFFF);
constexpr SLONG INVALID_MAX = SLONG(0x80000000);

// If the plain offset leaked into a result it would be obvious: a target of left side 10 would
// give 1009 instead of the 22 expected with "Gap".
CGNCTarget NamedTarget(GNodeSide gns, const char *strValue) {
  CGNCTarget gnct(nullptr, gns, 999); // the named value replaces the plain offset
  gnct.gnct_idOffset = IDENT(strValue);
  return gnct;
}

// The side is written into the field by a cast after construction, so a test can pass an index
// that is no valid side. With index 7 and offset 4 the expected result is 4, meaning such a side
// contributes zero.
CGNCTarget TargetOfSide(INDEX iSide, SLONG slOffset) {
  CGNCTarget gnct(nullptr, GNS_LEFT, slOffset);
  gnct.gnct_gnsSide = GNodeSide(iSide);
  return gnct;
}

TEST_F(NodeCoordinates, EachKindComputesItsSide) {
  // A linked coordinate keeps the address it is given and is evaluated after the lambda has
  // returned, so its target must outlive that call. Statics do, and a lambda without captures can
  // still name them.
  static CGNCFixed s_gncfShared(15);
  static CGNCGlued s_gncgShared(5);
  gtnNamedValues()["Gap"] = 12.7f;
  // The parent's absolute box, client box and logical size are separate columns because the three
  // ratio modes each read a different one. A preferred size of -1 means none on that axis.
  struct Case {
    const char *strName;
    std::function<CGNodeRect()> fRect;
    Box2l boxParentAbsolute;
    Box2l boxParentClient;
    Vector2l vParentLogical;
    Vector2l vPreferred;
    Box2l boxExpected;
  };
  const Box2l box200 = {0, 0, 200, 100};
  // Glued sides count back from the logical extent, not the client box: the linked row has a
  // client width of 200 but a logical width of 100, and 100 - 5 = 95. Auto sides fall back to 100
  // × 20 one axis at a time, so a preferred size of (30, -1) at (5, 5) ends at 5 + 30 = 35 and 5 +
  // 20 = 25.
  const Case acases[] = {
      {"fixed and glued", [] { return CGNodeRect(CGNCFixed(10), CGNCFixed(20), CGNCGlued(10), CGNCGlued(10)); },
       box200, box200, {200, 100}, {-1, -1}, {10, 20, 190, 90}},
      // 0.5 × 201 = 100.5, truncated.
      {"ratio of the logical width", [] { return CGNodeRect(CGNCRatio(0.5f, 0, GNCM_LOGICAL), CGNCFixed(0), CGNCFixed(0), CGNCFixed(0)); },
       box200, box200, {201, 50}, {-1, -1}, {100, 0, 0, 0}},
      // 0.25 × 10 − 5 = −2.5, toward zero.
      {"ratio toward zero", [] { return CGNodeRect(CGNCRatio(0.25f, -5, GNCM_LOGICAL), CGNCFixed(0), CGNCFixed(0), CGNCFixed(0)); },
       box200, box200, {10, 10}, {-1, -1}, {-2, 0, 0, 0}},
      // 0.5 × 61 + 3 = 33.5 along y.
      {"ratio of the logical height", [] { return CGNodeRect(CGNCFixed(0), CGNCRatio(0.5f, 3, GNCM_LOGICAL), CGNCFixed(0), CGNCFixed(0)); },
       box200, box200, {10, 61}, {-1, -1}, {0, 33, 0, 0}},
      // 1.0 × 300 − client min 4.
      {"ratio of the absolute width", [] { return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCRatio(1.0f, 0, GNCM_ABSOLUTE), CGNCFixed(0)); },
       {50, 0, 350, 100}, {4, 0, 296, 100}, {292, 100}, {-1, -1}, {0, 0, 296, 0}},
      // 0.5 × client width 100 + 1.
      {"ratio of the client width", [] { return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCRatio(0.5f, 1, GNCM_CLIENT), CGNCFixed(0)); },
       {0, 0, 108, 100}, {4, 0, 104, 100}, {100, 100}, {-1, -1}, {0, 0, 51, 0}},
      {"auto without preferred size", [] { return CGNodeRect(CGNCFixed(7), CGNCFixed(3), CGNCAuto(), CGNCAuto()); },
       box200, box200, {200, 100}, {-1, -1}, {7, 3, 107, 23}},
      {"auto with preferred size", [] { return CGNodeRect(CGNCAuto(), CGNCAuto(), CGNCAuto(), CGNCAuto()); },
       box200, box200, {200, 100}, {30, 12}, {0, 0, 30, 12}},
      {"auto width only", [] { return CGNodeRect(CGNCFixed(5), CGNCFixed(5), CGNCAuto(), CGNCAuto()); },
       box200, box200, {200, 100}, {30, -1}, {5, 5, 35, 25}},
      {"target of its own sides", [] { return CGNodeRect(CGNCFixed(10), CGNCFixed(5), CGNCTarget(nullptr, GNS_LEFT, 50), CGNCTarget(nullptr, GNS_TOP, 8)); },
       box200, box200, {200, 100}, {-1, -1}, {10, 5, 60, 13}},
      // 12.7 truncated to 12; the plain offset is not used.
      {"target with a named offset", [] { return CGNodeRect(CGNCFixed(10), CGNCFixed(5), NamedTarget(GNS_LEFT, "Gap"), CGNCFixed(9)); },
       box200, box200, {200, 100}, {-1, -1}, {10, 5, 22, 9}},
      {"target with an unregistered name", [] { return CGNodeRect(CGNCFixed(10), CGNCFixed(5), NamedTarget(GNS_LEFT, "NoSuchValue"), CGNCFixed(9)); },
       box200, box200, {200, 100}, {-1, -1}, {10, 5, 10, 9}},
      {"target of a side outside the box", [] { return CGNodeRect(CGNCFixed(10), CGNCFixed(5), TargetOfSide(7, 4), CGNCFixed(9)); },
       box200, box200, {200, 100}, {-1, -1}, {10, 5, 4, 9}},
      {"linked", [] { return CGNodeRect(CGNCLinked(&s_gncfShared), CGNCFixed(1), CGNCLinked(&s_gncgShared), CGNCFixed(2)); },
       box200, box200, {100, 100}, {-1, -1}, {15, 1, 95, 2}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // The node supplies only the preferred size here; its own zero rectangle is not the one being
    // calculated.
    CGtNode *pgn = Node(c.strName, nullptr, gnrZero());
    pgn->gtn_vPreferred = c.vPreferred;
    const Box2l box = guiCalculateRect(pgn, c.fRect(), c.boxParentAbsolute, c.boxParentClient, c.vParentLogical);
    EXPECT_EQ(box, c.boxExpected) << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
  }
}

// The table above covers the box for an unknown name, which falls back to offset zero. This test
// covers the report: a single side naming a missing value logs exactly one line.
TEST_F(NodeCoordinates, AnUnregisteredNameLogsAnError) {
  CLogWatch lw;
  CGtNode *pgn = Node("n", nullptr, gnrZero());
  guiCalculateRect(pgn, CGNodeRect(CGNCFixed(0), CGNCFixed(0), NamedTarget(GNS_LEFT, "Missing"), CGNCFixed(0)),
                   {0, 0, 10, 10}, {0, 0, 10, 10}, {10, 10});
  EXPECT_EQ(lw.CountContaining("ERROR: Unregistered value 'Missing'"), 1);
}

TEST_F(NodeCoordinates, MovesBySide) {
  gtnNamedValues()["Gap"] = 12.7f;
  static CGNCFixed s_gncfShared(10);
  // The reader receives the moved coordinate but may ignore it, since a named offset and a linked
  // coordinate keep the changed number somewhere else.
  struct Case {
    const char *strName;
    std::function<CGNodeCoord *()> fMake;
    SLONG slDelta;
    SLONG slLogicalExtent;
    BOOL bMoveOffset;
    std::function<double(CGNodeCoord *)> fRead;
    double dExpected;
  };
  // These readers cast without a check, so a row must pair each one with the type its fMake
  // creates.
  const auto fFixed = [](CGNodeCoord *p) { return double(static_cast<CGNCFixed *>(p)->gncf_slCoord); };
  const auto fRatio = [](CGNodeCoord *p) { return double(static_cast<CGNCRatio *>(p)->gncr_fRatio); };
  const auto fTarget = [](CGNodeCoord *p) { return double(static_cast<CGNCTarget *>(p)->gnct_slOffset); };
  // A glued offset is measured back from the far edge, so moving by +5 shrinks it from 10 to 5. A
  // ratio over an extent of 0 keeps its value, as there is nothing to divide by.
  const Case acases[] = {
      {"fixed", [] { return memNew<CGNCFixed>(10); }, 5, 200, FALSE, fFixed, 15.0},
      {"glued", [] { return memNew<CGNCGlued>(10); }, 5, 200, FALSE,
       [](CGNodeCoord *p) { return double(static_cast<CGNCGlued *>(p)->gncg_slGlueOffset); }, 5.0},
      // (200 × 0.5 + 20) / 200.
      {"ratio", [] { return memNew<CGNCRatio>(0.5f, 0, GNCM_CLIENT); }, 20, 200, FALSE, fRatio, 0.6},
      {"ratio over no extent", [] { return memNew<CGNCRatio>(0.5f, 0, GNCM_LOGICAL); }, 20, 0, FALSE, fRatio, 0.5},
      {"target without the flag", [] { return memNew<CGNCTarget>(nullptr, GNS_LEFT, 3); }, 5, 200, FALSE, fTarget, 3.0},
      {"target with the flag", [] { return memNew<CGNCTarget>(nullptr, GNS_LEFT, 3); }, 5, 200, TRUE, fTarget, 8.0},
      // The named value moves whatever the flag: 12 + 5.
      {"target with a named offset",
       [] {
         CGNCTarget *p = memNew<CGNCTarget>(nullptr, GNS_LEFT, 3);
         p->gnct_idOffset = IDENT("Gap");
         return p;
       },
       5, 200, FALSE, [](CGNodeCoord *) { return double(gtnNamedValues()["Gap"]); }, 17.0},
      {"linked", [] { return memNew<CGNCLinked>(&s_gncfShared); }, 5, 200, FALSE,
       [](CGNodeCoord *) { return double(s_gncfShared.gncf_slCoord); }, 15.0},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    CGNodeCoord *pgnc = c.fMake();
    // The constants 300 and 250 differ from the extents in the rows, so a ratio worked from the
    // wrong one would show: (300 × 0.5 + 20) / 300 is about 0.567, not 0.6. The result is compared
    // with a tolerance because 0.6 has no exact float value.
    pgnc->Move(c.slDelta, 300, c.slLogicalExtent, 250, GNS_RIGHT, c.bMoveOffset);
    EXPECT_NEAR(c.fRead(pgnc), c.dExpected, 1e-5);
    // The coordinate came from memNew and is returned the matching way. The target of the linked
    // row is static and is no part of that allocation.
    memDeleteObject(pgnc);
  }
}

// A composed side is worked out from the size hints of the node and its siblings: fixed sizes are
// taken off the parent's width and the rest is shared by weight. The offset insets the left and
// right ends only, so the first row gives 200 + 2 and 500 - 2 while y still runs from 0 to 40.
TEST_F(NodeCoordinates, ComposedRows) {
  // HIDDEN_FIXED exists for this table only. It is stored as FIXED and the child is then hidden.
  enum { FIXED = 0, WEIGHTED = 1, AUTO = 2, HIDDEN_FIXED = 3 };
  struct Hint {
    INDEX iType;
    FLOAT fAmount;
  };
  // When fixed children use 600 of 500, the remainder is held at zero instead of going negative,
  // so the weighted child starts at 600 with no width. A weight sum of zero likewise gives zero
  // width.
  struct Case {
    const char *strName;
    std::vector<Hint> aHints;
    INDEX iNode;
    SLONG slOffset;
    Box2l boxExpected;
  };
  const Box2l boxUnwritten = {INVALID_MIN, INVALID_MIN, INVALID_MAX, INVALID_MAX};
  // A parent of logical size 500 × 40.
  const Case acases[] = {
      // Remaining 400 shared 1 : 3 = 100 and 300; the third starts after 100 + 100.
      {"weights share the rest", {{FIXED, 100}, {WEIGHTED, 1}, {WEIGHTED, 3}}, 2, 2, {202, 0, 498, 40}},
      {"a weighted child in the middle", {{FIXED, 100}, {WEIGHTED, 1}, {WEIGHTED, 3}}, 1, 0, {100, 0, 200, 40}},
      {"fixed children beyond the width", {{FIXED, 300}, {FIXED, 300}, {WEIGHTED, 1}}, 2, 0, {600, 0, 600, 40}},
      {"an auto child takes no space", {{FIXED, 100}, {AUTO, 0}, {WEIGHTED, 1}}, 2, 0, {100, 0, 500, 40}},
      {"an auto child is not written", {{FIXED, 100}, {AUTO, 0}, {WEIGHTED, 1}}, 1, 0, boxUnwritten},
      {"a hidden child is left out", {{HIDDEN_FIXED, 100}, {WEIGHTED, 1}}, 1, 0, {0, 0, 500, 40}},
      {"weights that sum to nothing", {{WEIGHTED, 0}, {WEIGHTED, 0}}, 1, 0, {0, 0, 0, 40}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    // Each row gets its own parent, so the children of earlier rows do not count as siblings.
    CGtNode *pgnParent = Node("parent", nullptr, CGNodeRect(0, 0, 500, 40));
    std::vector<CGtNode *> apgn;
    for (const Hint &h : c.aHints) {
      CGtNode *pgn = Node("child", pgnParent, gnrComposed());
      CGNodeSizeHint nsh;
      nsh.nsh_iType = h.iType == HIDDEN_FIXED ? INDEX(FIXED) : h.iType;
      // One amount fills both fields, and the hint's type decides whether it counts as a size or
      // as a weight.
      nsh.nsh_slSize = SLONG(h.fAmount);
      nsh.nsh_fWeight = h.fAmount;
      gtnSizeHints()[pgn] = nsh;
      if (h.iType == HIDDEN_FIXED) guiHideNode(pgn);
      apgn.push_back(pgn);
    }
    const CGNodeRect rc(CGNCComposed(c.slOffset), CGNCComposed(c.slOffset), CGNCComposed(c.slOffset),
                        CGNCComposed(c.slOffset));
    const Box2l box = guiCalculateRect(apgn[size_t(c.iNode)], rc, {0, 0, 500, 40}, {0, 0, 500, 40}, {500, 40});
    EXPECT_EQ(box, c.boxExpected) << box.x0 << " " << box.y0 << " " << box.x1 << " " << box.y1;
    // Hints are keyed by node, so this row's entries are dropped before the next row adds its own.
    gtnSizeHints().clear();
  }
}

// With no parent there are no siblings to share a width with. All four sides are composed, yet the
// whole calculation reports once, not once per side, and leaves the box at its starting values.
TEST_F(NodeCoordinates, ComposedWithoutParentReportsAndWritesNothing) {
  CCodeGuardWatch cgw;
  CGtNode *pgn = Node("orphan", nullptr, gnrZero());
  const Box2l box = guiCalculateRect(pgn, gnrComposed(), {0, 0, 10, 10}, {0, 0, 10, 10}, {10, 10});
  EXPECT_EQ(box, (Box2l{INVALID_MIN, INVALID_MIN, INVALID_MAX, INVALID_MAX}));
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(NodeCoordinates, RectanglesOwnClonesOfTheirSides) {
  CGNCFixed gncfLeft(3);
  CGNodeRect rcFromCoords(gncfLeft, CGNCFixed(4), CGNCGlued(5), CGNCRatio(0.5f, 1, GNCM_CLIENT));
  // Changing the source after construction shows that the rectangle holds a clone: its left side
  // still reads 3.
  gncfLeft.gncf_slCoord = 99;
  EXPECT_NE(rcFromCoords.px0, &gncfLeft);
  EXPECT_EQ(rcFromCoords.px0->GetFixedValue(), 3);

  CGNodeRect rcWithNull(1, 2, 3, 4);
  // The side is freed before its pointer is cleared. A pointer left set would dangle, and the copy
  // below would try to clone it.
  memDeleteObject(rcWithNull.py1);
  rcWithNull.py1 = nullptr;
  const CGNodeRect rcCopy(rcWithNull);
  EXPECT_EQ(rcCopy.py1, nullptr);
  ASSERT_NE(rcCopy.px0, nullptr);
  EXPECT_NE(rcCopy.px0, rcWithNull.px0);
  EXPECT_EQ(rcCopy.px1->GetFixedValue(), 3);

  // The target starts with four live sides, so the assignment has to replace existing ones and
  // also turn a ratio bottom into null.
  CGNodeRect rcAssigned(rcFromCoords);
  rcAssigned = rcWithNull;
  EXPECT_EQ(rcAssigned.py1, nullptr);
  EXPECT_EQ(rcAssigned.px0->GetFixedValue(), 1);
  // Assigns the object to itself through a second name. An assignment that released its sides
  // before cloning the source would lose them here.
  const CGNodeRect &rcSame = rcAssigned;
  rcAssigned = rcSame;
  EXPECT_EQ(rcAssigned.px0->GetFixedValue(), 1);
  EXPECT_EQ(rcAssigned.py1, nullptr);

  CGNCFixed gncfRight(40);
  rcAssigned.SetRight(gncfRight);
  // The bottom is null at this point, so the setter must cope with having no old side. The clone
  // also keeps its concrete type, which the cast below confirms.
  rcAssigned.SetBottom(CGNCGlued(6));
  gncfRight.gncf_slCoord = 0;
  EXPECT_EQ(rcAssigned.px1->GetFixedValue(), 40);
  EXPECT_NE(dynamic_cast<CGNCGlued *>(rcAssigned.py1), nullptr);
}

TEST_F(NodeCoordinates, SharedRectangles) {
  CGtNode *pgn = Node("n", nullptr, gnrZero());
  struct Case {
    const char *strName;
    const CGNodeRect &rc;
    Box2l boxExpected;
  };
  const Case acases[] = {
      {"full parent", gnrFull(), {0, 0, 120, 60}},
      {"zero", gnrZero(), {0, 0, 0, 0}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strName);
    EXPECT_EQ(guiCalculateRect(pgn, c.rc, {0, 0, 120, 60}, {0, 0, 120, 60}, {120, 60}), c.boxExpected);
  }
  // The inset row: composed 1 on the left and right, fixed top and glued bottom.
  EXPECT_NE(dynamic_cast<CGNCComposed *>(gnrComposedCell().px0), nullptr);
  // The composed cell is inspected side by side instead of being laid out, because this node has
  // no parent and composed sides would write nothing.
  EXPECT_EQ(static_cast<CGNCComposed *>(gnrComposedCell().px1)->gncc_slOffset, 1);
  EXPECT_EQ(gnrComposedCell().py0->GetFixedValue(), 0);
  EXPECT_NE(dynamic_cast<CGNCGlued *>(gnrComposedCell().py1), nullptr);
}

} // namespace
