// Bakes a bitmap font file ("*.fnt") from a TrueType font at one pixel size:
//
//   FontBaker <font.ttf> <pixel height> <output.fnt>
//
// The glyphs of the codes 32 to 255 are rendered anti-aliased into one alpha texture (white, the coverage as
// alpha) and described by glyph records; record 0 is the font's own missing-glyph shape, which every code
// without a glyph of its own shows. The file holds the font and its texture, as the resource system loads it.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr INDEX FIRST_CODE = 32;
constexpr INDEX LOOKUP_ENTRIES = 256;
constexpr PIX TEXTURE_WIDTH = 256;
// Empty texels between glyph images, so that filtering never pulls in a neighbour.
constexpr PIX GLYPH_GAP = 1;

// One rendered glyph: its coverage image and where it sits in its cell.
struct CBakedGlyph {
  PIX bg_pixWidth = 0;
  PIX bg_pixHeight = 0;
  PIX bg_pixCellOffsetX = 0;
  PIX bg_pixCellOffsetY = 0;
  PIX bg_pixCellWidth = 0;
  std::vector<UBYTE> bg_aubCoverage;
  PIX bg_pixTexX = 0;
  PIX bg_pixTexY = 0;
};

struct CFaceMetrics {
  PIX fm_pixBaseLine = 0;
  PIX fm_pixCellHeight = 0;
};

class CFreeType {
public:
  CFreeType(const char *strFontFile, PIX pixHeight) {
    if (FT_Init_FreeType(&ft_lib) != 0) errThrowF("Cannot start the font renderer");
    // A constructor that throws runs no destructor: what is open so far is closed here.
    try {
      if (FT_New_Face(ft_lib, strFontFile, 0, &ft_face) != 0) errThrowF("Cannot read the font file %1", strFontFile);
      if (FT_Set_Pixel_Sizes(ft_face, 0, FT_UInt(pixHeight)) != 0) {
        errThrowF("The font %1 cannot be scaled to %2 pixels", strFontFile, pixHeight);
      }
    } catch (...) {
      Close();
      throw;
    }
  }
  ~CFreeType() { Close(); }
  CFreeType(const CFreeType &) = delete;
  CFreeType &operator=(const CFreeType &) = delete;

  FT_Face Face() const { return ft_face; }

private:
  void Close() {
    if (ft_face != nullptr) FT_Done_Face(ft_face);
    if (ft_lib != nullptr) FT_Done_FreeType(ft_lib);
    ft_face = nullptr;
    ft_lib = nullptr;
  }

  FT_Library ft_lib = nullptr;
  FT_Face ft_face = nullptr;
};

// 26.6 fixed point to whole pixels, rounded up.
PIX CeilPixels(FT_Pos pos) {
  return PIX((pos + 63) >> 6);
}

CFaceMetrics MeasureFace(FT_Face face) {
  CFaceMetrics fm;
  fm.fm_pixBaseLine = CeilPixels(face->size->metrics.ascender);
  fm.fm_pixCellHeight = fm.fm_pixBaseLine + CeilPixels(-face->size->metrics.descender);
  return fm;
}

