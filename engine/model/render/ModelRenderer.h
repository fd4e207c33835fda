#pragma once
// The model renderer: draws one model instance at a placement. Each call flattens the instance's model tree
// into the render state (ModelRenderState.h), poses it, draws every surface through the shader system
// (SurfaceDrawing.h), optionally casts the model's shadow and shows the skeletons, then empties the state:
//
//   mdlUpdateModifiersPlacement(pmi, &mPlacement);
//   RenderModel(pmi, mPlacement, fViewerDistance, bDynamicShadow);
//
// A call made while the render state serves another call (a nested draw, ray test or bone query) is refused
// with one report. Main thread only.

#include "core/base/Matrix.h"
#include "core/base/Types.h"

class CModelInstance;

void RenderModel(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance, BOOL bShadow);

// Gives each shader modifier of the instance, in list order, the instance's placement.
void mdlUpdateModifiersPlacement(CModelInstance *pmi, const Matrix34f *pmPlacement);

// The model's dynamic shadow, cast from the posed render state right after the model is drawn
// (ModelShadow.h); mPlacement is the placement the model was drawn at, mirrored where its stretch is negative.
void RenderModelShadow(CModelInstance *pmi, const Matrix34f &mPlacement, FLOAT fDistance);
