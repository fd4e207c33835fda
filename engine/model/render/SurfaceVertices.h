#pragma once
// One surface of the render state at a time: its streams locked for reading, its vertices morphed and skinned
// on the processor where the vertex program cannot skin them, and the results handed on in temporary vertex
// buffers. Callers keep this order, one surface at a time:
//
//   mdlLockSurfaceStreams(iSurfaceEntry, ulChannels);
//   mdlProcessSurfaceVertices();       // morph and skin into the render state's scratch arrays
//   ...                                // the ray test reads the processed positions and the locked indices
//   mdlUnlockSurfaceStreams(ulChannels);
//   ...                                // drawing reads the temporary buffers and the mesh's own buffers
//   mdlReleaseSurface();
//
// The data of a surface stays where the render state's current-surface fields point (ModelRenderState.h).
// Main thread only, inside a call that holds the render state.

#include "core/base/Types.h"
#include "engine/gfx/GfxEnums.h"

class CRenderMesh;
struct CRenderMeshElementPath;

// The size of one element of a path's format and the input format a shader gets for it; 0 and 0 for a
// number that is no format.
INDEX mdlGetElementSize(INDEX iFormat);
GfxUsageType mdlGetElementUsage(INDEX iFormat);

// The stream of a path locked for reading, ctElements elements from the path's offset; null when the buffer
// is missing, has no handle or the range lies outside it.
const void *mdlLockVertexElement(const CRenderMeshElementPath *prmep, CRenderMesh *prm, INDEX ctElements);
const void *mdlLockIndexElement(const CRenderMeshElementPath *prmep, CRenderMesh *prm, INDEX ctElements);

// Makes the surface entry current and locks the requested channels (MLC_* bits, narrowed by the call's lock
// mask). A stream that is not in a buffer, or whose lock is refused, stays null.
void mdlLockSurfaceStreams(INDEX iSurfaceEntry, ULONG ulChannels);
// Unlocks what the same channels locked and clears the pointers.
void mdlUnlockSurfaceStreams(ULONG ulChannels);
// Morphs and skins the current surface and puts what changed into temporary vertex buffers.
void mdlProcessSurfaceVertices();
// Frees the temporary buffers, empties the scratch arrays and forgets the current surface.
void mdlReleaseSurface();

// The two processing steps of mdlProcessSurfaceVertices.
void MorphSurface();
void SkinSurface();
