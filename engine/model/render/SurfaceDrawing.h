#pragma once
// Drawing the posed render state: model by model, mesh by mesh, surface by surface. Each surface is morphed
// and skinned where needed (SurfaceVertices.h), described to the shader system as input arrays and drawn by
// its material with the modifier lists of the instance, the render mesh, the mesh LOD and the surface in
// effect. A model of which nothing could be drawn shows a green placeholder box. Main thread only, inside a
// call that holds the render state.

#include "core/base/Types.h"

// Every model entry, then the placeholder.
void mdlRenderModelEntries();
void mdlRenderModelEntry(INDEX iEntry);
// The handles of the mesh entry's render mesh buffers (0 for a missing one), in array order.
void mdlCollectMeshBuffers(INDEX iMeshEntry);
void mdlClearMeshBuffers();
// The current surface's input arrays, then its materials.
void mdlDrawSurface();
// The current input arrays drawn with the surface's material and the instance mutator's; statistics counted.
void mdlRenderSurfaceMaterials();

// The bone matrices the shader of the current surface can skin in its vertex program: its material's limit,
// or what a forced shader reports.
INDEX mdlGetHardwareBoneLimit(const class CShaderPreset *pspMaterial);
