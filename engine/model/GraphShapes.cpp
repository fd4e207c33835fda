/*
 * Computes five graph shapes, each from two control points: two ramps, a staircase, a sine wave
 * and a sequence of random levels. Each GetValue hands its formula to ShapeValue, which deals with
 * missing points, unstretches the argument and stretches the result, so the formulas see stored
 * coordinates only. Where a formula would divide by zero or leave the finite numbers, StepAt
 * supplies a plain step instead. Editing goes through the operations inherited from CGraph, which
 * reach the points through GetControlPoint.
 */
#include "engine/model/GraphShapes.h"

#include "core/base/Memory.h"
#include "core/base/Random.h"
#include "core/meta/Registration.h"

#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CStepUpGraph, CGraph, 1, MDO_CREATABLE)
  MD_MEMBER(sug_acpControlPoints, "1")
  MD_DISPLAY_NAME("Step up")
MD_END_CLASS();

MD_BEGIN_CLASS(CStepDownGraph, CGraph, 1, MDO_CREATABLE)
  MD_MEMBER(sdg_acpControlPoints, "1")
  MD_DISPLAY_NAME("Step down")
MD_END_CLASS();

MD_BEGIN_CLASS(CStepGraph, CGraph, 2, MDO_CREATABLE)
  MD_MEMBER(sg_acpControlPoints, "1")
  MD_MEMBER(sg_ctSteps, "2").Label("Count of steps")
  MD_DISPLAY_NAME("Steps")
MD_END_CLASS();

MD_BEGIN_CLASS(CSineGraph, CGraph, 2, MDO_CREATABLE)
  MD_MEMBER(sg_acpControlPoints, "1")
  MD_DISPLAY_NAME("Sine")
MD_END_CLASS();

MD_BEGIN_CLASS(CRandomGraph, CGraph, 3, MDO_CREATABLE)
  MD_MEMBER(rg_iRndBase, "3").Label("Random base")
  MD_MEMBER(rg_acpControlPoints, "4")
  MD_DISPLAY_NAME("Random")
MD_END_CLASS();

