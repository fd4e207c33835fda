/*
 * Implements the shared behaviour of graphs, the constant-value graph and the metadata hooks that
 * keep both consistent after a load or an edit. Points are stored unstretched: edits pass through
 * Unstretch on the way in, and reads multiply by the stretches on the way out. The base class
 * reaches points only through the virtual GetControlPoint, so its move, minimum and maximum
 * operations work for a derived shape without knowing its storage. Changes to a stretch must also
 * refresh what is derived from it, the cached inverse of X and the single value.
 */
#include "engine/model/Graph.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"

#include <cmath>

MD_MODULE("Engine");

namespace {

// The pointer is taken as a CObject address and then cast down, which lets the compiler apply any
// offset between the two classes; a direct cast from void would not.
CGraph *GraphOf(void *pObject) { return static_cast<CGraph *>(static_cast<CObject *>(pObject)); }

INDEX GraphMemberChanged(CDataType *, void *pObject, CDataType *pdtMember, void *pMember) {
  if (pObject == nullptr || pdtMember == nullptr || pMember == nullptr) return 0;
  GraphOf(pObject)->OnMemberChanged(pMember);
  return 0;
}

void GraphLoaded(CDataType *, void *pObject) {
  if (pObject != nullptr) GraphOf(pObject)->AfterLoad();
}

// A stretch divides on the way in or is undone by a division: 0 and values that are no finite number would
// spread infinities and NaNs through every value and edit.
bool IsUsableStretch(FLOAT f) { return std::isfinite(f) && f != 0.0f; }

// A stretch that a file or an editor brought in unusable becomes 1.0, with a warning naming it.
void RepairStretch(FLOAT &fStretch, const char *strName) {
  if (IsUsableStretch(fStretch)) return;
  // Reported before the assignment, while fStretch still holds the rejected value.
  conWarning("Graph's %1 of %2 is unusable (0 or not a finite number): 1.0 is used instead.\n", strName, fStretch);
  fStretch = 1.0f;
}

CString GraphDescription(CDataType *, void *) { return ""; }

} // namespace

MD_BEGIN_ENUM(ControlPointType)
  MD_VALUE(CPT_NONE)
  MD_VALUE(CPT_VERTICAL)
  MD_VALUE(CPT_HORIZONTAL)
  MD_VALUE(CPT_BOTH)
MD_END_ENUM();

MD_BEGIN_CLASS(CControlPoint, void, 2, MDO_CREATABLE)
  MD_MEMBER(cp_vPos, "1").Label("Position")
  MD_MEMBER(cp_iID, "2")
  MD_DISPLAY_NAME("Control point")
MD_END_CLASS();

MD_BEGIN_CLASS(CGraph, CObject, 3, MDO_ABSTRACT)
  MD_MEMBER(gr_fStretchY, "7").Label("Stretch Y")
  MD_MEMBER(gr_fStretchX, "8").Label("Stretch X")
  MD_MEMBER(gr_ulFlags, "9")
  MD_MEMBER(gr_ctChanges, "10")
  MD_MEMBER(gr_ctControlPointsID, "11")
  MD_MEMBER(gr_fSingleValue, "12")
  MD_OPERATION(DTFN_POSTLOAD, &GraphLoaded)
  MD_OPERATION(DTFN_POSTCHANGE, &GraphMemberChanged)
  MD_OPERATION(DTFN_DESCRIBE, &GraphDescription)
MD_END_CLASS();

