#pragma once
// CResourceFile: one loaded resource file. It holds its resources (the shared ones, addressed by ID and
// name, in order of addition) and lists the resources that its objects made and that it exposes. A file
// holds no counted reference to its resources: they live until the file is destroyed.
//
// Every file registers itself in the resource stock when it is made and leaves it when it is destroyed;
// every operation below holds the stock lock (ResourceStock.h), a recursive lock, so they may call each
// other.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"

// rf_ulFlags.
inline constexpr ULONG RFF_REPLACEMENT = 0x1;  // made as a replacement for a file that failed to load
inline constexpr ULONG RFF_NOTLOADED = 0x2;    // not properly loaded: a resource in it is a replacement
inline constexpr ULONG RFF_MISSINGDEPENDENCIES = 0x4; // some files it depends on were not loaded
inline constexpr ULONG RFF_OLDFORMATS = 0x8;   // holds types of older formats

class CResourceFile : public CObject {
  MD_DECLARE_CLASS(CResourceFile)
public:
  CString rf_strFileName;
  ULONG rf_ulFlags;
  INDEX rf_iDefaultID;    // the ID of the default resource; 1 after construction
  INDEX rf_iNextFreeID;   // the next ID to hand out; 1 after construction
  INDEX rf_iNextExposeID; // the last expose ID handed out; -1 after construction, so the first is -2
  CResourceFile *rf_prfLinked; // searched after this file's own shared resources, by ID and by name
  Time rf_tmFileTime;          // the file's time on disk when it was loaded or saved; 0 when unknown
  CDynamicContainer<CResource> rf_crsShared;
  CDynamicContainer<CResource> rf_crsExposed;

  // Registers the new file in the stock under the empty path.
  CResourceFile();
  CResourceFile(const CResourceFile &) = delete;
  CResourceFile &operator=(const CResourceFile &) = delete;
  // Deletes the file's resources, lets go of the resources it exposes, then leaves the stock.
  ~CResourceFile() override;

  CString GetFileName() const { return rf_strFileName; }
  // A placeholder path, "<unnamed 1>", "<unnamed 2>", ...: the file was made in the program and never saved.
  BOOL IsUnnamed() const;
  void MakeUnnamed();
  // Re-registers the file under a new path; the recorded file time is forgotten when the path changes.
  void SetFileName(const CString &strFileName);

  // Appends a resource with the desired ID (-1 for the next free one); a taken ID is logged and the next
  // free one given instead. Calls the resource's OnAddedToFile.
  void AddResource(CResource *prs, INDEX iDesiredID = -1);
  // Appends a resource with an ID and a name, without checks: for the built-in resources that the engine
  // makes at start-up. The first resource of the file becomes its default.
  void AddNamedResource(INDEX iID, const CString &strName, CResource *prs);
  // Lists a resource that belongs to no file as made by this file's objects, with the next expose ID; and
  // takes it off the list again. Misuse is a code guard and changes nothing.
  void ExposeResource(CResource *prs);
  void UnexposeResource(CResource *prs);

  // Lookups; null when there is none. By ID: this file's shared resources, then the linked file's, then the
  // exposed ones by expose ID. By name: this file's shared resources, then the linked file's.
  Ptr<CResource> GetResourceByID(INDEX iID);
  Ptr<CResource> GetResourceByName(const CString &strName);
  Ptr<CResource> GetDefaultResource();

  // Saves through the file-type handler that takes it; a file that was not properly loaded or that stands in
  // for one that failed to load is refused. The file time is recorded also when the save fails, except while
  // the file's writes go to a stand-in (filSetWriteRedirect): its saver records it.
  void Save();
  // Whether the file on disk changed since it was loaded or saved; a failure to read its time is thrown.
  BOOL IsModifiedOnDisk();
  // Whether any resource of the file carries a modification.
  BOOL IsModified();

  // Records the file's current time on disk, against which IsModifiedOnDisk compares; a failure to read it is
  // thrown. Save records it itself; the stock records it when it has loaded the file.
  void RecordFileTime();

  CDynamicContainer<CResource> GetSharedResources();
  // The answer of the default resource; true when the file has none.
  BOOL CanBeReferenced();

protected:
  // Deletes the shared resources and lets go of the exposed ones. A derived file whose resources depend on
  // code that it unloads calls it before that code goes away; the destructor then finds nothing left.
  void FreeResources();
};

// The path of a file; an empty text for a null file.
inline CString resGetFileName(const CResourceFile *prf) { return prf != nullptr ? prf->GetFileName() : CString(); }
