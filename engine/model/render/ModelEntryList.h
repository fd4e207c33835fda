#pragma once
// Flattening a model tree into the render state (ModelRenderState.h): one model entry per model, the bones of
// each model's skeleton level of detail, and for every visible mesh its level of detail, surfaces, weight maps
// and morph maps. Levels of detail, fading and culling are decided here from the distances of the call:
//
//   mdlBeginRenderState(mPlacement);
//   mdlAddModel(pmi, nullptr, 0, fDistance, fFadeDistance);
//
// Every model divides the distances it gets by its own largest absolute stretch component before it uses
// them and passes them on. A model whose stretch has no usable size (0 or not finite), a child whose
// configuration is already on its own chain, and a tree nested deeper than MDL_MAX_MODEL_DEPTH are left out.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"

class CModelConfigChild;
class CModelInstance;
class CSkeletonLOD;

// The deepest chain of child models that is flattened; deeper children are left out with a warning.
inline constexpr INDEX MDL_MAX_MODEL_DEPTH = 32;

// Appends the root model entry (with the placement) and the root bone to the empty state.
void mdlBeginRenderState(const Matrix34f &mPlacement);
// Appends the instance and, recursively, its children; the index of its model entry, or -1 when it cannot be
// attached (nothing is appended then). The top model is added with no child record and parent 0.
INDEX mdlAddModel(CModelInstance *pmi, CModelConfigChild *pmcc, INDEX iParent, FLOAT fDistance,
                  FLOAT fFadeDistance);
// The first bone of the LOD with that name, or -1.
INDEX mdlFindLODBone(CSkeletonLOD *pslod, IDENT idBone);
// The global index of the first bone entry from 1 on whose skeleton bone has that name, or -1.
INDEX mdlFindBone(IDENT idBone);
