/*
 * Keeps two pieces of GUI-wide state, the current profile's name and the preserved-data preference
 * page, and offers operations on custom data records in a holder the caller passes. The name moves
 * from its text file into CurrentProfile() when the service starts and back to the file when it
 * stops. The page is installed through guiSetPreservedDataPrefs; guiGetPreservedDataHolder works
 * only after that. Holders own their records: a successful add hands a record over, and a removal
 * deletes it.
 */
#include "gui/core/Profiles.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCustomData, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(cd_idIdentifier, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CCustomDataHolder, CResourceCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(cdh_ccdCustomDatas, "1").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CPreservedCustomDataPrefs, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(pcdp_bForbiden, "1").Label("Forbiden")
  MD_MEMBER(pcdp_pcdhDataHolder, "2").Flags(SMF_OWNED)
MD_END_CLASS();

const char *const GUI_DEFAULT_PROFILE = "Default";

namespace {

// A function-local static is built on the first call, so the string exists even for a caller that
// runs during static initialisation of another source file.
CString &CurrentProfile() {
  static CString s_str;
  return s_str;
}

// Returns a reference to the pointer itself, so guiSetPreservedDataPrefs can replace the page
// through it. Null until a page is set.
CPreservedCustomDataPrefs *&PreservedPrefs() {
  static CPreservedCustomDataPrefs *s_pp = nullptr;
  return s_pp;
}

const char *const PROFILE_FILE = "CurrentProfile.txt";

} // namespace

CCustomData::CCustomData() : cd_idIdentifier("Undefined") {}

CCustomDataHolder::~CCustomDataHolder() { cdh_ccdCustomDatas.DeleteAll(); }

CPreservedCustomDataPrefs::~CPreservedCustomDataPrefs() { memDeleteObject(pcdp_pcdhDataHolder); }

void CPreservedCustomDataPrefs::SetDefaults() {
  pcdp_bForbiden = FALSE;
  memDeleteObject(pcdp_pcdhDataHolder);
  // Null is what guiGetPreservedDataHolder tests before it builds a new holder; a stale pointer
  // here would be handed out and later deleted again.
  pcdp_pcdhDataHolder = nullptr;
}

CString guiGetProfilesFolder() {
  const CString strContent = guiGetContentPath();
  if (strContent.Length() == 0) return "";
  CString str;
  // No separator is put between the two parts, so the content path has to end with its own:
  // "Data/" gives "Data/Profiles/".
  str.PrintF("%1Profiles/", strContent);
  return str;
}

CString guiGetCurrentProfile() { return CurrentProfile(); }

void guiSetCurrentProfile(const CString &strProfile) { CurrentProfile() = strProfile; }

BOOL guiIsSafeProfileName(const CString &strName) {
  const char *str = strName.ConstData();
  if (str[0] == 0) return FALSE;
  if (strName == "." || strName == "..") return FALSE;
  for (const char *pch = str; *pch != 0; pch++) {
    // Without the cast, a platform with signed char would see the bytes of non-ASCII letters as
    // negative, below 0x20, and refuse them: 0xC3 would be -61 instead of 195.
    const unsigned char ch = static_cast<unsigned char>(*pch);
    if (ch == '/' || ch == '\\' || ch == ':' || ch < 0x20 || ch == 0x7F) return FALSE;
  }
  return TRUE;
}

void guiLoadCurrentProfile() {
  const CString strFolder = guiGetProfilesFolder();
  if (strFolder.Length() == 0) return;
  CString strFile;
  strFile.PrintF("%1%2", strFolder, PROFILE_FILE);
  // The default stands unless a usable name is read, so a missing file needs no branch of its own.
  CString strName = GUI_DEFAULT_PROFILE;
  try {
    if (filFileExists(strFile)) {
      CString strText;
      strText.LoadText(strFile);
      // Trimming comes before the check because a line break at the end would count as a control
      // character: "Work\n" becomes "Work" and passes. A blank file becomes the empty name, which
      // is refused.
      strText.TrimSpaces();
      // The name becomes a folder under the profiles folder: anything that could lead elsewhere is refused.
      if (guiIsSafeProfileName(strText)) {
        strName = strText;
      } else {
        conError("Profile name in %1 is not a single folder name. Using default name\n", strFile);
      }
    }
  } catch (const CException &ex) {
    conError("Can't read name of current profile (%1). Using default name\n", ex.GetMessage());
    strName = GUI_DEFAULT_PROFILE;
  }
  CurrentProfile() = strName;
}

void guiStoreCurrentProfile() {
  const CString strFolder = guiGetProfilesFolder();
  // An empty name means none was loaded or set, or that the service has already stopped; writing
  // it would wipe the name kept in the file.
  if (CurrentProfile().Length() == 0 || strFolder.Length() == 0) return;
  CString strFile;
  strFile.PrintF("%1%2", strFolder, PROFILE_FILE);
  try {
    CurrentProfile().SaveText(strFile);
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
  }
}

