#include "engine/model/render/ModelRenderer.h"

// Model shadows are not built yet: the renderer's call lands here and casts nothing.
void RenderModelShadow(CModelInstance *, const Matrix34f &, FLOAT) {}
