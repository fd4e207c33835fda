/*
 * Evaluates and edits a piecewise linear curve whose points are stored unstretched. Callers pass
 * and receive stretched coordinates: evaluation scales the argument and the result, and the
 * editing methods convert through Unstretch before they store. The segment search in GetValue
 * relies on points ascending in x, which insertion keeps by choosing the slot and moves keep by
 * testing a copy with IsValid. Successful edits end in NoteChange.
 */
#include "engine/model/LinearGraph.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"

#include <cmath>
#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CLinearGraph, CGraph, 2, MDO_CREATABLE)
  MD_MEMBER(lg_fRepeatFactor, "1").Label("Repeat factor")
  MD_MEMBER(lg_acpControlPoints, "2")
  MD_DISPLAY_NAME("Linear")
MD_END_CLASS();

CLinearGraph::CLinearGraph() {
  gr_ulFlags = 3;
  lg_acpControlPoints.Push(CControlPoint{});
}

FLOAT CLinearGraph::GetValue(FLOAT fX) {
  const INDEX ct = lg_acpControlPoints.Count();
  if (ct == 0) return 0.0f;
  const Vector2f &v0 = lg_acpControlPoints[0].cp_vPos;
  const Vector2f &vLast = lg_acpControlPoints[ct - 1].cp_vPos;
  const FLOAT fXU = fX * gr_fInvStretchX;
  FLOAT fY;
  // Outside the span the end values hold without repeating. Past this test and the next, fXU lies
  // strictly between the ends, so fSpan is above zero when it divides.
  if (ct == 1 || fXU <= v0.x) {
    fY = v0.y;
  } else if (fXU >= vLast.x) {
    fY = vLast.y;
  } else {
    // The curve repeats lg_fRepeatFactor times over its span: wrap the argument back into the span.
    const FLOAT fSpan = vLast.x - v0.x;
    const FLOAT fD = (fXU - v0.x) * lg_fRepeatFactor;
    // With points from x = 0 to x = 2 and a factor of 3, fXU = 1 gives fD = 3, one whole span is
    // taken off and fXW is 1.
    const FLOAT fXW = v0.x + fD - fSpan * std::trunc(fD / fSpan);
    fY = 0.0f;
    for (INDEX i = 1; i < ct; i++) {
      const Vector2f &vA = lg_acpControlPoints[i - 1].cp_vPos;
      const Vector2f &vB = lg_acpControlPoints[i].cp_vPos;
      if (!(vB.x >= fXW)) continue;
      // The first point at or right of fXW ends the segment. Equal x would divide by zero, so the
      // mean is used: with (0, 1) and (0, 3) in front, an argument wrapped to 0 gives 2.
      fY = vA.x == vB.x ? (vA.y + vB.y) * 0.5f : (vB.y - vA.y) / (vB.x - vA.x) * (fXW - vA.x) + vA.y;
      break;
    }
  }
  return fY * gr_fStretchY;
}

BOOL CLinearGraph::IsValid() {
  for (INDEX i = 1; i < lg_acpControlPoints.Count(); i++) {
    // Written so that a coordinate that is not a number also counts as out of order.
    if (!(lg_acpControlPoints[i].cp_vPos.x >= lg_acpControlPoints[i - 1].cp_vPos.x)) return FALSE;
  }
  return TRUE;
}

// The new point goes before the first one with a greater x, thus after those with an equal x:
// adding 1 to 0, 1, 1, 2 returns index 3. Later points move up by one index. An iID of -1 draws
// the next number from the graph's counter; a given one leaves the counter alone.
INDEX CLinearGraph::AddControlPoint(FLOAT fX, FLOAT fY, INDEX iID) {
  CControlPoint cp;
  cp.cp_vPos = Unstretch(fX, fY);
  if (iID == -1) iID = gr_ctControlPointsID++;
  cp.cp_iID = iID;
  INDEX iNew = lg_acpControlPoints.Count();
  for (INDEX i = 0; i < lg_acpControlPoints.Count(); i++) {
    if (lg_acpControlPoints[i].cp_vPos.x > cp.cp_vPos.x) {
      iNew = i;
      break;
    }
  }
  lg_acpControlPoints.Insert(iNew, cp);
  NoteChange();
  return iNew;
}