CCustomData *guiFindCustomData(CCustomDataHolder *pcdh, CDataType *pdtType, IDENT idIdentifier) {
  if (pcdh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (pdtType == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  if (idIdentifier.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  for (INDEX i = 0; i < pcdh->cdh_ccdCustomDatas.Count(); i++) {
    CCustomData *pcd = pcdh->cdh_ccdCustomDatas[i];
    // The type has to match exactly: a record of a class derived from pdtType is not found. The
    // same identifier may therefore occur once for each record type.
    if (pcd->cd_idIdentifier == idIdentifier && pcd->GetType() == pdtType) return pcd;
  }
  return nullptr;
}

BOOL guiAddCustomData(CCustomDataHolder *pcdh, CCustomData *pcd, IDENT idIdentifier) {
  if (pcdh == nullptr || pcd == nullptr || idIdentifier.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (guiFindCustomData(pcdh, pcd->GetType(), idIdentifier) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The identifier is written only after the duplicate check, so a refused record goes back to its
  // caller unchanged.
  pcd->cd_idIdentifier = idIdentifier;
  pcdh->cdh_ccdCustomDatas.Add(pcd);
  return TRUE;
}

void guiRemoveCustomData(CCustomDataHolder *pcdh, CCustomData *pcd) {
  if (pcdh == nullptr || pcd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only a record the holder owns is deleted; a stranger would be freed under its real owner.
  if (pcdh->cdh_ccdCustomDatas.GetIndex(pcd) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Taken out before it is deleted, so the holder never contains a pointer to freed memory.
  pcdh->cdh_ccdCustomDatas.Remove(pcd);
  memDeleteObject(pcd);
}

void guiDeleteResourceCustomData(CResourceCustomData *prcd) {
  if (prcd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the object is freed here. The function gets no resource, so a caller that took the
  // pointer from rs_prcdCustomData has to reset that member itself.
  memDeleteObject(prcd);
}

CCustomDataHolder *guiGetCustomDataHolder(CResource *prs, BOOL bCreate) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CResourceCustomData *prcd = prs->rs_prcdCustomData;
  if (prcd == nullptr) {
    if (!bCreate) return nullptr;
    CCustomDataHolder *pcdh = memNew<CCustomDataHolder>();
    prs->rs_prcdCustomData = pcdh;
    return pcdh;
  }
  // Custom data of another class is left in place even when bCreate is set: replacing it would
  // lose what the resource already carries.
  CCustomDataHolder *pcdh = dynamic_cast<CCustomDataHolder *>(prcd);
  if (pcdh == nullptr) DBG_CODEGUARD_ONCE();
  return pcdh;
}

CCustomDataHolder *guiGetPreservedDataHolder() {
  CPreservedCustomDataPrefs *pp = PreservedPrefs();
  if (pp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Dropping the holder here and falling through to the creation below means callers get a usable
  // holder even when preserving is forbidden; what they put in it lasts only until the next call.
  if (pp->pcdp_bForbiden) {
    memDeleteObject(pp->pcdp_pcdhDataHolder);
    pp->pcdp_pcdhDataHolder = nullptr;
  }
  if (pp->pcdp_pcdhDataHolder == nullptr) pp->pcdp_pcdhDataHolder = memNew<CCustomDataHolder>();
  return pp->pcdp_pcdhDataHolder;
}

void guiNotifyPreservedDataChanged() {
  CGuiNode *pgnRoot = guiGetRootNode();
  // Having no root node is an ordinary state, with nobody to tell, so it is not reported.
  if (pgnRoot == nullptr) return;
  guiBroadcastMessage(pgnRoot, "Message.PersistendDataChanged", TRUE);
}

CBasePreferences *guiCreatePreservedDataPrefs() { return memNew<CPreservedCustomDataPrefs>(); }

void guiSetPreservedDataPrefs(CBasePreferences *pbp) {
  CPreservedCustomDataPrefs *pp = dynamic_cast<CPreservedCustomDataPrefs *>(pbp);
  // A null pbp passes this test and goes on to delete the current page and leave none; only a page
  // of a foreign class is refused.
  if (pbp != nullptr && pp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Setting the installed page again must stop here, or the next step would delete the very object
  // being installed.
  if (PreservedPrefs() == pp) return;
  // The old page's destructor deletes its holder too, so pointers obtained from
  // guiGetPreservedDataHolder before this call are invalid afterwards.
  memDeleteObject(PreservedPrefs());
  PreservedPrefs() = pp;
}

CPreservedCustomDataPrefs *guiGetPreservedDataPrefs() { return PreservedPrefs(); }

void guiRegisterPreservedDataPage() {
  guiRegisterPreferencePage("Gui/PreservedData", "EngineGUI", &guiCreatePreservedDataPrefs, &guiSetPreservedDataPrefs,
                            nullptr);
}

namespace {

// The name belongs to the run of the GUI that read it: the next start reads it again.
void StopUserProfiles() {
  // Stored before it is cleared, since guiStoreCurrentProfile writes nothing for an empty name.
  guiStoreCurrentProfile();
  CurrentProfile() = "";
}

} // namespace

// Priority 0: the profile is known before the preferences (priority 1) load any page, and its name is written
// after they have been saved.
SVC_DECLARE_SERVICE(UserProfiles, EngineGUI, 0, 0, SST_AUTOMATIC, guiLoadCurrentProfile, StopUserProfiles);
// Starting this service only registers the page's functions; the holder itself is built on the
// first request after a page has been set.
SVC_DECLARE_SERVICE(PersistentCustomData, EngineGUI, 0, 100, SST_AUTOMATIC, guiRegisterPreservedDataPage, nullptr);
