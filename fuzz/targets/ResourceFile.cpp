// A resource file (a font: its glyph records, lookup table and texture) obtained through the stock from the
// game root; each glyph of the lookup table is looked up, and the file is freed again.

#include "core/io/FileSystem.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Texture.h"
#include "fuzz/FuzzTarget.h"

namespace {

void FreeEveryFile() {
  const CDynamicContainer<CResourceFile> crf = resGetFiles();
  for (INDEX i = crf.Count() - 1; i >= 0; i--) memDeleteObject(crf[i]);
}

} // namespace

TELMORA_FUZZ_TARGET(resource_file) {
  static const bool s_bStarted = [] {
    fuzStartGameRoot();
    fuzRegisterMetadata();
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    fntRegisterFontType();
    return true;
  }();
  (void)s_bStarted;
  fuzWriteFile("Game/Data/Fuzz.fnt", pubData, slSize);
  try {
    CResourceFile *prf = resObtainFile("Data/Fuzz.fnt");
    for (CResource *prs : prf->rf_crsShared) {
      if (!mdtIsDerivedFrom(prs->mdGetDataType(), CFont::md_pdtClassType)) continue;
      const CFont *pf = static_cast<const CFont *>(prs);
      SQUAD sqSum = 0;
      for (INDEX iChar = 0; iChar < 256; iChar++) {
        const CFontCharacter &fc = fntGetCharacter(pf, iChar);
        sqSum += SQUAD(fc.fc_slTexOffsetX) + fc.fc_slTexCharSizeX + fc.fc_ulScrCellWidth;
      }
      (void)sqSum;
    }
  } catch (...) {
    FreeEveryFile();
    throw;
  }
  FreeEveryFile();
}
