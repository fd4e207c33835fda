#pragma once
// Resources: everything the engine loads from a file and shares (textures, fonts, sounds, models, worlds,
// texts, script modules, ...). A resource is a smart object that knows the resource file it lives in, its ID
// and name within that file, and a modification stamp.
//
// A resource is in one of three states:
// - free-standing: no file; deleted when its count falls below 1;
// - in a file (rs_iID is not -1 and rs_prf is set): kept while the file exists, whatever its count; the file
//   deletes it;
// - exposed (rs_iExposeID is not -1 and an owner file is set): belongs to no file but is listed by the file
//   whose objects made it; deleted when its count falls below 1, after leaving that list.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"

class CResourceFile;

// The platforms a resource can be prepared for (a set of flag bits, declared with the core's types).
enum EPlatform : INDEX;

// Custom data that a resource owns and deletes (editor annotations and the like).
class CResourceCustomData : public CObject {
  MD_DECLARE_CLASS(CResourceCustomData)
public:
  ~CResourceCustomData() override;
};

// One row of the statistics that the CSV stock dump writes: the values, the header line they go under and
// the CSV file that the row belongs in.
struct CResourceStatistics {
  CString rst_strValues;
  CString rst_strHeader;
  CString rst_strFileName;
};

// A resource referred to by name and ID.
struct CResourceName {
  MD_DECLARE_STRUCT(CResourceName)
public:
  CString rn_strName;
  INDEX rn_iID = -1;
};

class CResource : public CSmartObject {
  MD_DECLARE_CLASS(CResource)
public:
  CResourceFile *rs_prf;    // the file the resource belongs to, or null
  INDEX rs_iID;             // its ID within that file; -1 when it belongs to none
  INDEX rs_iExposeID;       // its expose ID when a file exposes it; -1 otherwise
  IDENT rs_idName;          // its name within the file; empty when unnamed
  ULONG rs_ulReserved;      // 0 after construction
  SQUAD rs_sqModification;  // the modification stamp; 0 after construction and after loading
  CResourceCustomData *rs_prcdCustomData; // owned
  CResourceFile *rs_prfOwner; // the file that exposes the resource, or the one the owner search found

  CResource();
  // A copy is a new resource of no file: the file's bookkeeping is not copied.
  CResource(const CResource &rs);
  CResource &operator=(const CResource &rs);
  // Drops the main-thread tasks still queued for the resource and deletes the custom data.
  ~CResource() override;

  // A resource that belongs to a file stays alive (the file frees it); any other leaves its exposing file's
  // list if it is exposed and is deleted.
  void OnZeroReferences() override;
  // On the main thread runs the tasks queued for the resource; returns the resource itself.
  CSmartObject *GetActualObject() override;
  void StartLoading() override;
  BOOL IsLoaded() override;

  // "" here (textures describe their size and flags).
  virtual CString Describe();
  // By default the approximate memory size in kilobytes under "Size [KB]", in "Unsorted.csv".
  virtual CResourceStatistics GetStatistics();
  // Appends the path of the resource's file when it belongs to one; classes built from several sources add
  // theirs. The flag is passed on to them.
  virtual void GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag);
  // Called by the loader after a load while precaching is on; nothing here.
  virtual void Precache();
  // Called by CResourceFile::AddResource after the ID is assigned; nothing here.
  virtual void OnAddedToFile();
  // Prepares the content for a target platform; nothing here.
  virtual void Finalize(EPlatform ePlatform, BOOL bFlag);
  // Whether other files may refer to the file whose default resource this is (worlds answer false).
  virtual BOOL CanBeReferenced();
  virtual CString GetThumbnail();

  // The file when the resource belongs to one, else null; its path, or "".
  CResourceFile *GetFile() const;
  CString GetFileName() const;
  CString GetName() const { return rs_idName.ConstData(); }
  BOOL IsInFile() const { return rs_iID != -1 && rs_prf != nullptr; }
  BOOL IsExposed() const { return rs_iExposeID != -1 && rs_prfOwner != nullptr; }

  // Renames a resource of a file unless another resource of that file has the name (logged, name kept).
  void SetName(const CString &strName);
  // The modification stamp: n added (sign-extended) to a 64-bit counter.
  void AddModification(SLONG slCount) { rs_sqModification += SQUAD(slCount); }
  SQUAD GetModification() const { return rs_sqModification; }
  BOOL IsModified() const { return rs_sqModification != 0; }
  // True when the resource belongs to a file whose default resource it is.
  BOOL IsDefaultResource();
  // Whether the resource was built to stand in for one that could not be loaded (its replacement mark).
  BOOL IsReplacement() const;

  // The file it belongs to; else the cached owner file; else the stock's owner search, whose answer is
  // cached. The name is that file's path, "" for none.
  CResourceFile *GetOwnerFile();
  CString GetOwnerFileName();
};

// A resource with nothing of its own: the replacement built for a resource that cannot be loaded.
class CDummyResource : public CResource {
  MD_DECLARE_CLASS(CDummyResource)
};
