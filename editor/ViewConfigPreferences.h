#pragma once
// Stored view layouts: for every kind of view holder ten numbered view configurations, each listing its
// stored views with their type, rectangle and settings. They live in one preferences object, the page
// "Gui/View config" of the module "EngineGUI", saved and loaded per profile with the other preferences.
//
// The settings kinds are the two registries of gui/core/SkinRegistries.h (view settings kinds and editor view
// settings kinds). Their add-default operation has the registry's signature (pViewData, iIndex, iFurther):
// here that is (CViewConfiguration *, stored view index, configuration index).
//
// Everything tolerates a missing holder record, a configuration or stored view index out of range and a kind
// that is not registered by doing nothing (finds give null). Main thread.

#include "core/base/Box.h"
#include "core/meta/CoreTypes.h"
#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "editor/ViewSettings.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/NodeRect.h"

// One view settings object of a stored view, owned.
class CStoredViewSettings {
  MD_DECLARE_STRUCT(CStoredViewSettings)
public:
  IDENT svs_idViewSettings;                // the settings kind
  CViewSettings *svs_pvsSettings = nullptr; // owned

  CStoredViewSettings() = default;
  CStoredViewSettings(IDENT idKind, CViewSettings *pvs) : svs_idViewSettings(idKind), svs_pvsSettings(pvs) {}
  // A copy holds a clone of the settings; a move takes them over.
  CStoredViewSettings(const CStoredViewSettings &svs);
  CStoredViewSettings(CStoredViewSettings &&svs) noexcept;
  CStoredViewSettings &operator=(const CStoredViewSettings &svs);
  CStoredViewSettings &operator=(CStoredViewSettings &&svs) noexcept;
  ~CStoredViewSettings();
};

// The same for an editor view settings object.
class CStoredEditorViewSettings {
  MD_DECLARE_STRUCT(CStoredEditorViewSettings)
public:
  IDENT sevs_idViewSettings;
  CBaseEditorViewSettings *sevs_pbevsSettings = nullptr; // owned

  CStoredEditorViewSettings() = default;
  CStoredEditorViewSettings(IDENT idKind, CBaseEditorViewSettings *pbevs)
      : sevs_idViewSettings(idKind), sevs_pbevsSettings(pbevs) {}
  CStoredEditorViewSettings(const CStoredEditorViewSettings &sevs);
  CStoredEditorViewSettings(CStoredEditorViewSettings &&sevs) noexcept;
  CStoredEditorViewSettings &operator=(const CStoredEditorViewSettings &sevs);
  CStoredEditorViewSettings &operator=(CStoredEditorViewSettings &&sevs) noexcept;
  ~CStoredEditorViewSettings();
};

// One stored view: the kind of control to create, where it sits in the holder and its settings.
class CStoredViewData {
  MD_DECLARE_STRUCT(CStoredViewData)
public:
  IDENT svd_idViewType;
  Box2f svd_boxView{0.0f, 0.0f, 1.0f, 1.0f}; // fractions of the holder; the rectangle of the older records
  CDynamicContainer<CStoredViewSettings> dvs_asvsViewSettings;         // owned
  CDynamicContainer<CStoredEditorViewSettings> dvs_asevsEditorSettings; // owned
  CGNodeRect svd_rcRelative;                                           // the whole holder by default

  CStoredViewData();
  // A copy clones the entries and their settings and the rectangle's coordinates; a move takes the entries
  // over, so records moved into larger storage keep their settings objects.
  CStoredViewData(const CStoredViewData &svd);
  CStoredViewData(CStoredViewData &&svd) noexcept;
  CStoredViewData &operator=(const CStoredViewData &svd);
  CStoredViewData &operator=(CStoredViewData &&svd) noexcept;
  ~CStoredViewData();
  // Deletes every entry and its settings.
  void DeleteSettings();
};

class CViewConfiguration {
  MD_DECLARE_STRUCT(CViewConfiguration)
public:
  CString vc_strName;
  INDEX vc_iMaximized = -1; // the maximized view, -1 for none
  CStaticStackArray<CStoredViewData> vc_asvdViews;
};

