#pragma once
// The call-outs through which rendering reaches what lies above it: model instances, the model renderer,
// collision and physics. Those areas are built on this one, so they fill their entries when they are linked
// into the program (from a static initialiser, before the entry point) and tests fill them with recorders.
// An empty entry means "nothing there": the caller skips it and goes on as if the object had nothing to
// draw or test. Main thread only.
//
// Each area appends its entries at the end of the table, on lines of their own, so the table's order is the
// order in which the areas arrived.

#include "core/base/Types.h"
#include "core/base/Vector.h"

// The collision module's ray query as renderables answer it: they take the ray into their own space and
// accept a hit farther than the minimum and nearer than the best so far, which it then becomes.
struct CRenderRayQuery {
  Vector3f rrq_vOrigin;
  Vector3f rrq_vDirection;
  FLOAT rrq_fMinDistance = 0.0f;   // the ray's start less a tolerance
  FLOAT rrq_fBestDistance = 3e38f; // lowered by every accepted hit
};

struct CRenderCallOuts {
  // Entries follow, one group per area that fills them.
  // Collision: the ray query that is running now (cldRayQueryState), null when none is.
  CRenderRayQuery *(*rco_pfRayQueryState)() = nullptr;
};

// The process-wide table, for the areas above to fill.
CRenderCallOuts &renGetCallOuts();
