#pragma once
// The ray query that collision runs through the renderables: each renderable's TestRay brings the ray into
// its own space and offers its hit. The collision module owns the query; rendering reaches it through the
// call-out table (RenderCallOuts.h), and no query runs while that entry is empty or answers null.

#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

struct CRayQueryState {
  Vector3f rqs_vOrigin;
  Vector3f rqs_vDirection;
  FLOAT rqs_fBestDistance = 3e38f; // lowered by every accepted hit
  FLOAT rqs_fMinDistance = 0.0f;   // the ray's start distance less a tolerance
};

// The query running now; null when none runs.
CRayQueryState *renGetRayQuery();
// Offers a hit at a ray parameter: accepted (and made the best) when it lies beyond the minimum and before
// the best so far. A value that is no number is never accepted.
BOOL renOfferRayHit(CRayQueryState &rqs, FLOAT fDistance);
// The ray of the query in the space of a placement.
void renRayIntoPlacement(const CRayQueryState &rqs, const QuatVect &qv, Vector3f &vOrigin, Vector3f &vDirection);
