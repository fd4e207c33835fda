#pragma once
// The projected shadow: a texture cast along the shadow direction onto the collision triangles of the solid
// model hulls that the shadow search found (mdlGetShadowHulls). At quality 3 and above the texture is the
// model drawn from the light into a square image (Direct3D only); at quality 2 it is the round spot texture.
// The projection runs a vertex and a pixel program that the service "ModelShadow" makes; where the API could
// not make them (the software renderer), the same values are worked out per receiver vertex and drawn with
// the simple textured shader.
//
//   CreateShadowImage(boxVolume, mLight, mProjection, colShadow);
//
// Main thread only.

#include "core/base/Box.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"

// boxVolume is the shadow volume in the light's frame (z from its far end up to 0 at the light side), mLight
// that frame's placement in the world, mProjection the orthographic projection over the volume; the alpha
// of the shadow colour is not used.
void CreateShadowImage(const Box3f &boxVolume, const Matrix34f &mLight, const Matrix44f &mProjection,
                       COLOR colShadow);

// The service's start (makes the two programs) and stop (frees the image canvas and the programs).
void mdlStartModelShadow();
void mdlStopModelShadow();
