#pragma once
// The general polyline: control points sorted by x, joined by straight lines, repeated lg_fRepeatFactor
// times over its span. The only shape that takes new points and gives points up, and the only one that
// checks a move: a move that would make x decrease from one point to the next is refused and leaves the
// graph as it was, because it is tried on a copy first.

#include "engine/model/Graph.h"

class CLinearGraph : public CGraph {
  MD_DECLARE_CLASS(CLinearGraph)
public:
  CLinearGraph();

  FLOAT GetValue(FLOAT fX) override;
  BOOL IsValid() override;
  INDEX AddControlPoint(FLOAT fX, FLOAT fY, INDEX iID) override;
  void DeleteControlPoint(INDEX iPoint) override;
  BOOL DeleteControlPoints(CStaticStackArray<INDEX> &aiPoints) override;
  BOOL MoveControlPoint(INDEX iPoint, FLOAT fX, FLOAT fY, BOOL bNoCheck) override;
  BOOL MoveControlPoints(FLOAT fDX, FLOAT fDY, const CStaticStackArray<INDEX> &aiPoints) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return lg_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "Linear"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  FLOAT lg_fRepeatFactor = 1.0f;
  CStaticStackArray<CControlPoint> lg_acpControlPoints;
};
