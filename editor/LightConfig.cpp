/*
 * Supplies the editor's lighting configurations and the view-from-target options as two preference
 * pages. Class descriptions expose the fields to the metadata. At start, both pages are registered
 * with a create and an apply callback; apply hands the object to a setter, which makes it current
 * and deletes its predecessor. A lighting configuration owns its lights through raw pointers, so
 * its copying, assignment and destruction are written by hand, and the metadata's copy operation
 * is routed to that same assignment.
 */
#include "editor/LightConfig.h"

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"

MD_MODULE("EngineGui");

namespace {

// Declared ahead of its body because the description of CSceneLightingConfig below takes its
// address.
void CopyLightingConfig(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource);

} // namespace

MD_BEGIN_CLASS(CSceneAmbientLight, void, 1, MDO_CREATABLE)
  MD_MEMBER(sal_colAmbient, "1").Label("Ambient color").Type("COLOR")
MD_END_CLASS();

MD_BEGIN_CLASS(CScenePointLight, void, 1, MDO_CREATABLE)
  MD_MEMBER(spl_colColor, "1").Label("Light color").Type("COLOR")
  MD_MEMBER(spl_fHotSpot, "2").Label("Hot Spot")
  MD_MEMBER(spl_fFallOff, "3").Label("Fall Off")
  MD_MEMBER(spl_bFollowView, "4").Label("Follow view")
  MD_MEMBER(spl_vViewTargetOffset, "5").Label("View target offset")
  MD_MEMBER(spl_vOrientation, "6").Label("Orientation")
  MD_MEMBER(spl_fDistance, "7").Label("Distance")
MD_END_CLASS();

MD_BEGIN_CLASS(CSceneCameraLight, void, 1, MDO_CREATABLE)
  MD_MEMBER(scl_colColor, "1").Label("Light color").Type("COLOR")
  MD_MEMBER(scl_vOrientOffset, "2").Label("Orientational offset")
MD_END_CLASS();

