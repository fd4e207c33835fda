#pragma once
// The thumbnail cache of the resource browsers: for an item path (a file, or a file, "|" and a resource name)
// it finds the texture that stands for the item, keeps a reduced copy of it in memory, grouped by the folder of
// the texture file, and keeps the memory of all thumbnails under a budget by dropping whole folders, the one
// used least recently first. A folder's thumbnails may come from a cache file
// "Temp/ThumbnailsCache/<hash>_<collision>.dtb" (read only; nothing here writes one). A text file ".thl" beside
// the items names the texture of items that are not textures themselves, one line each:
//
//   // item path                 source file            source resource
//   Models/Crate.mdl             Models/Crate.tex       ""
//   "Models/Set.res|Big crate"   Models/BigCrate.tex    ""
//
// The page "Gui/Thumbnails" of "EngineGUI" switches thumbnails on and off, sets their size and budget and
// whether missing ones are made on demand. A thumbnail returned belongs to the cache and may go with its folder
// at the next request: callers keep its texture (a counted reference) and copies of its texts, never the
// object. Main thread.

#include "core/base/DynamicContainer.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"
#include "gui/core/BasePreferences.h"

#include <cstddef>
#include <unordered_map>

class CTexture;

using PIX = SLONG;

class CThumbnailsPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CThumbnailsPreferences)
public:
  BOOL tbnp_bUseThumbnails = TRUE;
  PIX tbnp_pixThumbSize = 128;
  BOOL tbnp_bAutoCache = FALSE;
  ULONG tbnp_ulMaxCachedMemory = 32; // megabytes
  // A new object holds the defaults already.
  void SetDefaults() override {}
};

class CThumbnail {
  MD_DECLARE_STRUCT(CThumbnail)
public:
  CString tbn_strFile;           // the texture file it was made from
  Ptr<CTexture> tbn_ptxTexture;  // the reduced picture
  CString tbn_strInfo;           // the source texture's description
  Time tbn_tmFileTime;           // the source's last-write time when it was made
  CString tbn_strUserName;       // the resource name that came with the source
  UQUAD tbn_uqLastUsed = 0;      // not stored: the use stamp of the last request that returned or made it
};

// File names as the file layer compares them: without regard to case.
struct CThumbnailNameHash {
  size_t operator()(const CString &strName) const;
};
struct CThumbnailNameEqual {
  bool operator()(const CString &str1, const CString &str2) const { return str1.EqualsNoCase(str2); }
};

// The thumbnails of the texture files of one folder; it owns them.
class CThumbnailsDirectory {
  MD_DECLARE_STRUCT(CThumbnailsDirectory)
public:
  CDynamicContainer<CThumbnail> tbd_ctbnThumbnails;
  CString tbd_strDir;           // ending in "/"
  ULONG tbd_ulHash = 0;         // strHash of the folder (without case)
  CString tbd_strHashFileName;  // its cache file
  ULONG tbd_bChanged = 1;       // made in this run or given a new thumbnail: a writer would save it
  // Not stored: the place of the first thumbnail of each file, so that a request needs no walk over the
  // folder's thumbnails. It stands for the thumbnails as they were when it was built with tbd_ctIndexed of
  // them; the cache builds it again when the count differs or a place no longer holds its file.
  std::unordered_map<CString, INDEX, CThumbnailNameHash, CThumbnailNameEqual> tbd_mapFirstByName;
  INDEX tbd_ctIndexed = -1;

  CThumbnailsDirectory();
  CThumbnailsDirectory(const CThumbnailsDirectory &tbd);
  CThumbnailsDirectory &operator=(const CThumbnailsDirectory &tbd);
  ~CThumbnailsDirectory();
  void DeleteThumbnails();
};

class CThumbnailsBase {
  MD_DECLARE_STRUCT(CThumbnailsBase)
public:
  CDynamicContainer<CThumbnailsDirectory> tbnb_ctbdThumbnailDirectories; // owned
  CThumbnailsBase();
  CThumbnailsBase(const CThumbnailsBase &) = delete;
  CThumbnailsBase &operator=(const CThumbnailsBase &) = delete;
  ~CThumbnailsBase();
};

// The page's object: a new one, the current one (null before the page registered), and the setter that makes
// one current and deletes the one current before.
CBasePreferences *guiCreateThumbnailsPreferences();
CThumbnailsPreferences *guiGetThumbnailsPreferences();
void guiSetThumbnailsPreferences(CThumbnailsPreferences *ptbnp);
// Registers "Gui/Thumbnails" of "EngineGUI" (a start registration of the GUI).
void guiRegisterThumbnailPreferences();

// The thumbnail of an item path, or null (thumbnails off, no source, no picture to be had).
CThumbnail *guiGetThumbnail(const CString &strPath);
// The source file and source resource name of an item path; both empty when there is none.
void guiResolveThumbnailSource(const CString &strPath, CString &strFile, CString &strResource);
// The bytes of every thumbnail texture in memory.
UQUAD guiGetThumbnailMemory();
// Drops the least recently used folders while more than one is in memory and the budget is exceeded.
void guiTrimThumbnailCache();
void guiDropOldestThumbnailDirectory();

// The folders in memory (null before the first request).
CThumbnailsBase *guiGetThumbnailsBase();
// Frees the folders and the parsed ".thl" lists (the end of the run; tests start afresh with it).
void guiFreeThumbnailCache();
