#pragma once
// The lighting presets of the editor's scene views and the options of the view-from-target tool.
//
// Ten numbered lighting configurations, each a set of ambient, point and camera lights, live in the page
// "Edit/Light config" of the module "EngineGUI"; the aspect guide and custom aspect ratio of the
// view-from-target tool in the page "Tools/Generic/ViewFromTarget" of "EditingKit". The preference registry
// makes, defaults, loads and saves both; the views read the current objects. Main thread.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/core/BasePreferences.h"

class CSceneAmbientLight {
  MD_DECLARE_STRUCT(CSceneAmbientLight)
public:
  COLOR sal_colAmbient = 0xFF202020;
};

class CScenePointLight {
  MD_DECLARE_STRUCT(CScenePointLight)
public:
  COLOR spl_colColor = 0xFF606060;
  FLOAT spl_fHotSpot = 0.0f;
  FLOAT spl_fFallOff = 256.0f;
  BOOL spl_bFollowView = FALSE;
  Vector3f spl_vViewTargetOffset{0.0f, 1.0f, 0.0f};
  Vector3f spl_vOrientation{0.0f, -45.0f, 0.0f};
  FLOAT spl_fDistance = 3.5f;
};

class CSceneCameraLight {
  MD_DECLARE_STRUCT(CSceneCameraLight)
public:
  COLOR scl_colColor = 0xFF606060;
  Vector3f scl_vOrientOffset{10.0f, 0.0f, 0.0f};
};

// One lighting configuration; it owns its lights. A copy holds copies of the lights, so that the metadata's
// array operations, which move configurations by copying them and destroying the originals, keep them.
class CSceneLightingConfig {
  MD_DECLARE_STRUCT(CSceneLightingConfig)
public:
  IDENT slc_idConfigName;
  BOOL slc_bExlusiveConfig = FALSE;
  CDynamicContainer<CSceneAmbientLight> elc_csalAmbientLights;
  CDynamicContainer<CScenePointLight> elc_csplPointLights;
  CDynamicContainer<CSceneCameraLight> elc_csclCameraLights;

  CSceneLightingConfig();
  CSceneLightingConfig(const CSceneLightingConfig &slc);
  CSceneLightingConfig &operator=(const CSceneLightingConfig &slc);
  ~CSceneLightingConfig();
  // Deletes every light.
  void DeleteLights();
};

// How many lighting configurations the defaults make.
inline constexpr INDEX LIGHT_CONFIGURATIONS = 10;

class CLightConfigPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CLightConfigPreferences)
public:
  INDEX iDefaultConfig = 6;
  // None until SetDefaults.
  CStaticArray<CSceneLightingConfig> lcp_aslcLightConfigs;
  // Replaces any configurations (and their lights) with ten fresh ones: "Configuration 4" holds four
  // coloured point lights, every other one an ambient, a point and a camera light. The default index stays.
  void SetDefaults() override;
};

class CViewFromTargetPrefs : public CBasePreferences {
  MD_DECLARE_CLASS(CViewFromTargetPrefs)
public:
  BOOL m_bDrawGuide = FALSE;
  BOOL m_bCustomAspect = FALSE;
  FLOAT m_fCustomAspect = 1.3333333f; // the FLOAT nearest 1.3333333, one step below 4.0f / 3.0f
  void SetDefaults() override;
};

// The pages' objects: a new one, the current one (null before the page registered), and the setter that makes
// one current and deletes the one current before.
CBasePreferences *guiCreateLightConfigPreferences();
CLightConfigPreferences *guiGetLightConfigPreferences();
void guiSetLightConfigPreferences(CLightConfigPreferences *plcp);
CBasePreferences *guiCreateViewFromTargetPrefs();
CViewFromTargetPrefs *guiGetViewFromTargetPrefs();
void guiSetViewFromTargetPrefs(CViewFromTargetPrefs *pvftp);
// Register "Edit/Light config" of "EngineGUI" and "Tools/Generic/ViewFromTarget" of "EditingKit" (start
// registrations of the GUI).
void guiRegisterLightConfigPreferences();
void guiRegisterViewFromTargetPrefs();