MD_BEGIN_CLASS(CGraphHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(gh_fValue, "").Label("Single value")
  MD_MEMBER(gh_pgrGraph, "").Label("Graph").Flags(SMF_NEW | SMF_NONE | SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CValueGraph, CGraph, 2, MDO_CREATABLE)
  MD_MEMBER(vg_cpControlPoint, "1")
  MD_DISPLAY_NAME("Single value")
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------

void CGraph::UpdateInverseStretch() { gr_fInvStretchX = 1.0f / gr_fStretchX; }

// Repairing comes first because the inverse divides by stretch X. The change counter is left as it
// was read.
void CGraph::AfterLoad() {
  RepairStretch(gr_fStretchX, "stretch X");
  RepairStretch(gr_fStretchY, "stretch Y");
  UpdateInverseStretch();
}

// The order matters. The stretches are repaired before ApplySingleValue divides by one of them,
// and the single value is pushed into the point before UpdateSingleValue reads it back, or the
// user's edit would be overwritten by the old value.
void CGraph::OnMemberChanged(const void *pMember) {
  if (pMember == nullptr) return;
  RepairStretch(gr_fStretchX, "stretch X");
  RepairStretch(gr_fStretchY, "stretch Y");
  // The member is recognised by its address, so pMember must point into this very object.
  if (pMember == &gr_fSingleValue) ApplySingleValue();
  gr_ctChanges++;
  UpdateInverseStretch();
  // An edited stretch Y shows here: a CValueGraph point of 3 reads 6 at stretch 2 and 12 at
  // stretch 4.
  UpdateSingleValue();
}

void CGraph::SetStretchX(FLOAT fStretch) {
  if (!IsUsableStretch(fStretch)) {
    conInfo("Stretch X of %1 refused: a graph's stretch is a finite number other than 0.\n", fStretch);
    return;
  }
  gr_fStretchX = fStretch;
  gr_ctChanges++;
  UpdateInverseStretch();
  UpdateSingleValue();
}

void CGraph::SetStretchY(FLOAT fStretch) {
  if (!IsUsableStretch(fStretch)) {
    conInfo("Stretch Y of %1 refused: a graph's stretch is a finite number other than 0.\n", fStretch);
    return;
  }
  gr_fStretchY = fStretch;
  // Y has no cached inverse to refresh, unlike X, so counting the change and updating the single
  // value is enough.
  NoteChange();
}

void CGraph::DeleteControlPoint(INDEX) { conInfo("Can't delete control point\n"); }

BOOL CGraph::DeleteControlPoints(CStaticStackArray<INDEX> &) {
  conInfo("Can't delete control points.");
  return FALSE;
}

Vector2f CGraph::Unstretch(FLOAT fX, FLOAT fY) const {
  // Snapping happens in stretched units, before the division: with stretch X 2, an x of 2.6
  // becomes 3 and is stored as 1.5. Halves round up, so -2.5 becomes -2. Y is not snapped.
  if (gr_ulFlags & GRF_SNAP_X) fX = std::floor(fX + 0.5f);
  return Vector2f{fX / gr_fStretchX, fY / gr_fStretchY};
}

// The base version ignores the last argument and accepts any position, without comparing it with
// neighbouring points.
BOOL CGraph::MoveControlPoint(INDEX iPoint, FLOAT fX, FLOAT fY, BOOL) {
  CControlPoint *pcp = GetControlPoint(iPoint);
  if (pcp == nullptr) return FALSE;
  pcp->cp_vPos = Unstretch(fX, fY);
  NoteChange();
  return TRUE;
}

BOOL CGraph::GetStretchedControlPoint(INDEX iPoint, Vector2f &vPos) {
  const CControlPoint *pcp = GetControlPoint(iPoint);
  // vPos keeps its old content when there is no such point.
  if (pcp == nullptr) return FALSE;
  vPos = Vector2f{pcp->cp_vPos.x * gr_fStretchX, pcp->cp_vPos.y * gr_fStretchY};
  return TRUE;
}

FLOAT CGraph::GetValue(FLOAT) { return 0.0f; }

// Looks at the control points only, not at the curve between or beyond them. Without points the
// start value 3e38 comes back, and -3e38 from GetMaxValue.
FLOAT CGraph::GetMinValue() {
  FLOAT fMin = 3e38f;
  const INDEX ct = GetControlPointCount();
  for (INDEX i = 0; i < ct; i++) {
    Vector2f v;
    if (GetStretchedControlPoint(i, v) && v.y < fMin) fMin = v.y;
  }
  return fMin;
}

FLOAT CGraph::GetMaxValue() {
  FLOAT fMax = -3e38f;
  const INDEX ct = GetControlPointCount();
  for (INDEX i = 0; i < ct; i++) {
    Vector2f v;
    if (GetStretchedControlPoint(i, v) && v.y > fMax) fMax = v.y;
  }
  return fMax;
}

BOOL CGraph::MoveControlPoints(FLOAT fDX, FLOAT fDY, const CStaticStackArray<INDEX> &aiPoints) {
  for (INDEX iPoint : aiPoints) {
    Vector2f v;
    // Indices without a point are skipped. An index listed twice is moved twice, as the second
    // pass reads the position already moved.
    if (!GetStretchedControlPoint(iPoint, v)) continue;
    MoveControlPoint(iPoint, v.x + fDX, v.y + fDY, FALSE);
  }
  // Adds one more count to those of the single moves, so the counter tells that something changed,
  // not how many points did.
  NoteChange();
  return TRUE;
}

INDEX CGraph::AddControlPoint(FLOAT, FLOAT, INDEX) {
  conInfo("Control point can be added only to linear type of graph.\n");
  return -1;
}

// Also takes over the change counter and the cached inverse, so the inverse needs no recomputing.
// Points belong to the derived classes, whose CopyFrom copies them after this call.
void CGraph::CopyGraphFields(const CGraph &gr) {
  gr_fStretchY = gr.gr_fStretchY;
  gr_fStretchX = gr.gr_fStretchX;
  gr_ulFlags = gr.gr_ulFlags;
  gr_ctChanges = gr.gr_ctChanges;
  gr_ctControlPointsID = gr.gr_ctControlPointsID;
  gr_fSingleValue = gr.gr_fSingleValue;
  gr_fInvStretchX = gr.gr_fInvStretchX;
}

// ---------------------------------------------------------------------------------------------------------

CGraphHolder::~CGraphHolder() { memDeleteObject(gh_pgrGraph); }

// ---------------------------------------------------------------------------------------------------------

FLOAT CValueGraph::GetValue(FLOAT) { return vg_cpControlPoint.cp_vPos.y * gr_fStretchY; }

// The inverse of UpdateSingleValue: at stretch Y 2, a single value of 6 is stored as 3. It relies
// on the stretch being other than 0.
void CValueGraph::ApplySingleValue() { vg_cpControlPoint.cp_vPos.y = gr_fSingleValue / gr_fStretchY; }

void CValueGraph::UpdateSingleValue() { gr_fSingleValue = vg_cpControlPoint.cp_vPos.y * gr_fStretchY; }

CString CValueGraph::GetDisplayName() {
  // The graph is constant, so any argument would do.
  const FLOAT fValue = GetValue(0.0f);
  // The formatter prints a zero (and a value too small for a normal float) as a bare "0" whatever the
  // format; a graph's name shows two decimals for every value, so that a default combination reads
  // 0.00+0.00.
  const int iClass = std::fpclassify(fValue);
  if (iClass == FP_ZERO || iClass == FP_SUBNORMAL) return "0.00";
  return strPrintF("%1", fmtSpec(fValue, ".2f"));
}

void CValueGraph::CopyFrom(const CGraph &gr) {
  const CValueGraph *pvg = dynamic_cast<const CValueGraph *>(&gr);
  // A graph of another class leaves this one unchanged, without a report.
  if (pvg == nullptr) return;
  CopyGraphFields(*pvg);
  vg_cpControlPoint = pvg->vg_cpControlPoint;
}

// Nothing here keeps the pointer, so the new graph is the caller's to free.
CGraph *CValueGraph::Clone() {
  CValueGraph *pvg = memNew<CValueGraph>();
  pvg->CopyFrom(*this);
  return pvg;
}
