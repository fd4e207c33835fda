// The stored view layouts come from the profile's "EngineGUI" preference file, which lies in the user's folder
// where anything may have changed it. The bytes are loaded as that file; its "Gui/View config" object becomes
// the current layouts, a settings kind of each registry is registered late (so every stored view that lacks
// one gets it), and every holder, configuration and view is searched and stored into, then resized and
// filled.

#include "fuzz/FuzzTarget.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/PerEditorViewSettings.h"
#include "editor/ViewConfigPreferences.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <vector>

namespace {

const IDENT g_idFuzzKind("Fuzz view settings");

void AddFuzzDefault(void *pViewConfiguration, INDEX iView, INDEX) {
  AddStoredViewSettings(static_cast<CViewConfiguration *>(pViewConfiguration), iView, g_idFuzzKind,
                        memNew<CViewSettings>());
}

void *NewFuzzSettings() { return memNew<CViewSettings>(); }

void RegisterKinds() {
  guiClearSkinRegistries();
  guiRegisterViewSettings(g_idFuzzKind, IDENT(), &NewFuzzSettings, &AddMissingViewSettings, nullptr, &AddFuzzDefault);
  guiRegisterBaseEditorViewSettings();
}

void FindAndStoreEverywhere() {
  CViewConfigPreferences *pvcp = guiGetViewConfigPreferences();
  if (pvcp == nullptr) return;
  CViewSettings vsSource;
  CWorldEditorViewSettings wevsSource;
  const IDENT idBase(BASE_EDITOR_VIEW_SETTINGS);
  std::vector<IDENT> aidHolders;
  for (INDEX iHolder = 0; iHolder < pvcp->vcp_aHolderConfigs.Count(); iHolder++) {
    CViewHolderConfig &vhc = pvcp->vcp_aHolderConfigs[iHolder];
    aidHolders.push_back(vhc.vhc_idType);
    for (INDEX iConfig = 0; iConfig < vhc.vhc_avcConfigs.Count(); iConfig++) {
      CViewConfiguration *pvc = guiGetViewConfiguration(&vhc, iConfig);
      for (INDEX iView = 0; iView < pvc->vc_asvdViews.Count(); iView++) {
        CViewSettings *pvs = guiFindStoredViewSettings(pvc, iView, g_idFuzzKind);
        if (pvs != nullptr) vsSource.CopyFrom(*pvs);
        guiStoreViewSettings(pvc, iView, g_idFuzzKind, &vsSource);
        guiFindStoredEditorViewSettings(pvc, iView, idBase);
        guiStoreEditorViewSettings(pvc, iView, idBase, &wevsSource);
        CStoredViewData svdCopy = pvc->vc_asvdViews[iView];
        (void)svdCopy;
      }
    }
  }
  // Each holder's first configuration grown by one view and filled, then shrunk back.
  for (const IDENT &id : aidHolders) {
    CViewConfiguration *pvc = guiGetViewConfiguration(guiFindViewHolderConfig(id), 0);
    if (pvc == nullptr) continue;
    const INDEX ct = pvc->vc_asvdViews.Count();
    guiSetStoredViewCount(id, 0, ct + 1);
    guiFillNewStoredViews();
    guiSetStoredViewCount(id, 0, ct);
    guiFillNewStoredViews();
  }
}

} // namespace

TELMORA_FUZZ_TARGET(view_config) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
  fuzWriteFile("Game/Profiles/Fuzz/EngineGUI.prefs", pubData, slSize);

  // The module is read on behalf of a preference holder, which holds nothing else; a file the reader refuses
  // ends here with its exception.
  struct CHolder {
    CHolder() { guiStartPreferences(); }
    ~CHolder() { guiStopPreferences(); }
  } holder;
  CModulePreferences *pmp = guiLoadPreferenceModule("Profiles/Fuzz/", IDENT("EngineGUI"));
  if (pmp == nullptr) return;
  CPreferenceSection *pps = guiFindPreferenceSection(pmp, IDENT("Gui/View config"));
  CViewConfigPreferences *pvcp =
      pps != nullptr ? dynamic_cast<CViewConfigPreferences *>(pps->ps_pbpPreferences) : nullptr;
  if (pvcp != nullptr) {
    pps->ps_pbpPreferences = nullptr;
    guiSetViewConfigPreferences(pvcp);
    RegisterKinds();
    FindAndStoreEverywhere();
    guiSetViewConfigPreferences(nullptr);
    guiClearSkinRegistries();
  }
  memDelete(pmp);
}
