/*
 * Keeps preference objects in a tree of holder, modules and sections, and moves them between
 * module files, defaults and the code that applies them. Registering a page is the way in: it
 * finds or loads the module, finds or makes the section, and hands the object to the apply
 * function. The functions share one holder that exists between start and stop; without it, lookups
 * give null and registration is refused. An empty profile folder turns reading and writing off. A
 * module whose file could not be read carries a flag that keeps the saving loop off that file
 * until the user agrees to overwrite it.
 */
#include "gui/core/Preferences.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/base/Exception.h"

#include <cstring>
#include "core/resources/ObjectFiles.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/core/Profiles.h"

MD_MODULE("EngineGui");

// Only the page name and the object are described for storing. The function pointers and the
// registered flag start empty in each run and are filled in by guiRegisterPreferencePage.
MD_BEGIN_CLASS(CPreferenceSection, void, 1, MDO_CREATABLE)
  MD_MEMBER(ps_idPreferenceName, "1")
  MD_MEMBER(ps_pbpPreferences, "2").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CModulePreferences, void, 1, MDO_CREATABLE)
  MD_MEMBER(mp_cpsSections, "2").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CPreferenceHolder, void, 1, MDO_CREATABLE)
  MD_MEMBER(ph_cmpModules, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

CPreferenceHolder *&Holder() {
  static CPreferenceHolder *s_pph = nullptr;
  return s_pph;
}

// The folder must end in a separator, as none is inserted: "Data/Profiles/Default/" and
// "EngineGUI" give "Data/Profiles/Default/EngineGUI.prefs".
CString ModuleFileName(const char *strProfileFolder, IDENT idModule) {
  CString str;
  str.PrintF("%1%2.prefs", strProfileFolder, idModule.ConstData());
  return str;
}

} // namespace

CPreferenceSection::~CPreferenceSection() { memDeleteObject(ps_pbpPreferences); }

INDEX CPreferenceSectionSource::GetObjectCount() {
  return pss_pps != nullptr && pss_pps->ps_pbpPreferences != nullptr ? 1 : 0;
}

// The object is asked for its own data type, so the pointer carries the page's type and not just
// CBasePreferences.
CMetaPointer CPreferenceSectionSource::GetObject(INDEX i) {
  if (i != 0 || GetObjectCount() == 0) return CMetaPointer();
  CBasePreferences *pbp = pss_pps->ps_pbpPreferences;
  return CMetaPointer(pbp->mdGetDataType(), pbp);
}

CModulePreferences::~CModulePreferences() {
  for (INDEX i = 0; i < mp_cpsSections.Count(); i++) memDelete(mp_cpsSections[i]);
}

// Deleting a module deletes its sections, and these delete their objects, so whatever must outlive
// the holder has to be detached first.
CPreferenceHolder::~CPreferenceHolder() {
  for (INDEX i = 0; i < ph_cmpModules.Count(); i++) memDelete(ph_cmpModules[i]);
}

CPreferenceHolder *guiGetPreferenceHolder() { return Holder(); }

void guiStartPreferences() {
  if (Holder() != nullptr) return;
  Holder() = memNew<CPreferenceHolder>();
}

void guiStopPreferences() {
  if (Holder() == nullptr) return;
  // Saving has to come before the loop below: the module files are written from the very pointers
  // that the loop sets to null.
  guiSaveAllPreferences();
  // An applied page's object stays active with its owner (the colours are read until the next start replaces
  // them), so the section lets go of it; everything else goes with the holder.
  CPreferenceHolder *pph = Holder();
  for (INDEX iModule = 0; iModule < pph->ph_cmpModules.Count(); iModule++) {
    CModulePreferences *pmp = pph->ph_cmpModules[iModule];
    for (INDEX i = 0; i < pmp->mp_cpsSections.Count(); i++) {
      CPreferenceSection *pps = pmp->mp_cpsSections[i];
      // Registration sets the flag and the apply function just before it hands the object over, so
      // both tests together pick out the handed-over objects. A section that was only read from
      // its file fails them and is freed with the holder.
      if (pps->ps_bRegistered && pps->ps_pfApply != nullptr) pps->ps_pbpPreferences = nullptr;
    }
  }
  memDelete(pph);
  Holder() = nullptr;
}

CString guiGetProfileFolder(const CString &strProfile) {
  const CString strContent = guiGetContentPath();
  // No content folder, or no profile read yet: no preference file is read or written.
  if (strContent.Length() == 0 || strProfile.Length() == 0) return "";
  // Every preference path of a profile is formed here: a name that is not one plain folder name (set by a
  // program, or read before the profiles service checked it) forms none, so nothing is read or written.
  if (!guiIsSafeProfileName(strProfile)) {
    conError("Profile name '%1' is not a single folder name\n", strProfile);
    return "";
  }
  CString str;
  str.PrintF("%1Profiles/%2/", strContent, strProfile);
  return str;
}

