// The services of the model modules and the console variables that tune model rendering, model shadows and
// the instance cache. The skeleton's and the mesh's services are declared with their types.

#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/model/render/InstanceCache.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelServices.h"
#include "engine/model/render/ShadowImage.h"

MD_MODULE("Engine");

INDEX shd_bShowPolys = FALSE;
INDEX shd_bShowLightbox = FALSE;
FLOAT shd_fClipOffset = 0.1f;
INDEX mdl_iMaxWeightsPerVertex = 2;
INDEX mdl_bHardwareSkinning = TRUE;
INDEX mdl_bAllowAnimations = TRUE;
INDEX mdl_bAllowRendering = TRUE;
INDEX mdl_bCacheAnimations = TRUE;
INDEX mdl_ctMaxCachedModels = 64;

MD_VARIABLE_AS(shd_bShowPolys, "BOOL", 2);
MD_VARIABLE_AS(shd_bShowLightbox, "BOOL", 2);
MD_VARIABLE(shd_fClipOffset, 6);
MD_VARIABLE(mdl_iMaxWeightsPerVertex, 6);
MD_VARIABLE_AS(mdl_bHardwareSkinning, "BOOL", 6);
MD_VARIABLE_AS(mdl_bAllowAnimations, "BOOL", 2);
MD_VARIABLE_AS(mdl_bAllowRendering, "BOOL", 2);
MD_VARIABLE_AS(mdl_bCacheAnimations, "BOOL", 6);
MD_VARIABLE(mdl_ctMaxCachedModels, 6);

// The shadow service makes and frees the projection's programs and the shadow image.
void mdlStartModelShadows() { mdlStartModelShadow(); }
void mdlEndModelShadows() { mdlStopModelShadow(); }

SVC_DECLARE_SERVICE(ModelConfig, Application, 11, 100, SST_AUTOMATIC, mdlRegisterModelType, mdlUnregisterModelType);
SVC_DECLARE_SERVICE(ModelShadow, GFX, 2, 100, SST_AUTOMATIC, mdlStartModelShadows, mdlEndModelShadows);
SVC_DECLARE_SERVICE(ModelCache, Application, 11, 100, SST_AUTOMATIC, mdlStartModelCache, mdlEndModelCache);
