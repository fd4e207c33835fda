#pragma once
// The console variables of model rendering and model shadows (the instance cache's are in InstanceCache.h),
// and the model shadows' service functions.

#include "core/base/Types.h"

extern INDEX shd_bShowPolys;
extern INDEX shd_bShowLightbox;
extern FLOAT shd_fClipOffset;
extern INDEX mdl_iMaxWeightsPerVertex;
extern INDEX mdl_bHardwareSkinning;
extern INDEX mdl_bAllowAnimations;
extern INDEX mdl_bAllowRendering;

void mdlStartModelShadows();
void mdlEndModelShadows();
