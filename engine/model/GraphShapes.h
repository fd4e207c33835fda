#pragma once
// The fixed graph shapes: each is defined by its first two control points P0 and P1 (unstretched), which the
// editors move freely; points can't be added to them or deleted from them. The polyline, the only shape
// that takes new points, is CLinearGraph (LinearGraph.h).
//
//   ramp up / down   y0 up to x0, y1 from x1, the straight line between
//   stairs           sg_ctSteps equal steps from P0 to P1, continued beyond both ends
//   sine             one period from x0 to x1, swinging around y0 with amplitude y1 - y0
//   random steps     one level of the engine's random table per interval of width x1 - x0
//
// Points read from a file may coincide or be missing: a shape with x1 = x0 (or under one step) gives y0
// before x0 and y1 from it, and no shape gives a NaN or an infinity for finite points.

#include "engine/model/Graph.h"

// Ramp from (0, 0) up to (1, 1).
class CStepUpGraph : public CGraph {
  MD_DECLARE_CLASS(CStepUpGraph)
public:
  CStepUpGraph();

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return sug_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "StepUp"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  CStaticStackArray<CControlPoint> sug_acpControlPoints;
};

// Ramp from (0, 1) down to (1, 0).
class CStepDownGraph : public CGraph {
  MD_DECLARE_CLASS(CStepDownGraph)
public:
  CStepDownGraph();

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return sdg_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "StepDown"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  CStaticStackArray<CControlPoint> sdg_acpControlPoints;
};

// Stairs of sg_ctSteps steps from (0, 0) to (1, 1).
class CStepGraph : public CGraph {
  MD_DECLARE_CLASS(CStepGraph)
public:
  CStepGraph();

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return sg_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "Step"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  CStaticStackArray<CControlPoint> sg_acpControlPoints;
  INDEX sg_ctSteps = 5;
};

// One sine period from x0 to x1.
class CSineGraph : public CGraph {
  MD_DECLARE_CLASS(CSineGraph)
public:
  CSineGraph();

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return sg_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "Sine"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  CStaticStackArray<CControlPoint> sg_acpControlPoints;
};

// Random levels between y0 and y1, one per interval of width x1 - x0; the base shifts the sequence.
class CRandomGraph : public CGraph {
  MD_DECLARE_CLASS(CRandomGraph)
public:
  CRandomGraph();

  FLOAT GetValue(FLOAT fX) override;
  CControlPoint *GetControlPoint(INDEX iPoint) override;
  INDEX GetControlPointCount() override { return rg_acpControlPoints.Count(); }
  CString GetDisplayName() override { return "Random"; }
  void CopyFrom(const CGraph &gr) override;
  CGraph *Clone() override;

  INDEX rg_iRndBase = 0;
  CStaticStackArray<CControlPoint> rg_acpControlPoints;
};
