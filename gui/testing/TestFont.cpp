/*
 * Builds a font and its texture in memory, saves both in one resource file and registers that file
 * under the font's name. The constructor notes which resource files the stock holds before it adds
 * its own. The destructor empties the font registry, deletes the files missing from that note and
 * only then unregisters the resource types.
 */
#include "gui/testing/TestFont.h"

#include "core/base/Memory.h"
#include "core/base/String.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Texture.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>
#include <vector>

namespace {

constexpr PIX TEXTURE_SIDE = 16;
constexpr INDEX LOOKUP_ENTRIES = 128;

SLONG AdvanceOf(INDEX iCode) {
  switch (iCode) {
  case ' ': return TESTFONT_SPACE_ADVANCE;
  case '.': return TESTFONT_DOT_ADVANCE;
  case '&': return TESTFONT_AMP_ADVANCE;
  case 'W': return TESTFONT_WIDE_ADVANCE;
  default: return TESTFONT_ADVANCE;
  }
}

CFontCharacter Glyph(SLONG slAdvance) {
  return CFontCharacter(0, 0, TESTFONT_INK_WIDTH, TESTFONT_IMAGE_HEIGHT, 1, 1, ULONG(slAdvance), 0);
}

} // namespace

CTestFont::CTestFont(const char *strName) : tf_idName(strName) {
  for (CResourceFile *prf : resGetFiles()) tf_aFilesBefore.push_back({prf, prf->GetFileName().ConstData()});
  resCreateResourceTypeRegistry();
  resRegisterResourceFileType();
  fntRegisterFontType();

  CFont *pf = memNew<CFont>();
  Ptr<CFont> pfHeld = pf;
  pf->fnt_afcFontCharacters.Push(Glyph(TESTFONT_DEFAULT_ADVANCE));
  // Glyph 0 is the default pushed above, so the printable codes 32 to 126 get the indices 1 to 95:
  // 'A' (65) becomes 34. The other codes keep -1.
  for (INDEX iCode = 0; iCode < LOOKUP_ENTRIES; iCode++) {
    if (iCode < 32 || iCode > 126) {
      pf->fnt_aiCharacterLUT.Push(-1);
      continue;
    }
    pf->fnt_aiCharacterLUT.Push(pf->fnt_afcFontCharacters.Count());
    pf->fnt_afcFontCharacters.Push(Glyph(AdvanceOf(iCode)));
  }
  pf->fnt_pixScrCellHeight = TESTFONT_CELL_HEIGHT;
  pf->fnt_pixScrCellBaseLine = TESTFONT_CELL_HEIGHT - 3;
  pf->fnt_pixScrCellFixWidth = TESTFONT_ADVANCE;
  pf->fnt_pixTexOriginalWidth = TEXTURE_SIDE;

  // The texels start transparent and the 5 x 7 block at the upper left turns opaque. All glyphs
  // share that corner and are 9 rows high, which leaves rows 7 and 8 transparent.
  std::vector<COLOR> acol(size_t(TEXTURE_SIDE * TEXTURE_SIDE), 0x00FFFFFF);
  for (PIX y = 0; y < TESTFONT_INK_HEIGHT; y++) {
    for (PIX x = 0; x < TESTFONT_INK_WIDTH; x++) acol[size_t(y * TEXTURE_SIDE + x)] = 0xFFFFFFFF;
  }
  CStaticTexture *ptx = memNew<CStaticTexture>();
  pf->fnt_ptexFont = ptx;
  ptx->Create(TEXTURE_SIDE, TEXTURE_SIDE, TXF_RGBA8, TXF_CONSTANT);
  ptx->SetPixels(acol.data());

  const CString strFile = strPrintF("%1.fnt", strName);
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName(strFile);
  prf->AddResource(pf, -1);
  prf->AddResource(ptx, -1);
  prf->Save();
  pfHeld = nullptr;
  memDeleteObject(prf);
  guiRegisterFont(tf_idName, strFile.ConstData());
}

CTestFont::~CTestFont() {
  guiClearFonts();
  // Only the files that came after the font go: one there before may hold what a running service still uses
  // (the engine's module file holds the default shader until the graphics end).
  for (CResourceFile *prf : resGetFiles()) {
    // The name is compared along with the pointer, so a new file at a reused address still counts
    // as new when its name differs.
    const std::pair<CResourceFile *, std::string> file{prf, prf->GetFileName().ConstData()};
    if (std::find(tf_aFilesBefore.begin(), tf_aFilesBefore.end(), file) == tf_aFilesBefore.end()) {
      memDeleteObject(prf);
    }
  }
  fntUnregisterFontType();
  resDeleteResourceTypeRegistry();
}