// SMF_RESIZE and SMF_REARRANGE on the three light lists make the meta array control offer its add,
// delete and move buttons for them. SMF_OWNED makes its delete button destroy the removed light as
// well as take it out of the list.
MD_BEGIN_CLASS(CSceneLightingConfig, void, 1, MDO_CREATABLE)
  MD_MEMBER(slc_idConfigName, "1").Label("Name")
  MD_MEMBER(slc_bExlusiveConfig, "2").Label("Exclusive")
  MD_MEMBER(elc_csalAmbientLights, "3").Label("Ambient lights").Flags(SMF_OWNED | SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(elc_csplPointLights, "4").Label("Point lights").Flags(SMF_OWNED | SMF_RESIZE | SMF_REARRANGE)
  MD_MEMBER(elc_csclCameraLights, "5").Label("Camera lights").Flags(SMF_OWNED | SMF_RESIZE | SMF_REARRANGE)
  MD_OPERATION(DTFN_COPY, &CopyLightingConfig)
MD_END_CLASS();

// The configuration array carries neither SMF_RESIZE nor SMF_REARRANGE, so the meta array control
// offers no buttons for it unless code names are shown. The number of configurations therefore
// stays as SetDefaults or loading left it.
MD_BEGIN_CLASS(CLightConfigPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(iDefaultConfig, "1").Label("Default config")
  MD_MEMBER(lcp_aslcLightConfigs, "2").Label("Light configurations")
MD_END_CLASS();

MD_BEGIN_CLASS(CViewFromTargetPrefs, CBasePreferences, 2, MDO_CREATABLE)
  MD_MEMBER(m_bDrawGuide, "1").Label("Draw aspect guide")
  MD_MEMBER(m_bCustomAspect, "2").Label("Use custom aspect ratio")
  MD_MEMBER(m_fCustomAspect, "3").Label("Custom aspect")
MD_END_CLASS();

namespace {

// A clone maps the lights itself; any other copy of a configuration is a C++ copy, which copies the lights.
void CopyLightingConfig(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource) {
  // The C++ assignment below casts both sides to CSceneLightingConfig, which holds only when
  // source and destination have the same type. A differing source type must go through the
  // metadata copy.
  if (objIsCloneCopying() || pdtSource != pdtDest) {
    mdCopyData(pdtDest, pDest, pdtSource, pSource, 0);
    return;
  }
  *static_cast<CSceneLightingConfig *>(pDest) = *static_cast<const CSceneLightingConfig *>(pSource);
}

// Returns a reference to the pointer itself, so the setter can replace the current object through
// it. It is null until the first object is set.
CLightConfigPreferences *&CurrentLightConfig() {
  static CLightConfigPreferences *s_plcp = nullptr;
  return s_plcp;
}

CViewFromTargetPrefs *&CurrentViewFromTarget() {
  static CViewFromTargetPrefs *s_pvftp = nullptr;
  return s_pvftp;
}

// The cast is unchecked: it relies on the page passing an object made by the create callback
// registered beside this one.
void ApplyLightConfig(CBasePreferences *pbp) {
  guiSetLightConfigPreferences(static_cast<CLightConfigPreferences *>(pbp));
}

void ApplyViewFromTarget(CBasePreferences *pbp) { guiSetViewFromTargetPrefs(static_cast<CViewFromTargetPrefs *>(pbp)); }

void RegisterAtStart() {
  if (guiGetPreferenceHolder() == nullptr) return;
  guiRegisterLightConfigPreferences();
  guiRegisterViewFromTargetPrefs();
}

// The comma expression exists for its side effect: initialising this constant queues
// RegisterAtStart, and the value true is just something to store.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

// Appends, so the destination must be emptied first. A null entry is copied as null, which keeps
// each light at the index it has in the source.
template <class T> void CopyLights(CDynamicContainer<T> &cDest, const CDynamicContainer<T> &cSource) {
  for (INDEX i = 0; i < cSource.Count(); i++) {
    const T *p = cSource[i];
    cDest.Add(p != nullptr ? memNew<T>(*p) : nullptr);
  }
}

// The loop leaves dangling pointers behind. Clearing afterwards drops them, so a second call, such
// as the destructor's after an assignment, does not delete the same lights again.
template <class T> void DeleteLightsOf(CDynamicContainer<T> &c) {
  for (INDEX i = 0; i < c.Count(); i++) memDelete(c[i]);
  c.Clear();
}

template <class T> void SetGrowStep(CDynamicContainer<T> &c) { c.ssa_ctGrowStep = 16; }

} // namespace

CSceneLightingConfig::CSceneLightingConfig() {
  SetGrowStep(elc_csalAmbientLights);
  SetGrowStep(elc_csplPointLights);
  SetGrowStep(elc_csclCameraLights);
}

// Delegating to the default constructor sets the grow steps and gives the assignment empty
// containers to clear before it copies.
CSceneLightingConfig::CSceneLightingConfig(const CSceneLightingConfig &slc) : CSceneLightingConfig() { *this = slc; }

CSceneLightingConfig &CSceneLightingConfig::operator=(const CSceneLightingConfig &slc) {
  // Without this test a self-assignment would delete the very lights it is about to copy.
  if (&slc == this) return *this;
  DeleteLights();
  slc_idConfigName = slc.slc_idConfigName;
  slc_bExlusiveConfig = slc.slc_bExlusiveConfig;
  CopyLights(elc_csalAmbientLights, slc.elc_csalAmbientLights);
  CopyLights(elc_csplPointLights, slc.elc_csplPointLights);
  CopyLights(elc_csclCameraLights, slc.elc_csclCameraLights);
  return *this;
}

CSceneLightingConfig::~CSceneLightingConfig() { DeleteLights(); }

void CSceneLightingConfig::DeleteLights() {
  DeleteLightsOf(elc_csalAmbientLights);
  DeleteLightsOf(elc_csplPointLights);
  DeleteLightsOf(elc_csclCameraLights);
}

void CLightConfigPreferences::SetDefaults() {
  // The array's own clearing destroys each configuration, which deletes its lights.
  lcp_aslcLightConfigs.Clear();
  // New entries start without lights or a name; the loop below fills in both. References into the
  // array stay valid there because it is not resized again.
  lcp_aslcLightConfigs.New(LIGHT_CONFIGURATIONS);
  struct ColouredLight {
    COLOR col;
    Vector3f vOrientation;
  };
  // The four lights share the same second angle and are spaced 90 apart in the first, from 45 to
  // 315, so they surround the scene. Their other fields keep the defaults of CScenePointLight.
  static const ColouredLight acl[] = {
      {0xFF0000FF, {45.0f, -45.0f, 0.0f}},
      {0xFF00FF00, {135.0f, -45.0f, 0.0f}},
      {0xFFFF0000, {225.0f, -45.0f, 0.0f}},
      {0xFF606060, {315.0f, -45.0f, 0.0f}},
  };
  for (INDEX i = 0; i < LIGHT_CONFIGURATIONS; i++) {
    CSceneLightingConfig &slc = lcp_aslcLightConfigs[i];
    // The index is part of the name, so the names run from "Configuration 0" to "Configuration 9".
    slc.slc_idConfigName = IDENT(strPrintF("Configuration %1", i));
    slc.slc_bExlusiveConfig = FALSE;
    if (i == 4) {
      for (const ColouredLight &cl : acl) {
        CScenePointLight *pspl = memNew<CScenePointLight>();
        pspl->spl_colColor = cl.col;
        pspl->spl_vOrientation = cl.vOrientation;
        slc.elc_csplPointLights.Add(pspl);
      }
      // Skips the standard trio of lights below, so this configuration has no ambient or camera
      // light.
      continue;
    }
    slc.elc_csalAmbientLights.Add(memNew<CSceneAmbientLight>());
    slc.elc_csplPointLights.Add(memNew<CScenePointLight>());
    slc.elc_csclCameraLights.Add(memNew<CSceneCameraLight>());
  }
}

// Repeats the member initialisers in the header; change both together, or a fresh object and a
// reset one will differ.
void CViewFromTargetPrefs::SetDefaults() {
  m_bDrawGuide = FALSE;
  m_bCustomAspect = FALSE;
  m_fCustomAspect = 1.3333333f; // the FLOAT nearest 1.3333333, one step below 4.0f / 3.0f
}

CBasePreferences *guiCreateLightConfigPreferences() { return memNew<CLightConfigPreferences>(); }
CLightConfigPreferences *guiGetLightConfigPreferences() { return CurrentLightConfig(); }

// Takes ownership of the argument. Pointers obtained earlier from the getter dangle after a
// change, so callers should fetch the current object anew. Passing null deletes the current object
// and leaves none.
void guiSetLightConfigPreferences(CLightConfigPreferences *plcp) {
  CLightConfigPreferences *plcpOld = CurrentLightConfig();
  // Setting the current object again must do nothing, since the code below would delete it while
  // it stays current.
  if (plcpOld == plcp) return;
  CurrentLightConfig() = plcp;
  memDeleteObject(plcpOld);
}

CBasePreferences *guiCreateViewFromTargetPrefs() { return memNew<CViewFromTargetPrefs>(); }
CViewFromTargetPrefs *guiGetViewFromTargetPrefs() { return CurrentViewFromTarget(); }

void guiSetViewFromTargetPrefs(CViewFromTargetPrefs *pvftp) {
  CViewFromTargetPrefs *pvftpOld = CurrentViewFromTarget();
  if (pvftpOld == pvftp) return;
  // Switched before the old object is deleted, so the getter does not return a dying object while
  // its destructor runs.
  CurrentViewFromTarget() = pvftp;
  memDeleteObject(pvftpOld);
}

void guiRegisterLightConfigPreferences() {
  guiRegisterPreferencePage(IDENT("Edit/Light config"), "EngineGUI", &guiCreateLightConfigPreferences,
                            &ApplyLightConfig, nullptr);
}

void guiRegisterViewFromTargetPrefs() {
  guiRegisterPreferencePage(IDENT("Tools/Generic/ViewFromTarget"), "EditingKit", &guiCreateViewFromTargetPrefs,
                            &ApplyViewFromTarget, nullptr);
}
