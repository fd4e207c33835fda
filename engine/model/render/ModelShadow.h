#pragma once
// Model shadows, cast right after the model renderer has drawn a model (RenderModelShadow, declared with the
// renderer). The quality ren_iDynamicShadowQuality picks the technique: 1 lays a dark spot on the surface
// that a ray straight down from the model meets; 2 projects the spot texture down onto the solid model hulls
// near the model; 3 and above render the model's silhouette from its dominant light into a shadow image and
// project that (ShadowImage.h). Models too small on screen or lit by nothing cast none. Main thread only.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

class CHull;

// The spot under the model at the placement, laid on the surface that the collision ray down from the
// middle of the model's box hits, in the shadow colour faded by the height above it.
void RenderBlobShadow(const Matrix34f &mPlacement, const Box3f &boxModel, COLOR colShadow);

// The hulls near the shadow volume of the shadow being drawn; emptied (storage kept) when it is done.
CStaticStackArray<CHull *> &mdlGetShadowHulls();
