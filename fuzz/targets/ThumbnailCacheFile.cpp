// A ".dtb" cache file lies in the user's "Temp/" folder, where anything may have changed or damaged it. The
// bytes are the cache file of the folder "AB/"; a thumbnail of that folder is asked for (the file is read
// and its thumbnails searched), the memory of every thumbnail counted, the oldest folder dropped, and the
// cache freed.

#include "fuzz/FuzzTarget.h"

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "editor/ThumbnailCache.h"

TELMORA_FUZZ_TARGET(thumbnail_cache) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
  const CString strName = strPrintF("Game/Temp/ThumbnailsCache/%1_0000.dtb", fmtSpec(strHash("AB/"), "08x"));
  fuzWriteFile(strName.ConstData(), pubData, slSize);

  CThumbnailsPreferences *ptbnp = static_cast<CThumbnailsPreferences *>(guiCreateThumbnailsPreferences());
  ptbnp->tbnp_bAutoCache = FALSE;
  guiSetThumbnailsPreferences(ptbnp);
  struct CCleanUp {
    ~CCleanUp() {
      guiFreeThumbnailCache();
      guiSetThumbnailsPreferences(nullptr);
    }
  } cu;
  guiGetThumbnail("AB/x.tex");
  guiGetThumbnail("ab/Y.tga");
  guiGetThumbnailMemory();
  guiDropOldestThumbnailDirectory();
}
