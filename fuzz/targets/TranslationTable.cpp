// A translation table loaded from the game root, a few literals translated through it, and the table unloaded.

#include "core/base/Translate.h"
#include "core/io/LocaleTables.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(translation_table) {
  fuzStartGameRoot();
  fuzWriteFile("Game/Fuzz.tbl", pubData, slSize);
  strLoadTransTable("Fuzz.tbl");
  (void)strTranslate("VODOKey.One=one");
  (void)strTranslate("VODO=empty");
  (void)strTranslate("VODOKey.One");
  strUnloadTransTable("Fuzz.tbl");
}
