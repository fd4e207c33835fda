#pragma once
// The global rendering switches (ren_rs) and the console variables of the rendering module. Most flags and
// the modes are carried for the console and the editors; those that rendering consults say so below.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

enum RenderingSettingsFlags : ULONG {
  RSF_RENDERING = 0x1,
  RSF_COLLISIONPRIM = 0x2,
  RSF_COLLISIONMESH = 0x20000,
  RSF_VISIBILITY = 0x4, // visibility boxes are queued, drawn and hit by rays
  RSF_JOINTS = 0x8,
  RSF_BODIES = 0x40000,
  RSF_COLLISIONGRID = 0x10,
  RSF_LIGHTGRID = 0x20,
  RSF_CONTACTS = 0x40,
  RSF_VELOCITIES = 0x80,
  RSF_EDITORMODELS = 0x100, // editor renderables are queued and hit by rays
  RSF_BACKGROUND = 0x200,   // the background viewer renders its sub-view
  RSF_HAZE = 0x400,         // haze renderables contribute haze
  RSF_FLARES = 0x800,       // lens flares are queued
  RSF_MIRRORS = 0x1000,
  RSF_POSTPROCESSING = 0x4000,
  RSF_TARGETS = 0x8000,
  RSF_ENTITYNAMES = 0x10000,
  RSF_OPAQUEONLY = 0x2000,
  RSF_SKELETON = 0x100000, // the model renderer draws skeletons
  RSF_WIREFRAME = 0x200000,
  RSF_NAVIGATION = 0x400000,
  RSF_NETWORK = 0x800000,
};
MD_DECLARE_ENUM(RenderingSettingsFlags);

enum RenderingSettingsModes : INDEX {
  RSM_NORMAL = 0,
  RSM_FLAT = 1,
  RSM_SHADED = 2,
  RSM_WIREFRAME = 3,
  RSM_OVERDRAW = 4,
  RSM_SURFSIZE = 5,
  RSM_SHADERSRF = 6,
  RSM_SHADERMDL = 7,
  RSM_FULLBRIGHT = 8,
  RSM_LIGHTMAPS = 9,
  RSM_LMAPSIZE = 10,
  RSM_NONE = 11,
};
MD_DECLARE_ENUM(RenderingSettingsModes);

inline constexpr ULONG RSF_DEFAULT =
    RSF_RENDERING | RSF_BACKGROUND | RSF_HAZE | RSF_FLARES | RSF_MIRRORS | RSF_POSTPROCESSING;

class CRenderingSettings {
  MD_DECLARE_STRUCT(CRenderingSettings)
public:
  ULONG rs_ulFlags = RSF_DEFAULT;                 // "1"; RenderingSettingsFlags
  RenderingSettingsModes rs_rsmModes = RSM_NORMAL; // "3"
  BOOL rs_bAllowCallbacks = FALSE;                // "2"
};

// The settings in use.
extern CRenderingSettings ren_rs;
inline BOOL renIsFlagSet(ULONG ulFlag) { return (ren_rs.rs_ulFlags & ulFlag) != 0; }

// Console variables of the rendering module that no other file of it defines.
extern BOOL ren_bEffectOcclusion;
extern BOOL ren_bInverseDepthSort; // opaque models sort far to near
extern BOOL ren_bNoPuppets;
extern FLOAT ren_fCullBiasSizeTreshold;
extern FLOAT ren_fNearClipPlaneDistance;
extern INDEX ren_iDynamicShadowQuality;
extern FLOAT ren_fDynamicShadowSlanting;
extern FLOAT ren_fDynamicShadowCullSize;
extern FLOAT ren_fDynamicShadowFadeSize;
extern INDEX ren_pixDynamicShadowSize;