CModulePreferences *guiFindPreferenceModule(IDENT idModule) {
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr) return nullptr;
  for (INDEX i = 0; i < pph->ph_cmpModules.Count(); i++) {
    if (pph->ph_cmpModules[i]->mp_idName == idModule) return pph->ph_cmpModules[i];
  }
  return nullptr;
}

// With a null module the function calls itself once per module, and the first match wins. A caller
// that passes on a failed guiFindPreferenceModule result therefore searches all modules, not none.
CPreferenceSection *guiFindPreferenceSection(CModulePreferences *pmp, IDENT idPage) {
  if (pmp != nullptr) {
    for (INDEX i = 0; i < pmp->mp_cpsSections.Count(); i++) {
      if (pmp->mp_cpsSections[i]->ps_idPreferenceName == idPage) return pmp->mp_cpsSections[i];
    }
    return nullptr;
  }
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr) return nullptr;
  for (INDEX i = 0; i < pph->ph_cmpModules.Count(); i++) {
    CPreferenceSection *pps = guiFindPreferenceSection(pph->ph_cmpModules[i], idPage);
    if (pps != nullptr) return pps;
  }
  return nullptr;
}

CPreferenceSection *guiFindSectionOfPreferences(const CBasePreferences *pbp) {
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr || pbp == nullptr) return nullptr;
  for (INDEX iModule = 0; iModule < pph->ph_cmpModules.Count(); iModule++) {
    CModulePreferences *pmp = pph->ph_cmpModules[iModule];
    for (INDEX i = 0; i < pmp->mp_cpsSections.Count(); i++) {
      if (pmp->mp_cpsSections[i]->ps_pbpPreferences == pbp) return pmp->mp_cpsSections[i];
    }
  }
  return nullptr;
}

