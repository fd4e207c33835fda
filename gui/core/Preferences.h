#pragma once
// The preference holder: every preference object of the GUI and the editor tools, grouped in modules (one
// file per module and user profile, "<profile folder><module>.prefs", a metadata file holding the module)
// and within a module in sections, one per preference page. A module's file is read the first time one of
// its pages registers; every module is written back when the preferences service stops, sections of pages
// that this run never registered included.
//
// The profile folder is "<content folder>Profiles/<profile>/"; with an empty content folder there is none,
// and nothing is read or written. Main thread.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/DataSource.h"

class CGuiNode;
class CPreferenceSection;

// The data source of a page: the section's preferences object as its one edited object, so that the page's
// controls bind to it by data paths. It reads the object from the section each time and owns nothing (the
// section owns the object).
class CPreferenceSectionSource : public CDataSource {
public:
  CPreferenceSection *pss_pps = nullptr;
  INDEX GetObjectCount() override;
  CMetaPointer GetObject(INDEX i) override;
};

using FCreatePreferences = CBasePreferences *(*)();
using FApplyPreferences = void (*)(CBasePreferences *pbp);
using FPreferencePageEditor = void (*)(CPreferenceSection *pps, CGuiNode *pgnParent);

class CPreferenceSection {
  MD_DECLARE_STRUCT(CPreferenceSection)
public:
  IDENT ps_idPreferenceName;                    // the page path, "Gui" or "Skins/Custom/Colors"
  CBasePreferences *ps_pbpPreferences = nullptr; // owned
  CGuiNode *ps_pgnEditor = nullptr;              // while the dialog shows the page
  FCreatePreferences ps_pfCreate = nullptr;
  FApplyPreferences ps_pfApply = nullptr;
  FPreferencePageEditor ps_pfEditor = nullptr;
  BOOL ps_bRegistered = FALSE; // the page registered in this run; a null editor then means the default one
  CPreferenceSectionSource ps_pssSource;
  CPreferenceSection() { ps_pssSource.pss_pps = this; }
  ~CPreferenceSection();
  CPreferenceSection(const CPreferenceSection &) = delete;
  CPreferenceSection &operator=(const CPreferenceSection &) = delete;
};

class CModulePreferences {
  MD_DECLARE_STRUCT(CModulePreferences)
public:
  CDynamicContainer<CPreferenceSection> mp_cpsSections; // owned
  BOOL mp_bUnresolved = FALSE;
  IDENT mp_idName; // "EngineGUI"; not stored
  ~CModulePreferences();
};

class CPreferenceHolder {
  MD_DECLARE_STRUCT(CPreferenceHolder)
public:
  CDynamicContainer<CModulePreferences> ph_cmpModules;
  ~CPreferenceHolder();
};

// The holder of this run (null outside the preferences service).
CPreferenceHolder *guiGetPreferenceHolder();
// The preferences service's start and stop (stop saves every module for the current profile).
void guiStartPreferences();
void guiStopPreferences();

// "<content folder>Profiles/<profile>/"; "" when the content folder or the name is empty (the profiles service has
// not read the current name yet) or the name is not one plain folder name.
CString guiGetProfileFolder(const CString &strProfile);

// Registers a page: the module is loaded (or made) on first use, the section made with the create function
// and its defaults unless the file had it; at the first registration in a run the apply function gets the
// object and takes it over: when the holder stops, it lets go of an applied object and frees the rest. A
// second registration changes nothing.
void guiRegisterPreferencePage(IDENT idPage, const char *strModule, FCreatePreferences pfCreate,
                               FApplyPreferences pfApply, FPreferencePageEditor pfEditor);
CModulePreferences *guiFindPreferenceModule(IDENT idModule);
// A null module searches every module in order.
CPreferenceSection *guiFindPreferenceSection(CModulePreferences *pmp, IDENT idPage);
CPreferenceSection *guiFindSectionOfPreferences(const CBasePreferences *pbp);
void guiResetPreferencePage(IDENT idPage);
BOOL guiSavePreferenceModule(const char *strProfileFolder, CModulePreferences *pmp);
CModulePreferences *guiLoadPreferenceModule(const char *strProfileFolder, IDENT idModule);
BOOL guiSaveAllPreferencesForProfile(const char *strProfile);
BOOL guiSaveAllPreferences();
// The preferences dialog's close test: TRUE at once without unresolved modules; otherwise the user is asked
// whether to overwrite them with defaults: Yes clears their flags (they are saved from then on) and answers
// TRUE, Cancel answers FALSE (the dialog stays), No answers TRUE and leaves the modules unsaved.
BOOL guiResolveFaultyPreferences();
