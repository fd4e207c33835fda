#pragma once
// The program's one ray query: a caller resets it, sets the ray and its length, runs a test and reads the
// nearest hit. Everything that tests itself against the query (the templates' picking among them) accepts
// a hit by one rule, so that every test shortens the same ray to its nearest hit. Main thread only.

#include "core/base/Ray.h"
#include "core/base/Types.h"

// Starts a new query: origin (0, 0, 0), direction (0, 0, -1), near distance and thickness 0, no hit (3e38).
void cldResetRay();
// The origin and the unit direction.
void cldSetRay(FLOAT fOriginX, FLOAT fOriginY, FLOAT fOriginZ, FLOAT fDirX, FLOAT fDirY, FLOAT fDirZ);
// Copies origin and direction into six FLOATs.
void cldGetRay(FLOAT *pfOut);
// The ray as origin and direction.
Ray3f cldGetRay3f();
// Sets the hit distance to the ray's length.
void cldSetRayDistance(FLOAT fLength);
FLOAT cldGetRayHitDistance();
FLOAT cldGetRayThickness();
FLOAT cldGetRayNearDistance();

// The acceptance rule of a test of the caller's own: a hit beyond the near distance less the thickness and
// nearer than the current hit becomes the new hit distance (TRUE); anything else is refused (FALSE).
BOOL cldAcceptRayHit(FLOAT fDistance);