void CLinearGraph::DeleteControlPoint(INDEX iPoint) {
  if (iPoint < 0 || iPoint >= lg_acpControlPoints.Count()) return;
  if (lg_acpControlPoints.Count() == 1) {
    conInfo("Can't delete last control point. \n");
    return;
  }
  lg_acpControlPoints.Delete(iPoint);
  NoteChange();
}

BOOL CLinearGraph::DeleteControlPoints(CStaticStackArray<INDEX> &aiPoints) {
  const INDEX ct = lg_acpControlPoints.Count();
  if (aiPoints.Count() == ct && ct > 0) {
    conInfo("Can't delete all control points.\n");
    aiPoints.Delete(aiPoints.Count() - 1);
  }
  // Marking first and rebuilding once lets the indices refer to the array as it was before the
  // call, in whatever order they come.
  std::vector<bool> abDeleted(size_t(ct), false);
  for (INDEX iPoint : aiPoints) {
    if (iPoint >= 0 && iPoint < ct) abDeleted[size_t(iPoint)] = true;
  }
  // A list that repeats an index could still name every point: one point always survives.
  INDEX ctKept = 0;
  for (INDEX i = 0; i < ct; i++) ctKept += abDeleted[size_t(i)] ? 0 : 1;
  if (ctKept == 0 && ct > 0) abDeleted[size_t(ct - 1)] = false;
  CStaticStackArray<CControlPoint> acpKept;
  for (INDEX i = 0; i < ct; i++) {
    if (!abDeleted[size_t(i)]) acpKept.Push(lg_acpControlPoints[i]);
  }
  lg_acpControlPoints = acpKept;
  NoteChange();
  return TRUE;
}

BOOL CLinearGraph::MoveControlPoint(INDEX iPoint, FLOAT fX, FLOAT fY, BOOL bNoCheck) {
  if (iPoint < 0 || iPoint >= lg_acpControlPoints.Count()) return FALSE;
  CLinearGraph lgTry;
  lgTry.CopyFrom(*this);
  lgTry.lg_acpControlPoints[iPoint].cp_vPos = Unstretch(fX, fY);
  // With bNoCheck the caller answers for the ascending order that GetValue needs.
  if (!bNoCheck && !lgTry.IsValid()) return FALSE;
  lg_acpControlPoints = lgTry.lg_acpControlPoints;
  NoteChange();
  return TRUE;
}

BOOL CLinearGraph::MoveControlPoints(FLOAT fDX, FLOAT fDY, const CStaticStackArray<INDEX> &aiPoints) {
  CLinearGraph lgTry;
  lgTry.CopyFrom(*this);
  for (INDEX iPoint : aiPoints) {
    Vector2f v;
    if (!lgTry.GetStretchedControlPoint(iPoint, v)) continue;
    lgTry.lg_acpControlPoints[iPoint].cp_vPos = lgTry.Unstretch(v.x + fDX, v.y + fDY);
  }
  // The order is tested after the whole group has moved: with x = 0, 1, 2 and no stretch, moving
  // the last two by 1.5 passes, though moving the middle one alone would not.
  if (!lgTry.IsValid()) return FALSE;
  CopyFrom(lgTry);
  NoteChange();
  return TRUE;
}

// The pointer leads into the array, so a later insertion or deletion can put another point there,
// and an x written through it bypasses the order check.
CControlPoint *CLinearGraph::GetControlPoint(INDEX iPoint) {
  if (iPoint < 0 || iPoint >= lg_acpControlPoints.Count()) return nullptr;
  return &lg_acpControlPoints[iPoint];
}

void CLinearGraph::CopyFrom(const CGraph &gr) {
  const CLinearGraph *plg = dynamic_cast<const CLinearGraph *>(&gr);
  if (plg == nullptr || plg == this) return;
  CopyGraphFields(*plg);
  lg_fRepeatFactor = plg->lg_fRepeatFactor;
  lg_acpControlPoints = plg->lg_acpControlPoints;
}

CGraph *CLinearGraph::Clone() {
  CLinearGraph *plg = memNew<CLinearGraph>();
  plg->CopyFrom(*this);
  return plg;
}