// Renders one glyph into its cell. The image is kept inside the cell (a left bearing below 0 moves it right,
// a wider image widens the cell, rows past the cell are cut), because text output is measured with the cells:
// a glyph that reached outside them would paint beyond the text's extent.
CBakedGlyph RenderGlyph(FT_Face face, FT_UInt uiGlyph, const CFaceMetrics &fm) {
  if (FT_Load_Glyph(face, uiGlyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) {
    errThrowF("Cannot render glyph %1", INDEX(uiGlyph));
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap &bm = slot->bitmap;
  CBakedGlyph bg;
  bg.bg_pixCellOffsetX = std::max<PIX>(0, slot->bitmap_left);
  const PIX pixTop = fm.fm_pixBaseLine - slot->bitmap_top;
  const PIX pixSkipRows = std::max<PIX>(0, -pixTop);
  bg.bg_pixCellOffsetY = std::max<PIX>(0, pixTop);
  bg.bg_pixWidth = PIX(bm.width);
  bg.bg_pixHeight = std::clamp<PIX>(PIX(bm.rows) - pixSkipRows, 0, fm.fm_pixCellHeight - bg.bg_pixCellOffsetY);
  bg.bg_pixCellWidth = std::max<PIX>(PIX((slot->advance.x + 32) >> 6), bg.bg_pixCellOffsetX + bg.bg_pixWidth);
  bg.bg_aubCoverage.resize(size_t(bg.bg_pixWidth) * size_t(bg.bg_pixHeight));
  for (PIX y = 0; y < bg.bg_pixHeight; y++) {
    const UBYTE *pubRow = bm.buffer + (y + pixSkipRows) * bm.pitch;
    for (PIX x = 0; x < bg.bg_pixWidth; x++)
      bg.bg_aubCoverage[size_t(y * bg.bg_pixWidth + x)] = pubRow[x];
  }
  return bg;
}

// Places the images row by row; returns the texture height, a power of two.
PIX PlaceGlyphs(std::vector<CBakedGlyph> &abg) {
  PIX pixX = 0, pixY = 0, pixRowHeight = 0;
  for (CBakedGlyph &bg : abg) {
    if (pixX + bg.bg_pixWidth > TEXTURE_WIDTH) {
      pixX = 0;
      pixY += pixRowHeight + GLYPH_GAP;
      pixRowHeight = 0;
    }
    bg.bg_pixTexX = pixX;
    bg.bg_pixTexY = pixY;
    pixX += bg.bg_pixWidth + GLYPH_GAP;
    pixRowHeight = std::max(pixRowHeight, bg.bg_pixHeight);
  }
  PIX pixHeight = 4;
  while (pixHeight < pixY + pixRowHeight)
    pixHeight *= 2;
  return pixHeight;
}

// White everywhere; the coverage is the alpha.
std::vector<COLOR> BuildImage(const std::vector<CBakedGlyph> &abg, PIX pixHeight) {
  std::vector<COLOR> acol(size_t(TEXTURE_WIDTH * pixHeight), 0x00FFFFFFUL);
  for (const CBakedGlyph &bg : abg) {
    for (PIX y = 0; y < bg.bg_pixHeight; y++) {
      for (PIX x = 0; x < bg.bg_pixWidth; x++) {
        const COLOR colAlpha = bg.bg_aubCoverage[size_t(y * bg.bg_pixWidth + x)];
        acol[size_t((bg.bg_pixTexY + y) * TEXTURE_WIDTH + bg.bg_pixTexX + x)] = (colAlpha << 24) | 0xFFFFFFUL;
      }
    }
  }
  return acol;
}

Ptr<CFont> BakeFont(const char *strFontFile, PIX pixSize) {
  CFreeType ft(strFontFile, pixSize);
  const FT_Face face = ft.Face();
  const CFaceMetrics fm = MeasureFace(face);

  // Record 0 is the missing-glyph shape; then one record for each code the face has a glyph for.
  std::vector<CBakedGlyph> abg;
  std::vector<INDEX> aiLookup(LOOKUP_ENTRIES, 0);
  abg.push_back(RenderGlyph(face, 0, fm));
  for (INDEX iCode = FIRST_CODE; iCode < LOOKUP_ENTRIES; iCode++) {
    const FT_UInt uiGlyph = FT_Get_Char_Index(face, FT_ULong(iCode));
    if (uiGlyph == 0) continue;
    aiLookup[size_t(iCode)] = INDEX(abg.size());
    abg.push_back(RenderGlyph(face, uiGlyph, fm));
  }
  const PIX pixTexHeight = PlaceGlyphs(abg);

  Ptr<CFont> pf = memNew<CFont>();
  PIX pixWidest = 0;
  for (const CBakedGlyph &bg : abg) {
    pf->fnt_afcFontCharacters.Push(CFontCharacter(bg.bg_pixTexX, bg.bg_pixTexY, bg.bg_pixWidth, bg.bg_pixHeight,
                                                  bg.bg_pixCellOffsetX, bg.bg_pixCellOffsetY,
                                                  ULONG(bg.bg_pixCellWidth), 0));
    pixWidest = std::max(pixWidest, bg.bg_pixCellWidth);
  }
  for (INDEX iRecord : aiLookup)
    pf->fnt_aiCharacterLUT.Push(iRecord);

  CStaticTexture *ptx = memNew<CStaticTexture>();
  pf->fnt_ptexFont = ptx;
  ptx->Create(TEXTURE_WIDTH, pixTexHeight, TXF_A8, TXF_CONSTANT);
  const std::vector<COLOR> acolImage = BuildImage(abg, pixTexHeight);
  ptx->SetPixels(acolImage.data());

  pf->fnt_pixScrCellBaseLine = fm.fm_pixBaseLine;
  // Fixed-width output never lets the widest glyph overlap its neighbour.
  pf->fnt_pixScrCellFixWidth = pixWidest;
  pf->fnt_pixScrCellHeight = fm.fm_pixCellHeight;
  pf->fnt_pixTexOriginalWidth = TEXTURE_WIDTH;
  return pf;
}

// The file owns what it holds: the font reference is given up before the file goes away.
void SaveFont(Ptr<CFont> &pf, const std::filesystem::path &pathOut) {
  const std::filesystem::path pathDir = std::filesystem::absolute(pathOut).parent_path();
  std::filesystem::create_directories(pathDir);
  // The output folder is the root, so that the file is named relative to it.
  filSetRootDirectory((pathDir.string() + "/").c_str());
  CResourceFile *prf = memNew<CResourceFile>();
  try {
    prf->SetFileName(pathOut.filename().string().c_str());
    prf->AddResource(pf.Get(), -1);
    prf->AddResource(pf->fnt_ptexFont.Get(), -1);
    prf->Save();
  } catch (...) {
    pf = nullptr;
    memDeleteObject(prf);
    throw;
  }
  pf = nullptr;
  memDeleteObject(prf);
}

int Bake(const char *strFontFile, const char *strSize, const char *strOut) {
  const PIX pixSize = PIX(std::atoi(strSize));
  if (pixSize < 4 || pixSize > 128) {
    std::fprintf(stderr, "FontBaker: the pixel height must lie between 4 and 128, not '%s'\n", strSize);
    return 2;
  }
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  resCreateResourceTypeRegistry();
  resRegisterResourceFileType();
  fntRegisterFontType();
  {
    Ptr<CFont> pf = BakeFont(strFontFile, pixSize);
    std::printf("FontBaker: %s, %d px: %d glyphs, cells %d high, texture %d x %d -> %s\n", strFontFile,
                int(pixSize), int(pf->fnt_afcFontCharacters.Count()), int(pf->fnt_pixScrCellHeight),
                int(TEXTURE_WIDTH), int(pf->fnt_ptexFont->GetHeight()), strOut);
    SaveFont(pf, strOut);
  }
  fntUnregisterFontType();
  resDeleteResourceTypeRegistry();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: FontBaker <font.ttf> <pixel height> <output.fnt>\n");
    return 2;
  }
  try {
    return Bake(argv[1], argv[2], argv[3]);
  } catch (const CException &e) {
    std::fprintf(stderr, "FontBaker: %s\n", e.GetMessage());
  } catch (const std::exception &e) {
    std::fprintf(stderr, "FontBaker: %s\n", e.what());
  }
  return 1;
}
