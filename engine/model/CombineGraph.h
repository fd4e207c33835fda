#pragma once
// A graph whose value combines the values of two graphs it owns, each given the same argument, so that
// shapes can be added, subtracted, multiplied or limited against each other without a class of their own.
// Its own stretches are not applied: each operand's stretch acts inside the operand. It has no control
// points.
//
// Both operands are always present: the constructor makes two value graphs of 0, a copy clones the source's
// operands, and a graph read without an operand gets a value graph of 0 in its place. Combined graphs read
// from a file may nest only COMBINE_MAX_NESTING deep, so evaluating one never runs out of stack.

#include "engine/model/Graph.h"

enum GraphCombineOperation : ULONG {
  GCO_MIN = 0,
  GCO_MAX = 1,
  GCO_MULTIPLY = 2,
  GCO_ADD = 3,
  GCO_SUB = 4,
};
MD_DECLARE_ENUM(GraphCombineOperation);

inline constexpr INDEX COMBINE_MAX_NESTING = 64;

class CCombineGraph : public CGraph {
  MD_DECLARE_CLASS(CCombineGraph)
public:
  CCombineGraph();
  CCombineGraph(const CCombineGraph &) = delete;
  CCombineGraph &operator=(const CCombineGraph &) = delete;
  ~CCombineGraph() override;

  FLOAT GetValue(FLOAT fX) override;
  CString GetDisplayName() override;
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  // Replaces an operand (iOperand 0 the first, 1 the second) with an owned graph, deleting the old one; a
  // null graph is refused, so that both operands stay present.
  void SetOperand(INDEX iOperand, CGraph *pgr);
  // What the metadata runs after reading: the graph's own repairs, a missing operand replaced, and a read
  // error when the operands nest too deeply.
  void AfterLoad();

  GraphCombineOperation cg_gcoOperation = GCO_ADD;
  CGraph *cg_pgrFirst = nullptr;  // owned
  CGraph *cg_pgrSecond = nullptr; // owned
};
