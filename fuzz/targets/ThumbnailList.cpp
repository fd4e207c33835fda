// A ".thl" list lies beside the items in a folder the user browses, written by hand or by any tool. The bytes
// are that list; the items are then looked up in it (the list is parsed on the first lookup), by plain paths
// and by resource paths, and the parsed lists are freed.

#include "fuzz/FuzzTarget.h"

#include "core/meta/Registration.h"
#include "editor/ThumbnailCache.h"

TELMORA_FUZZ_TARGET(thumbnail_list) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
  fuzWriteFile("Game/Items/Item.thl", pubData, slSize);
  const char *astrItems[] = {"Items/Item.mdl", "items/ITEM.mdl", "Items/Item.tex", "Items/Item.thl", "Items/Item"};
  for (const char *strItem : astrItems) {
    CString strFile, strResource;
    guiResolveThumbnailSource(strItem, strFile, strResource);
  }
  guiFreeThumbnailCache();
}