class CViewHolderConfig {
  MD_DECLARE_STRUCT(CViewHolderConfig)
public:
  IDENT vhc_idType;
  INDEX vhc_iDefaultView = 9;
  CStaticArray<CViewConfiguration> vhc_avcConfigs;
};

// How many view configurations a holder type gets.
inline constexpr INDEX VIEW_CONFIGURATIONS_PER_HOLDER = 10;

class CViewConfigPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CViewConfigPreferences)
public:
  CViewConfigPreferences();
  CStaticStackArray<CViewHolderConfig> vcp_aHolderConfigs;
  // A new object holds the defaults already.
  void SetDefaults() override {}
};

// The page's object: a new one, the current one (null before the page registered), and the setter that
// makes one current and deletes the one current before (unless it is the same object).
CBasePreferences *guiCreateViewConfigPreferences();
CViewConfigPreferences *guiGetViewConfigPreferences();
void guiSetViewConfigPreferences(CViewConfigPreferences *pvcp);
// Registers the page "Gui/View config" of "EngineGUI" (a start registration of the GUI).
void guiRegisterViewConfigPreferences();

// The record of a holder type in the current preferences, or null.
CViewHolderConfig *guiFindViewHolderConfig(IDENT idHolderType);
// Appends a record of the type with the default view 9 and ten empty configurations; null when the type has
// one already (or there are no current preferences).
CViewHolderConfig *AddHolderType(IDENT idHolderType);
// The configuration at the index, or null outside the record's configurations (or for a null record).
CViewConfiguration *guiGetViewConfiguration(CViewHolderConfig *pvhc, INDEX iConfig);

// The settings of the first entry of the kind in the stored view; null when the index is outside the stored
// views, when no entry has the kind, or when that first entry's settings are null.
CViewSettings *guiFindStoredViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind);
CBaseEditorViewSettings *guiFindStoredEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind);
// Appends an entry of the kind with the settings, which the entry owns from then on; for an index outside
// the stored views nothing is appended and the settings are deleted, so they never leak.
void AddStoredViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, CViewSettings *pvs);
void AddStoredEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, CBaseEditorViewSettings *pbevs);
// Every entry of the kind in the stored view takes the source's values (CopyFrom).
void guiStoreViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, const CViewSettings *pvsSource);
void guiStoreEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind,
                                const CBaseEditorViewSettings *pbevsSource);

// Resizes a configuration's stored views, then fills the new ones with a default settings object of every
// registered kind that they lack. A document panel calls them in this order when it saves a layout; a second
// resize before the fill cancels the pending fill and changes nothing.
void guiSetStoredViewCount(IDENT idHolderType, INDEX iConfig, INDEX ctViews);
void guiFillNewStoredViews();

// Registration callbacks of the settings kinds: every stored view of every configuration of every holder
// that has no settings of the kind gets the kind's default. Answer 0 (the registry's class-init result).
INDEX AddMissingViewSettings(IDENT idKind);
INDEX AddMissingEditorViewSettings(IDENT idKind);

// The add-default operation of the base editor view settings kind (registry signature).
void guiAddDefaultBaseEditorViewSettings(void *pViewConfiguration, INDEX iView, INDEX iConfig);
// Registers the editor view settings kind "Base editor view settings" (a start registration of the GUI).
void guiRegisterBaseEditorViewSettings();

// The names other parts of the editor call.
inline CViewHolderConfig *vcpFindHolderConfig(IDENT idHolderType) { return guiFindViewHolderConfig(idHolderType); }
inline CViewHolderConfig *vcpAddHolderConfig(IDENT idHolderType) { return AddHolderType(idHolderType); }
inline INDEX vcpEnsureKindSettings(IDENT idKind) { return AddMissingViewSettings(idKind); }
inline void vcpAddStoredSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, CViewSettings *pvs) {
  AddStoredViewSettings(pvc, iView, idKind, pvs);
}