// The object is reset in place, so the pointer that the apply function received stays valid and
// sees the defaults. Nothing is saved here and the apply function is not called again.
void guiResetPreferencePage(IDENT idPage) {
  CPreferenceSection *pps = guiFindPreferenceSection(nullptr, idPage);
  if (pps == nullptr || pps->ps_pbpPreferences == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pps->ps_pbpPreferences->SetDefaults();
}

// The unresolved flag is not looked at here; guiSaveAllPreferencesForProfile tests it before
// calling. A CException from the write passes through to the caller.
BOOL guiSavePreferenceModule(const char *strProfileFolder, CModulePreferences *pmp) {
  if (Holder() == nullptr || pmp == nullptr || strProfileFolder == nullptr || strProfileFolder[0] == 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  mdSaveObject(ModuleFileName(strProfileFolder, pmp->mp_idName),
               CMetaPointer(CModulePreferences::md_pdtClassType, pmp));
  return TRUE;
}

// The loaded module is not added to the holder: the caller owns it. A missing file gives null
// without a report, while a CException from reading passes through.
CModulePreferences *guiLoadPreferenceModule(const char *strProfileFolder, IDENT idModule) {
  if (Holder() == nullptr || strProfileFolder == nullptr || strProfileFolder[0] == 0 || idModule.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  const CString strFile = ModuleFileName(strProfileFolder, idModule);
  if (!filFileExists(strFile)) return nullptr;
  const CMetaPointer mp = mdLoadObject(strFile);
  if (mp.mp_pObject == nullptr || mp.mp_pdtDataType != CModulePreferences::md_pdtClassType) {
    DBG_CODEGUARD_ONCE();
    conError("'%1' holds no preference module\n", strFile);
    if (mp.mp_pdtDataType != nullptr && mp.mp_pObject != nullptr) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    return nullptr;
  }
  CModulePreferences *pmp = static_cast<CModulePreferences *>(mp.mp_pObject);
  // The name is not in the file. Without it guiFindPreferenceModule would miss the module, and
  // saving would form the wrong file name.
  pmp->mp_idName = idModule;
  return pmp;
}

void guiRegisterPreferencePage(IDENT idPage, const char *strModule, FCreatePreferences pfCreate,
                               FApplyPreferences pfApply, FPreferencePageEditor pfEditor) {
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr || strModule == nullptr || strModule[0] == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const IDENT idModule(strModule);
  CModulePreferences *pmp = guiFindPreferenceModule(idModule);
  if (pmp == nullptr) {
    const CString strFolder = guiGetProfileFolder(guiGetCurrentProfile());
    if (strFolder.Length() != 0) {
      try {
        pmp = guiLoadPreferenceModule(strFolder.ConstData(), idModule);
      } catch (const CException &e) {
        // A damaged file costs the user's settings of this module, not the start: the pages begin at their
        // defaults, and the module is not written over until the user resolves it.
        conError("Preferences '%1' could not be read: %2\n", idModule.ConstData(), e.GetMessage());
        pmp = memNew<CModulePreferences>();
        pmp->mp_idName = idModule;
        pmp->mp_bUnresolved = TRUE;
      }
    }
    if (pmp == nullptr) {
      pmp = memNew<CModulePreferences>();
      pmp->mp_idName = idModule;
    }
    // Added whether loaded, new or faulty, so the module's next page finds it in memory and the
    // file is not read again.
    pph->ph_cmpModules.Add(pmp);
  }
  CPreferenceSection *pps = guiFindPreferenceSection(pmp, idPage);
  if (pps != nullptr && pps->ps_pbpPreferences == nullptr) {
    // A section read without its object (its class unknown to this run) is made anew.
    pps->ps_pbpPreferences = pfCreate != nullptr ? pfCreate() : nullptr;
    if (pps->ps_pbpPreferences != nullptr) pps->ps_pbpPreferences->SetDefaults();
  }
  // A section that came from the file with its object skips this branch, so its stored values are
  // not reset to defaults.
  if (pps == nullptr) {
    CBasePreferences *pbp = pfCreate != nullptr ? pfCreate() : nullptr;
    if (pbp != nullptr) pbp->SetDefaults();
    pps = memNew<CPreferenceSection>();
    pps->ps_idPreferenceName = idPage;
    pps->ps_pbpPreferences = pbp;
    pmp->mp_cpsSections.Add(pps);
  }
  if (pps->ps_bRegistered) return;
  pps->ps_bRegistered = TRUE;
  pps->ps_pfEditor = pfEditor;
  pps->ps_pfCreate = pfCreate;
  pps->ps_pfApply = pfApply;
  // Comes last, when the object holds its final values, stored or default.
  if (pfApply != nullptr) pfApply(pps->ps_pbpPreferences);
}

// TRUE means that every module was written. With three modules, one of them unresolved, it traces
// "Saved 2/3" and answers FALSE.
BOOL guiSaveAllPreferencesForProfile(const char *strProfile) {
  const CString strFolder = guiGetProfileFolder(CString(strProfile != nullptr ? strProfile : ""));
  if (strFolder.Length() == 0) return FALSE;
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  BOOL bAll = TRUE;
  INDEX ctSaved = 0;
  for (INDEX i = 0; i < pph->ph_cmpModules.Count(); i++) {
    CModulePreferences *pmp = pph->ph_cmpModules[i];
    if (pmp->mp_bUnresolved) {
      bAll = FALSE;
      continue;
    }
    BOOL bSaved = FALSE;
    // Caught inside the loop, so one module that fails to write does not keep the others from
    // being saved.
    try {
      bSaved = guiSavePreferenceModule(strFolder.ConstData(), pmp);
    } catch (const CException &e) {
      conError("Preferences '%1' could not be saved: %2\n", pmp->mp_idName.ConstData(), e.GetMessage());
    }
    if (bSaved) ctSaved++;
    else bAll = FALSE;
  }
  if (bAll) conTrace("Saved all preference modules for profile '%1'.\n", strProfile);
  else conTrace("Saved %1/%2 preference modules for profile '%3'\n", ctSaved, pph->ph_cmpModules.Count(), strProfile);
  return bAll;
}

BOOL guiSaveAllPreferences() { return guiSaveAllPreferencesForProfile(guiGetCurrentProfile().ConstData()); }

BOOL guiResolveFaultyPreferences() {
  CPreferenceHolder *pph = Holder();
  if (pph == nullptr) return TRUE;
  BOOL bUnresolved = FALSE;
  for (INDEX i = 0; i < pph->ph_cmpModules.Count(); i++) bUnresolved |= pph->ph_cmpModules[i]->mp_bUnresolved;
  if (!bUnresolved) return TRUE;
  const ULONG ulAnswer = guiRunMessageBox("Resolve faulty preferences", "Overwrite faulty preference modules with default ones?",
                                          MBF_YESNOCANCEL | MBF_WARNING_IMG, MBF_NO);
  if (ulAnswer == MBF_CANCEL) return FALSE;
  if (ulAnswer == MBF_YES) {
    // This writes nothing yet: the next save replaces the files with what the modules then hold.
    for (INDEX i = 0; i < pph->ph_cmpModules.Count(); i++) pph->ph_cmpModules[i]->mp_bUnresolved = FALSE;
  }
  return TRUE;
}

// The service's start and stop bound the holder's life, so pages can register only after the
// start.
SVC_DECLARE_SERVICE(Preferences, EngineGUI, 0, 1, SST_AUTOMATIC, guiStartPreferences, guiStopPreferences);
