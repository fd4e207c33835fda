/*
 * Keeps the resources of one loaded file in two lists, shared and exposed, and answers lookups,
 * saves and change checks from them. Shared IDs count up from 1 and expose IDs count down from -2,
 * so one ID lookup can serve both lists. The stock knows a file by its path, so a path change
 * leaves the stock, changes the text and registers again under one hold of the stock lock. Saving
 * goes through a handler chosen by priority and ends by recording the disk time that later change
 * checks compare with.
 */
#include "core/resources/ResourceFile.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFileTeardown.h"
#include "core/resources/ResourceFileType.h"
#include "core/resources/ResourceStock.h"

#include <atomic>

MD_MODULE("Core");

// The path, the flags, the linked file and the file time are not registered, so code that works
// from the class description does not see them.
MD_BEGIN_CLASS(CResourceFile, CObject, 3, MDO_CREATABLE)
  MD_MEMBER(rf_iDefaultID, "2")
  MD_MEMBER(rf_iNextFreeID, "1")
  MD_MEMBER(rf_iNextExposeID, "5")
  MD_MEMBER(rf_crsShared, "4")
  MD_MEMBER(rf_crsExposed, "6")
MD_END_CLASS();

namespace {

constexpr INDEX RESOURCE_LIST_GROW_STEP = 16;

// One counter for the whole process: placeholder paths never repeat.
std::atomic<INDEX> g_ctUnnamedFiles{0};

// A linear search in order of addition, so the first match wins. It looks at the given file alone,
// not at its linked file, and relies on the caller to hold the stock lock.
CResource *FindSharedByID(const CResourceFile *prf, INDEX iID) {
  for (CResource *prs : prf->rf_crsShared) {
    if (prs->rs_iID == iID) return prs;
  }
  return nullptr;
}

CResource *FindSharedByName(const CResourceFile *prf, IDENT idName) {
  for (CResource *prs : prf->rf_crsShared) {
    if (prs->rs_idName == idName) return prs;
  }
  return nullptr;
}

} // namespace

CResourceFile::CResourceFile()
    : rf_ulFlags(0), rf_iDefaultID(1), rf_iNextFreeID(1), rf_iNextExposeID(-1), rf_prfLinked(nullptr) {
  rf_crsShared.ssa_ctGrowStep = RESOURCE_LIST_GROW_STEP;
  rf_crsExposed.ssa_ctGrowStep = RESOURCE_LIST_GROW_STEP;
  resRegisterFile(this);
}

CResourceFile::~CResourceFile() {
  CStockLock sl;
  // The resources go while the file is still registered and still has its path, so their
  // destructors can reach it.
  FreeResources();
  resUnregisterFile(this);
  rf_strFileName.Clear();
}

void CResourceFile::FreeResources() { resDeleteFileResources(this); }

// Only the first character is tested, so a path that begins with '<' counts as a placeholder
// whatever follows.
BOOL CResourceFile::IsUnnamed() const { return rf_strFileName.GetChar(0) == '<'; }

void CResourceFile::MakeUnnamed() {
  // The increment is atomic and needs no lock; the first file gets 1 and becomes "<unnamed 1>".
  const INDEX iNumber = ++g_ctUnnamedFiles;
  CStockLock sl;
  resUnregisterFile(this);
  rf_strFileName = strPrintF("<%1 %2>", "unnamed", iNumber);
  resRegisterFile(this);
}

void CResourceFile::SetFileName(const CString &strFileName) {
  CStockLock sl;
  resUnregisterFile(this);
  // Another file's time means nothing for this one.
  if (rf_strFileName != strFileName) rf_tmFileTime = Time();
  rf_strFileName = strFileName;
  resRegisterFile(this);
}

void CResourceFile::AddResource(CResource *prs, INDEX iDesiredID) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  // This has to come before the resource gets its file and ID: UnexposeResource refuses a resource
  // that is already in a file and would leave it on the exposing file's list.
  if (prs->IsExposed()) prs->rs_prfOwner->UnexposeResource(prs);
  rf_crsShared.Add(prs);
  prs->rs_prf = this;
  if (iDesiredID == -1) {
    prs->rs_iID = rf_iNextFreeID++;
  } else if (FindSharedByID(this, iDesiredID) != nullptr) {
    // The new resource is in the list already: one that still carries the desired ID clashes too.
    prs->rs_iID = rf_iNextFreeID++;
    conWarning("Can't assign desired ID '%1' to resource because it is already used.\n", iDesiredID);
  } else {
    prs->rs_iID = iDesiredID;
    // Keeps the counter above the IDs given here. With the counter at 1, a desired ID of 10 is
    // granted and the counter becomes 11; a second request for 10 then gets 11 and the counter
    // moves to 12.
    if (iDesiredID + 1 > rf_iNextFreeID) rf_iNextFreeID = iDesiredID + 1;
  }
  // Called last, so that an override sees the resource with its file and ID set and already in the
  // list.
  prs->OnAddedToFile();
}

void CResourceFile::AddNamedResource(INDEX iID, const CString &strName, CResource *prs) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  rf_crsShared.Add(prs);
  prs->rs_prf = this;
  prs->rs_iID = iID;
  prs->rs_idName = IDENT(strName.ConstData());
  // The count is 1 only right after the first resource was appended, so later additions leave the
  // default alone.
  if (rf_crsShared.Count() == 1) rf_iDefaultID = iID;
}