namespace {

using CPoints = CStaticStackArray<CControlPoint>;

// Clears first, so exactly two points remain; their IDs start as -1, meaning unassigned.
void SetTwoPoints(CPoints &acp, Vector2f v0, Vector2f v1) {
  acp.Clear();
  acp.Push(CControlPoint{v0, -1});
  acp.Push(CControlPoint{v1, -1});
}

// Returns the stored element itself, not a copy, so that writing through the pointer edits the
// graph.
CControlPoint *PointAt(CPoints &acp, INDEX iPoint) {
  return iPoint >= 0 && iPoint < acp.Count() ? &acp[iPoint] : nullptr;
}

// The shape where its formula has nothing to divide by: y0 before x0, y1 from it (an argument that is no
// number counts as before).
FLOAT StepAt(const Vector2f &v0, const Vector2f &v1, FLOAT fXU) { return fXU >= v0.x ? v1.y : v0.y; }

// A formula's result, unless the points or the argument made it leave the finite numbers.
FLOAT FiniteOrStep(FLOAT fY, const Vector2f &v0, const Vector2f &v1, FLOAT fXU) {
  return std::isfinite(fY) ? fY : StepAt(v0, v1, fXU);
}

// The shape's formula on the first two points and the unstretched argument, stretched on the way out. A
// shape read with fewer points than two is its only point's value, or 0 without any.
template <class FShape> FLOAT ShapeValue(const CGraph &gr, const CPoints &acp, FLOAT fX, FShape fShape) {
  if (acp.Count() == 0) return 0.0f;
  const Vector2f &v0 = acp[0].cp_vPos;
  if (acp.Count() == 1) return v0.y * gr.gr_fStretchY;
  const Vector2f &v1 = acp[1].cp_vPos;
  // With stretch X 2, stretch Y 3 and a ramp from (0, 0) to (1, 1), an argument of 1 becomes 0.5
  // and the result 1.5. The cached inverse must be current, which is why each stretch X change
  // recomputes it.
  return fShape(v0, v1, fX * gr.gr_fInvStretchX) * gr.gr_fStretchY;
}

// Flat outside the two points and linear between them: from (0, 1) to (1, 0), 0.25 gives 0.75. The
// negated comparisons send an argument that is no number to y0. If x1 is not greater than x0, the
// ramp shrinks to a jump just after x0.
FLOAT RampAt(const Vector2f &v0, const Vector2f &v1, FLOAT fXU) {
  if (!(fXU > v0.x)) return v0.y;
  if (!(fXU < v1.x)) return v1.y;
  // Here x0 < x' < x1, so the points are apart.
  return FiniteOrStep((v1.y - v0.y) / (v1.x - v0.x) * (fXU - v0.x) + v0.y, v0, v1, fXU);
}

// Relies on T's CopyFrom to copy the base fields as well as the shape's own, so a field added to a
// shape has to be added there too.
template <class T> CGraph *CloneOf(const T &gr) {
  T *pgr = memNew<T>();
  pgr->CopyFrom(gr);
  return pgr;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

CStepUpGraph::CStepUpGraph() { SetTwoPoints(sug_acpControlPoints, {0.0f, 0.0f}, {1.0f, 1.0f}); }

// Shares RampAt with CStepDownGraph. Only the default points differ, so moving them can make
// either graph rise or fall.
FLOAT CStepUpGraph::GetValue(FLOAT fX) { return ShapeValue(*this, sug_acpControlPoints, fX, &RampAt); }

CControlPoint *CStepUpGraph::GetControlPoint(INDEX iPoint) { return PointAt(sug_acpControlPoints, iPoint); }

void CStepUpGraph::CopyFrom(const CGraph &gr) {
  const CStepUpGraph *pgr = dynamic_cast<const CStepUpGraph *>(&gr);
  // The check for this also spares the array an assignment to itself.
  if (pgr == nullptr || pgr == this) return;
  CopyGraphFields(*pgr);
  sug_acpControlPoints = pgr->sug_acpControlPoints;
}

CGraph *CStepUpGraph::Clone() { return CloneOf(*this); }

// ---------------------------------------------------------------------------------------------------------

CStepDownGraph::CStepDownGraph() { SetTwoPoints(sdg_acpControlPoints, {0.0f, 1.0f}, {1.0f, 0.0f}); }

FLOAT CStepDownGraph::GetValue(FLOAT fX) { return ShapeValue(*this, sdg_acpControlPoints, fX, &RampAt); }

CControlPoint *CStepDownGraph::GetControlPoint(INDEX iPoint) { return PointAt(sdg_acpControlPoints, iPoint); }

void CStepDownGraph::CopyFrom(const CGraph &gr) {
  const CStepDownGraph *pgr = dynamic_cast<const CStepDownGraph *>(&gr);
  if (pgr == nullptr || pgr == this) return;
  CopyGraphFields(*pgr);
  sdg_acpControlPoints = pgr->sdg_acpControlPoints;
}

CGraph *CStepDownGraph::Clone() { return CloneOf(*this); }

// ---------------------------------------------------------------------------------------------------------

CStepGraph::CStepGraph() {
  // 4 is GRF_GUIDE_LINES; GRF_SNAP_X stays off.
  gr_ulFlags = 4;
  SetTwoPoints(sg_acpControlPoints, {0.0f, 0.0f}, {1.0f, 1.0f});
}

FLOAT CStepGraph::GetValue(FLOAT fX) {
  const INDEX ctSteps = sg_ctSteps;
  // With 4 steps from (0, 0) to (1, 1), 0.6 lies 2.4 widths in, which truncates to step 2 and
  // gives 0.5. Nothing clamps the step, so the stairs go on past the second point: 1.3 gives 1.25.
  // Truncation is towards zero, so step 0 also covers the width just before x0.
  return ShapeValue(*this, sg_acpControlPoints, fX, [ctSteps](const Vector2f &v0, const Vector2f &v1, FLOAT fXU) {
    const FLOAT fSteps = FLOAT(ctSteps);
    const FLOAT fStepWidth = (v1.x - v0.x) / fSteps;
    // A count of 0 has already made the width infinite or no number by now, and points of equal x
    // make it 0; both end in the plain step, as does a negative count.
    if (ctSteps < 1 || !std::isfinite(fStepWidth) || fStepWidth == 0.0f) return StepAt(v0, v1, fXU);
    // The step number stays a float: an argument far out must not overflow an integer conversion.
    const FLOAT fStep = std::trunc((fXU - v0.x) / fStepWidth);
    return FiniteOrStep((v1.y - v0.y) / fSteps * fStep + v0.y, v0, v1, fXU);
  });
}

CControlPoint *CStepGraph::GetControlPoint(INDEX iPoint) { return PointAt(sg_acpControlPoints, iPoint); }

void CStepGraph::CopyFrom(const CGraph &gr) {
  const CStepGraph *pgr = dynamic_cast<const CStepGraph *>(&gr);
  if (pgr == nullptr || pgr == this) return;
  CopyGraphFields(*pgr);
  sg_acpControlPoints = pgr->sg_acpControlPoints;
  // The step count is part of the shape: without it a clone would have the right points but
  // different stairs.
  sg_ctSteps = pgr->sg_ctSteps;
}

CGraph *CStepGraph::Clone() { return CloneOf(*this); }

// ---------------------------------------------------------------------------------------------------------

CSineGraph::CSineGraph() {
  gr_ulFlags = 4;
  SetTwoPoints(sg_acpControlPoints, {0.0f, 0.0f}, {1.0f, 1.0f});
}

FLOAT CSineGraph::GetValue(FLOAT fX) {
  // The x distance of the points is the period and their y difference the amplitude around y0.
  // From (0, 0) to (1, 1) the curve is 1 at 0.25, -1 at 0.75 and back near 0 at 1, so it does not
  // pass through the second point.
  return ShapeValue(*this, sg_acpControlPoints, fX, [](const Vector2f &v0, const Vector2f &v1, FLOAT fXU) {
    if (!(v1.x != v0.x)) return StepAt(v0, v1, fXU);
    const FLOAT fPhase = 6.2831855f * (fXU - v0.x) / (v1.x - v0.x);
    // Points very close together or a huge argument can overflow the phase, and the sine of an
    // infinity is no number.
    if (!std::isfinite(fPhase)) return StepAt(v0, v1, fXU);
    return FiniteOrStep((v1.y - v0.y) * std::sin(fPhase) + v0.y, v0, v1, fXU);
  });
}

CControlPoint *CSineGraph::GetControlPoint(INDEX iPoint) { return PointAt(sg_acpControlPoints, iPoint); }

void CSineGraph::CopyFrom(const CGraph &gr) {
  const CSineGraph *pgr = dynamic_cast<const CSineGraph *>(&gr);
  if (pgr == nullptr || pgr == this) return;
  CopyGraphFields(*pgr);
  sg_acpControlPoints = pgr->sg_acpControlPoints;
}

CGraph *CSineGraph::Clone() { return CloneOf(*this); }

// ---------------------------------------------------------------------------------------------------------

CRandomGraph::CRandomGraph() {
  gr_ulFlags = 4;
  // The x distance is the width of one level, so the value changes every 0.2 by default.
  SetTwoPoints(rg_acpControlPoints, {0.0f, 0.0f}, {0.2f, 1.0f});
}

FLOAT CRandomGraph::GetValue(FLOAT fX) {
  const INDEX iBase = rg_iRndBase;
  // Nothing is drawn at random here: the level number picks a table entry, so an argument finds
  // the same entry each time. The base shifts the sequence: with the default points and base 10,
  // 0.5 lies 2.5 widths in and gives level 12.
  return ShapeValue(*this, rg_acpControlPoints, fX, [iBase](const Vector2f &v0, const Vector2f &v1, FLOAT fXU) {
    if (!(v1.x != v0.x)) return StepAt(v0, v1, fXU);
    const FLOAT fLevel = std::trunc((fXU - v0.x) / (v1.x - v0.x) + FLOAT(iBase));
    // Must precede fmod, which makes an infinity no number, and that has no defined conversion to
    // an integer.
    if (!std::isfinite(fLevel)) return StepAt(v0, v1, fXU);
    // The level's remainder modulo the table's size: the same entry as the level's low ten bits, without
    // converting a level beyond the integers.
    const INDEX iEntry = INDEX(std::fmod(fLevel, 1024.0f)) & 1023;
    return FiniteOrStep((v1.y - v0.y) * mthRandomTableValue(iEntry) + v0.y, v0, v1, fXU);
  });
}

CControlPoint *CRandomGraph::GetControlPoint(INDEX iPoint) { return PointAt(rg_acpControlPoints, iPoint); }

void CRandomGraph::CopyFrom(const CGraph &gr) {
  const CRandomGraph *pgr = dynamic_cast<const CRandomGraph *>(&gr);
  if (pgr == nullptr || pgr == this) return;
  CopyGraphFields(*pgr);
  // Without the same base, a copy with equal points would read other table entries.
  rg_iRndBase = pgr->rg_iRndBase;
  rg_acpControlPoints = pgr->rg_acpControlPoints;
}

CGraph *CRandomGraph::Clone() { return CloneOf(*this); }
