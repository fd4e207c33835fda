/*
 * Registers the envelope types with the metadata and gives providers neutral defaults, so a
 * derived class overrides only what it supports. Parent lookup, box drawing and hit testing are
 * built on the virtual target list and box, and so work on whatever an override returns. Hit
 * testing also depends on a pair of call-outs shared by every provider in the process.
 */
#include "engine/model/EnvelopeProvider.h"

#include "core/base/Geometry.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/GfxStateCache.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CEnvelopeTarget, void, 1, MDO_CREATABLE)
MD_MEMBER(et_idTargetName, "1")
MD_MEMBER(et_idParentTargetName, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CChannelDefault, void, 1, MDO_CREATABLE)
MD_MEMBER(cd_idName, "1")
MD_MEMBER(cd_fValue, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CEnvelopeProvider, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

CEnvelopeRayQueryCallOuts _erqCallOuts;

} // namespace

// Both pointers are replaced together. A caller can later pass the returned pair back to restore
// it, or a default-constructed one to switch hit testing off.
CEnvelopeRayQueryCallOuts aniSetEnvelopeRayQueryCallOuts(const CEnvelopeRayQueryCallOuts &erq) {
  const CEnvelopeRayQueryCallOuts erqOld = _erqCallOuts;
  _erqCallOuts = erq;
  return erqOld;
}

void CEnvelopeProvider::SetEnvelopesActive(BOOL) {}

void CEnvelopeProvider::GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &) {}

void CEnvelopeProvider::GetChannelDefaults(IDENT, CStaticStackArray<CChannelDefault> &) {}

void CEnvelopeProvider::OnEnvelopesChanged() {}

Matrix34f CEnvelopeProvider::GetEnvelopeMatrix(IDENT) { return Matrix34f(); }

Matrix34f CEnvelopeProvider::ConvertEnvelopeMatrix(IDENT, const Matrix34f &m) { return m; }

Matrix34f CEnvelopeProvider::GetPlacementMatrix() { return Matrix34f::Identity(); }

Box3f CEnvelopeProvider::GetEnvelopeBox(IDENT) { return Box3f::Empty(); }

// An empty result is ambiguous: the target may be a root or may not be listed at all.
IDENT CEnvelopeProvider::GetParentTargetName(IDENT idTarget) {
  CStaticStackArray<CEnvelopeTarget> aet;
  GetEnvelopeTargets(aet);
  for (const CEnvelopeTarget &et : aet) {
    if (et.et_idTargetName == idTarget) return et.et_idParentTargetName;
  }
  return IDENT();
}

void CEnvelopeProvider::RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender, BOOL) {
  if (!bRender) return;
  const Box3f box = GetEnvelopeBox(idTarget);
  if (box.IsEmpty()) return;
  // The corners below stay in the box's own space, so the matrix must be set before any line is
  // drawn. It is still set on return.
  gfxSetModelMatrix(m);
  const Vector3f av[8] = {
      {box.x0, box.y0, box.z0}, {box.x1, box.y0, box.z0}, {box.x1, box.y1, box.z0}, {box.x0, box.y1, box.z0},
      {box.x0, box.y0, box.z1}, {box.x1, box.y0, box.z1}, {box.x1, box.y1, box.z1}, {box.x0, box.y1, box.z1},
  };
  // The near face, the far face, and the four edges between them.
  static constexpr INDEX aiEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                           {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto &aiEdge : aiEdges) {
    gfuDrawLine(av[aiEdge[0]], av[aiEdge[1]], ANI_ENVELOPE_BOX_COLOR, GFU_LINE_SOLID);
  }
}

BOOL CEnvelopeProvider::HitTestEnvelope(const Matrix34f &m, IDENT idTarget, const Ray3f &ray) {
  const Box3f box = GetEnvelopeBox(idTarget);
  if (box.IsEmpty()) return FALSE;
  if (_erqCallOuts.erq_pfGetLimits == nullptr || _erqCallOuts.erq_pfRecordHit == nullptr) return FALSE;
  // Into the box's space: the translation off, then the transposed rotation.
  const Vector3f vOffset = {ray.pos.x - m.m03, ray.pos.y - m.m13, ray.pos.z - m.m23};
  // The transpose undoes the rotation only while the matrix has no scale or shear; distances along
  // the ray then also stay unchanged. With a quarter turn about z (m01 = -1, m10 = 1), the
  // direction (0, 1, 0) becomes (1, 0, 0).
  const auto Untransform = [&m](const Vector3f &v) -> Vector3f {
    return {m.m00 * v.x + m.m10 * v.y + m.m20 * v.z, m.m01 * v.x + m.m11 * v.y + m.m21 * v.z,
            m.m02 * v.x + m.m12 * v.y + m.m22 * v.z};
  };
  const Ray3f rayLocal = {Untransform(vOffset), Untransform(ray.dir)};
  const Box1f interval = mthIntersectRayBox(rayLocal, box);
  if (interval.x0 > interval.x1) return FALSE;
  FLOAT fStart = 0.0f;
  FLOAT fNearest = 0.0f;
  _erqCallOuts.erq_pfGetLimits(fStart, fNearest);
  // Both bounds are strict: with limits 0.1 and 5, an entry at 3 is recorded but one at 5 is not,
  // so a tie keeps the earlier hit. A NaN entry fails too.
  if (!(interval.x0 > fStart && interval.x0 < fNearest)) return FALSE;
  _erqCallOuts.erq_pfRecordHit(interval.x0);
  return TRUE;
}