void CResourceFile::ExposeResource(CResource *prs) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  if (prs->IsInFile()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (prs->IsExposed()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An owner may be set on a resource that is not exposed, left by an earlier exposure or cached
  // by the owner search. Only that same file may then expose it.
  if (prs->rs_prfOwner != nullptr && prs->rs_prfOwner != this) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Decremented before use: the first exposure takes -2, the next -3. The value -1 is skipped
  // because it marks a resource that is not exposed.
  prs->rs_iExposeID = --rf_iNextExposeID;
  prs->rs_prfOwner = this;
  rf_crsExposed.Add(prs);
}

void CResourceFile::UnexposeResource(CResource *prs) {
  if (prs == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStockLock sl;
  if (prs->IsInFile()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (!prs->IsExposed()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (prs->rs_prfOwner != this) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The owner pointer stays set; clearing the ID is enough for IsExposed to answer false. The ID
  // is not handed out again, since the counter only moves down.
  prs->rs_iExposeID = -1;
  rf_crsExposed.Remove(prs);
}

Ptr<CResource> CResourceFile::GetResourceByID(INDEX iID) {
  CStockLock sl;
  CResource *prs = FindSharedByID(this, iID);
  // One step only: the linked file's own linked file and its exposed resources are not searched.
  if (prs == nullptr && rf_prfLinked != nullptr) prs = FindSharedByID(rf_prfLinked, iID);
  // The counted pointer is made while the lock is still held, so the resource is referenced before
  // another thread can take the lock.
  if (prs != nullptr) return Ptr<CResource>(prs);
  for (CResource *prsExposed : rf_crsExposed) {
    if (prsExposed->rs_iExposeID == iID) return Ptr<CResource>(prsExposed);
  }
  return nullptr;
}

Ptr<CResource> CResourceFile::GetResourceByName(const CString &strName) {
  CStockLock sl;
  const IDENT idName(strName.ConstData());
  CResource *prs = FindSharedByName(this, idName);
  if (prs == nullptr && rf_prfLinked != nullptr) prs = FindSharedByName(rf_prfLinked, idName);
  return Ptr<CResource>(prs);
}

// When this file has no shared resource with the default ID, the linked file's resource with that
// ID is the answer.
Ptr<CResource> CResourceFile::GetDefaultResource() { return GetResourceByID(rf_iDefaultID); }

void CResourceFile::Save() {
  CStockLock sl;
  CResourceFileType *prft = resFindSaveHandler(this);
  // The flags are tested before the missing handler, so a badly loaded file is refused for that
  // reason even when no type would save it.
  if ((rf_ulFlags & RFF_NOTLOADED) != 0) {
    errThrowF("Can't save '%1' file because it wasn't properly loaded.\n", rf_strFileName);
  }
  if ((rf_ulFlags & RFF_REPLACEMENT) != 0) {
    errThrowF("Can't save '%1' file because it is was created as replacement for original file.\n", rf_strFileName);
  }
  if (prft == nullptr) errThrowF("Can't save '%1' file because no file type saves it.\n", rf_strFileName);
  // A saver that writes the file through a stand-in records the time once the stand-in has taken the file's
  // place; until then the time on disk is the old file's, or there is none.
  if (!filGetWriteRedirect(rf_strFileName).IsEmpty()) {
    prft->Save(this);
    return;
  }
  try {
    prft->Save(this);
  } catch (const CException &) {
    // The time is recorded also after a failed save; a failure to read it must not hide the save's error.
    try {
      RecordFileTime();
    } catch (const CException &exTime) {
      conWarning("%1\n", exTime.GetMessage());
    }
    // Rethrows the save's own exception; the one from reading the time has been handled by now.
    throw;
  }
  RecordFileTime();
}

// If reading the time throws, the previously recorded time is kept.
void CResourceFile::RecordFileTime() { rf_tmFileTime = filGetFileTime_t(rf_strFileName); }

BOOL CResourceFile::IsModifiedOnDisk() {
  CStockLock sl;
  // A zero time means none was recorded, so there is nothing to compare and the disk is not asked.
  if (rf_tmFileTime.value == 0) return FALSE;
  return rf_tmFileTime != filGetFileTime_t(rf_strFileName);
}

BOOL CResourceFile::IsModified() {
  CStockLock sl;
  // The file's own resources; the objects they own are walked once the object collection exists.
  for (const CResource *prs : rf_crsShared) {
    if (prs->IsModified()) return TRUE;
  }
  for (const CResource *prs : rf_crsExposed) {
    if (prs->IsModified()) return TRUE;
  }
  return FALSE;
}

CDynamicContainer<CResource> CResourceFile::GetSharedResources() {
  CStockLock sl;
  // The caller gets its own list and can walk it without the lock, but the pointers in it are not
  // counted and end with the file.
  return rf_crsShared;
}

BOOL CResourceFile::CanBeReferenced() {
  CStockLock sl;
  const Ptr<CResource> prs = GetDefaultResource();
  CResource *prsDefault = prs.Get();
  return prsDefault != nullptr ? prsDefault->CanBeReferenced() : TRUE;
}
