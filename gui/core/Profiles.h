#pragma once
// User profiles, custom data records and the preserved node data.
//
// Every preference file of the GUI belongs to a named profile; the current profile's name lives in
// "<content folder>Profiles/CurrentProfile.txt", read when the GUI starts and written back when it stops.
// Custom data holders keep reflected records, unique per (record type, identifier). The preserved-data
// holder lives in the preference page "Gui/PreservedData", so GUI parts that keep per-node layout records in
// it get them saved with the current profile. GUI thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"
#include "gui/core/BasePreferences.h"

class CDataType;

// A record with an identifier; derived record classes add their own members.
class CCustomData : public CObject {
  MD_DECLARE_CLASS(CCustomData)
public:
  IDENT cd_idIdentifier; // "Undefined" after construction
  CCustomData();
  CDataType *GetType() const { return mdGetDataType(); }
};

class CCustomDataHolder : public CResourceCustomData {
  MD_DECLARE_CLASS(CCustomDataHolder)
public:
  CDynamicContainer<CCustomData> cdh_ccdCustomDatas; // owned
  ~CCustomDataHolder() override;
};

class CPreservedCustomDataPrefs : public CBasePreferences {
  MD_DECLARE_CLASS(CPreservedCustomDataPrefs)
public:
  BOOL pcdp_bForbiden = FALSE;                      // preserved data is thrown away instead of kept
  CCustomDataHolder *pcdp_pcdhDataHolder = nullptr; // owned; null until first used
  ~CPreservedCustomDataPrefs() override;
  void SetDefaults() override;
};

// The profile name used when none is stored.
extern const char *const GUI_DEFAULT_PROFILE; // "Default"

// "<content folder>Profiles/", or "" without a content folder.
CString guiGetProfilesFolder();
CString guiGetCurrentProfile();
// Sets the current name as it is (the loader checks names that come from the file).
void guiSetCurrentProfile(const CString &strProfile);
// Whether a name can be a profile's folder: one non-empty folder name, not "." or "..", without
// separators or control characters.
BOOL guiIsSafeProfileName(const CString &strName);
// Reads the current profile's name from "CurrentProfile.txt"; "Default" when the file is missing, unreadable
// or names no single safe folder. Nothing changes without a content folder.
void guiLoadCurrentProfile();
// Writes the current name as the whole text of "CurrentProfile.txt"; a failure is logged as a warning.
void guiStoreCurrentProfile();

// The first record of the holder with that type and identifier, or null.
CCustomData *guiFindCustomData(CCustomDataHolder *pcdh, CDataType *pdtType, IDENT idIdentifier);
// Adds the record under the identifier; a duplicate (same type and identifier) is refused, and the caller
// keeps the record. Returns whether the holder took it.
BOOL guiAddCustomData(CCustomDataHolder *pcdh, CCustomData *pcd, IDENT idIdentifier);
// Removes the record (the last record takes its place) and deletes it.
void guiRemoveCustomData(CCustomDataHolder *pcdh, CCustomData *pcd);
void guiDeleteResourceCustomData(CResourceCustomData *prcd);
// The resource's custom data as a holder: created when missing and asked to; null when it holds another class.
CCustomDataHolder *guiGetCustomDataHolder(CResource *prs, BOOL bCreate);

// The preserved-data holder, created when missing. While preserving is forbidden every call deletes the old
// holder and returns a fresh empty one: a pointer from an earlier call is then no longer valid, so callers
// ask again each time instead of keeping it.
CCustomDataHolder *guiGetPreservedDataHolder();
// Tells the whole tree (hidden nodes too) that preserved records changed.
void guiNotifyPreservedDataChanged();
CBasePreferences *guiCreatePreservedDataPrefs();
void guiSetPreservedDataPrefs(CBasePreferences *pbp);
CPreservedCustomDataPrefs *guiGetPreservedDataPrefs();
// Registers the preference page "Gui/PreservedData" of the module "EngineGUI".
void guiRegisterPreservedDataPage();
