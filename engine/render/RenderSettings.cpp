/*
 * Defines the rendering settings with their defaults and registers them, by name, type and label,
 * with the metadata and console system. Rendering code reads the same globals directly, the flags
 * through renIsFlagSet, so a changed value is seen at the next read. A new setting needs its
 * definition, its declaration in the header and its registration here.
 */
#include "engine/render/RenderSettings.h"

#include "core/meta/Registration.h"
#include "engine/render/Culling.h"

MD_MODULE("Engine");

// These values are separate bits and can be combined, unlike the modes below, of which one holds
// at a time.
MD_BEGIN_FLAGS(RenderingSettingsFlags)
  MD_VALUE(RSF_RENDERING, "&Rendering")
  MD_VALUE(RSF_COLLISIONPRIM, "&Collision primitives")
  MD_VALUE(RSF_COLLISIONMESH, "Co&llision meshes")
  MD_VALUE(RSF_VISIBILITY, "&Visibility Groups")
  MD_VALUE(RSF_JOINTS, "&Joints")
  MD_VALUE(RSF_BODIES, "Bodies")
  MD_VALUE(RSF_COLLISIONGRID, "Collision Gri&d")
  MD_VALUE(RSF_LIGHTGRID, "L&ight Grid")
  MD_VALUE(RSF_CONTACTS, "Cont&acts")
  MD_VALUE(RSF_VELOCITIES, "Vel&ocities")
  MD_VALUE(RSF_EDITORMODELS, "&Editor models")
  MD_VALUE(RSF_BACKGROUND, "&Background")
  MD_VALUE(RSF_HAZE, "&Haze")
  MD_VALUE(RSF_FLARES, "&Flares")
  MD_VALUE(RSF_MIRRORS, "&Mirrors N/A")
  MD_VALUE(RSF_POSTPROCESSING, "&Postprocessing")
  MD_VALUE(RSF_TARGETS, "Tar&gets")
  MD_VALUE(RSF_ENTITYNAMES, "Entity &names N/A")
  MD_VALUE(RSF_OPAQUEONLY, "&Only opaque")
  MD_VALUE(RSF_SKELETON, "&Skeletons")
  MD_VALUE(RSF_WIREFRAME, "&Wireframe")
  MD_VALUE(RSF_NAVIGATION, "Naviga&tion")
  MD_VALUE(RSF_NETWORK, "Networ&k")
MD_END_ENUM();

MD_BEGIN_ENUM(RenderingSettingsModes)
  MD_VALUE(RSM_NORMAL, "No&rmal")
  MD_VALUE(RSM_FLAT, "&Flat")
  MD_VALUE(RSM_SHADED, "S&haded")
  MD_VALUE(RSM_WIREFRAME, "&Wireframe")
  MD_VALUE(RSM_OVERDRAW, "&Overdraw")
  MD_VALUE(RSM_SURFSIZE, "S&urfaceSize")
  MD_VALUE(RSM_SHADERSRF, "ShadersPer&Surface")
  MD_VALUE(RSM_SHADERMDL, "ShadersPer&Model")
  MD_VALUE(RSM_FULLBRIGHT, "Full&Bright")
  MD_VALUE(RSM_LIGHTMAPS, "&LightMaps")
  MD_VALUE(RSM_LMAPSIZE, "LightMapSi&ze")
  MD_VALUE(RSM_NONE, "&None")
MD_END_ENUM();

// rs_ulFlags is a plain ULONG, so its enumeration has to be named here, while rs_rsmModes already
// has its enumeration as its type.
MD_BEGIN_CLASS(CRenderingSettings, void, 4, MDO_CREATABLE)
  MD_MEMBER(rs_ulFlags, "1").Type("RenderingSettingsFlags").Label("Flags")
  MD_MEMBER(rs_rsmModes, "3").Label("Modes")
  MD_MEMBER(rs_bAllowCallbacks, "2").Type("BOOL").Label("Use callbacks")
MD_END_CLASS();

// Starts with RSF_DEFAULT, which adds up to 0x5E01. Testing RSF_VISIBILITY (0x4) against it gives
// 0, so visibility boxes are off until the flag is set.
CRenderingSettings ren_rs;

// Constant initialisers give these their values before any dynamic initialiser runs, so start-up
// code in other modules can already read them.
BOOL ren_bEffectOcclusion = FALSE;
BOOL ren_bInverseDepthSort = FALSE;
BOOL ren_bNoPuppets = FALSE;
FLOAT ren_fCullBiasSizeTreshold = 10.0f;
FLOAT ren_fNearClipPlaneDistance = 0.1f;
INDEX ren_iDynamicShadowQuality = 3;
FLOAT ren_fDynamicShadowSlanting = 0.75f;
FLOAT ren_fDynamicShadowCullSize = 0.02f;
FLOAT ren_fDynamicShadowFadeSize = 0.1f;
INDEX ren_pixDynamicShadowSize = 256;

// The module's console variables in one place, in the order the console lists them; the culling switches
// are defined beside culling.
MD_VARIABLE(ren_rs, 2, "Rendering settings");
// The _AS form states the type as text, and the BOOL variables here use it; the text has to stay
// in step with the variable's declaration.
MD_VARIABLE_AS(ren_bFrustumCulling, "BOOL", 2);
MD_VARIABLE_AS(ren_bOcclusionCulling, "BOOL", 6);
MD_VARIABLE_AS(ren_bEffectOcclusion, "BOOL", 6);
MD_VARIABLE_AS(ren_bVisibilityGroups, "BOOL", 6);
MD_VARIABLE_AS(ren_bShowOccludees, "BOOL", 2);
MD_VARIABLE_AS(ren_bFreezeVisibility, "BOOL", 2);
MD_VARIABLE_AS(ren_bInverseDepthSort, "BOOL", 2);
MD_VARIABLE_AS(ren_bOpaqueOnly, "BOOL", 2);
MD_VARIABLE(ren_ctOcclusionPassThreshold, 6);
MD_VARIABLE(ren_fOcclusionSizeTreshold, 6);
MD_VARIABLE_AS(ren_bNoPuppets, "BOOL", 2);
MD_VARIABLE(ren_fLODBias, 6);
MD_VARIABLE(ren_fCullBiasSizeTreshold, 2);
MD_VARIABLE(ren_fNearClipPlaneDistance, 6);
MD_VARIABLE(ren_iDynamicShadowQuality, 6);
MD_VARIABLE(ren_fDynamicShadowSlanting, 6);
MD_VARIABLE(ren_fDynamicShadowCullSize, 6);
MD_VARIABLE(ren_fDynamicShadowFadeSize, 6);
MD_VARIABLE(ren_pixDynamicShadowSize, 6);
