/*
 * Builds a complete bitmap font from strings in the code and offers it as the substitute for fonts
 * that fail to load. The glyph table is the single source: record building measures each image and
 * assigns it a place in the texture, and image building then reads those records back to know
 * where to paint. Records must therefore exist before the pixels are made. A separate lookup list
 * turns character codes into record numbers. The register and unregister functions at the end
 * connect the builder to the resource system, which reaches it through a small adapter function.
 */
#include "engine/gfx/DefaultFont.h"

#include "core/base/Ident.h"
#include "core/base/Memory.h"
#include "core/meta/Object.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextOutput.h"

#include <cstring>
#include <vector>

MD_MODULE("Engine");

SVC_DECLARE_SERVICE(Font, Application, 11, 100, SST_AUTOMATIC, fntRegisterFontType, fntUnregisterFontType);

namespace {

constexpr PIX CELL_WIDTH = 5;
// Also the number of strings per glyph and the vertical distance between bands, so three bands
// take 27 of the 32 image rows. A taller cell must still fit three times into IMAGE_HEIGHT.
constexpr PIX CELL_HEIGHT = 9;
// Counted from the top of the cell: capitals and digits fill rows 0 to 6, which leaves rows 7 and
// 8 for the tails of letters such as g and p.
constexpr PIX BASE_LINE = 7;
// The glyphs of a band stand side by side without gaps, so their widths together must stay within
// this. The three bands use 124, 126 and 127 columns, which leaves almost no room for a wider
// glyph.
constexpr PIX IMAGE_WIDTH = 128;
constexpr PIX IMAGE_HEIGHT = 32;
// The glyph images lie in three bands of the image, each beginning at the left edge.
constexpr INDEX BAND_FIRST_RECORD[3] = {0, 34, 63};
// The default glyph plus 94 character codes. The table must supply this many entries: a missing
// one would hold null pointers, which the width measurement cannot read.
constexpr INDEX DRAWN_RECORDS = 95;
// Codes 0 to 126 have lookup entries; 126 and the control codes show the default glyph.
constexpr INDEX LOOKUP_ENTRIES = 127;

// These five names are shared by registration and removal, so the two cannot drift apart. The
// class name also forms the identifier under which the replacement creator is filed.
constexpr const char *FONT_TYPE_CLASS = "CFont";
constexpr const char *FONT_TYPE_GROUP = "Font";
constexpr const char *FONT_TYPE_MASK = "*.fnt";
constexpr const char *FONT_TYPE_CLASSES = "CFont";
constexpr const char *FONT_TYPE_NAME = "Font";

// The glyph images of records 0 to 94, row by row from the top of the cell ('#' ink, '.' paper); each
// image is as wide as its rows. Record 0 is the default glyph; records 1 to 94 are the codes 32 to 125.
// clang-format off
const char *const GLYPH_ROWS[DRAWN_RECORDS][CELL_HEIGHT] = {
    {"...", "###", "#.#", "#.#", "#.#", "#.#", "###", "...", "..."}, // default glyph
    {".", ".", ".", ".", ".", ".", ".", ".", "."}, // space
    {"#", "#", "#", "#", "#", ".", "#", ".", "."}, // !
    {"#.#", "#.#", "...", "...", "...", "...", "...", "...", "..."}, // quotation mark
    {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.", ".....", "....."}, // #
    {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#..", ".....", "....."}, // $
    {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", ".....", "....."}, // %
    {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#", ".....", "....."}, // &
    {"#", "#", ".", ".", ".", ".", ".", ".", "."}, // apostrophe
    {"..#", ".#.", "#..", "#..", "#..", ".#.", "..#", "...", "..."}, // (
    {"#..", ".#.", "..#", "..#", "..#", ".#.", "#..", "...", "..."}, // )
    {".....", ".#.#.", "..#..", "#####", "..#..", ".#.#.", ".....", ".....", "....."}, // *
    {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", ".....", "....."}, // +
    {"..", "..", "..", "..", "..", ".#", ".#", "#.", ".."}, // ,
    {".....", ".....", ".....", "####.", ".....", ".....", ".....", ".....", "....."}, // -
    {".", ".", ".", ".", ".", ".", "#", ".", "."}, // .
    {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#....", ".....", "....."}, // /
    {".##.", "#..#", "#.##", "##.#", "#..#", "#..#", ".##.", "....", "...."}, // 0
    {".#.", "##.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."}, // 1
    {".##.", "#..#", "...#", "..#.", ".#..", "#...", "####", "....", "...."}, // 2
    {"###.", "...#", "...#", ".##.", "...#", "...#", "###.", "....", "...."}, // 3
    {"..#.", ".##.", "#.#.", "#.#.", "####", "..#.", "..#.", "....", "...."}, // 4
    {"####", "#...", "###.", "...#", "...#", "#..#", ".##.", "....", "...."}, // 5
    {".##.", "#...", "#...", "###.", "#..#", "#..#", ".##.", "....", "...."}, // 6
    {"####", "...#", "..#.", "..#.", ".#..", ".#..", ".#..", "....", "...."}, // 7
    {".##.", "#..#", "#..#", ".##.", "#..#", "#..#", ".##.", "....", "...."}, // 8
    {".##.", "#..#", "#..#", ".###", "...#", "...#", ".##.", "....", "...."}, // 9
    {".", ".", "#", ".", ".", "#", ".", ".", "."}, // :
    {"..", "..", ".#", "..", "..", ".#", ".#", "#.", ".."}, // ;
    {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#.", ".....", "....."}, // <
    {".....", ".....", "####.", ".....", "####.", ".....", ".....", ".....", "....."}, // =
    {"#....", ".#...", "..#..", "...#.", "..#..", ".#...", "#....", ".....", "....."}, // >
    {".##.", "#..#", "...#", "..#.", ".#..", "....", ".#..", "....", "...."}, // ?
    {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###.", ".....", "....."}, // @
    {".##..", "#..#.", "#..#.", "####.", "#..#.", "#..#.", "#..#.", ".....", "....."}, // A
    {"###.", "#..#", "#..#", "###.", "#..#", "#..#", "###.", "....", "...."}, // B
    {".##.", "#..#", "#...", "#...", "#...", "#..#", ".##.", "....", "...."}, // C
    {"###.", "#..#", "#..#", "#..#", "#..#", "#..#", "###.", "....", "...."}, // D
    {"####", "#...", "#...", "###.", "#...", "#...", "####", "....", "...."}, // E
    {"####", "#...", "#...", "###.", "#...", "#...", "#...", "....", "...."}, // F
    {".##.", "#..#", "#...", "#.##", "#..#", "#..#", ".###", "....", "...."}, // G
    {"#..#.", "#..#.", "#..#.", "####.", "#..#.", "#..#.", "#..#.", ".....", "....."}, // H
    {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "...", "..."}, // I
    {"...#", "...#", "...#", "...#", "#..#", "#..#", ".##.", "....", "...."}, // J
    {"#..#", "#.#.", "##..", "#...", "##..", "#.#.", "#..#", "....", "...."}, // K
    {"#...", "#...", "#...", "#...", "#...", "#...", "####", "....", "...."}, // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", ".....", "....."}, // M
    {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#", ".....", "....."}, // N
    {".##..", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##..", ".....", "....."}, // O
    {"###.", "#..#", "#..#", "###.", "#...", "#...", "#...", "....", "...."}, // P
    {".##..", "#..#.", "#..#.", "#..#.", "#.##.", "#..#.", ".##.#", ".....", "....."}, // Q
    {"###.", "#..#", "#..#", "###.", "#.#.", "#..#", "#..#", "....", "...."}, // R
    {".###", "#...", "#...", ".##.", "...#", "...#", "###.", "....", "...."}, // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", ".....", "....."}, // T
    {"#..#.", "#..#.", "#..#.", "#..#.", "#..#.", "#..#.", ".##..", ".....", "....."}, // U
    {"#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", "..#..", ".....", "....."}, // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#", ".....", "....."}, // W
    {"#...#", ".#.#.", ".#.#.", "..#..", ".#.#.", ".#.#.", "#...#", ".....", "....."}, // X
    {"#...#", ".#.#.", ".#.#.", "..#..", "..#..", "..#..", "..#..", ".....", "....."}, // Y
    {"####", "...#", "..#.", "..#.", ".#..", "#...", "####", "....", "...."}, // Z
    {"##.", "#..", "#..", "#..", "#..", "#..", "##.", "...", "..."}, // [
    {"#....", ".#...", ".#...", "..#..", "...#.", "...#.", "....#", ".....", "....."}, // backslash
    {".##", "..#", "..#", "..#", "..#", "..#", ".##", "...", "..."}, // ]
    {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", ".....", ".....", "....."}, // ^
    {".....", ".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}, // _
    {"#..", ".#.", "...", "...", "...", "...", "...", "...", "..."}, // `
    {"....", "....", ".##.", "...#", ".###", "#..#", ".###", "....", "...."}, // a
    {"#....", "#....", "###..", "#..#.", "#..#.", "#..#.", "###..", ".....", "....."}, // b
    {"....", "....", ".###", "#...", "#...", "#...", ".###", "....", "...."}, // c
    {"...#.", "...#.", ".###.", "#..#.", "#..#.", "#..#.", ".###.", ".....", "....."}, // d
    {"....", "....", ".##.", "#..#", "####", "#...", ".###", "....", "...."}, // e
    {".##", "#..", "###", "#..", "#..", "#..", "#..", "...", "..."}, // f
    {"....", "....", ".###", "#..#", "#..#", "#..#", ".###", "...#", ".##."}, // g
    {"#....", "#....", "###..", "#..#.", "#..#.", "#..#.", "#..#.", ".....", "....."}, // h
    {"#", ".", "#", "#", "#", "#", "#", ".", "."}, // i
    {"..#", "...", "..#", "..#", "..#", "..#", "..#", "..#", "##."}, // j
    {"#...", "#...", "#..#", "#.#.", "##..", "#.#.", "#..#", "....", "...."}, // k
    {"#.", "#.", "#.", "#.", "#.", "#.", ".#", "..", ".."}, // l
    {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}, // m
    {".....", ".....", "###..", "#..#.", "#..#.", "#..#.", "#..#.", ".....", "....."}, // n
    {".....", ".....", ".##..", "#..#.", "#..#.", "#..#.", ".##..", ".....", "....."}, // o
    {".....", ".....", "###..", "#..#.", "#..#.", "#..#.", "###..", "#....", "#...."}, // p
    {".....", ".....", ".###.", "#..#.", "#..#.", "#..#.", ".###.", "...#.", "...#."}, // q
    {"....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."}, // r
    {"....", "....", ".###", "#...", ".##.", "...#", "###.", "....", "...."}, // s
    {".#.", ".#.", "###", ".#.", ".#.", ".#.", "..#", "...", "..."}, // t
    {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "....", "...."}, // u
    {".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#..", ".....", "....."}, // v
    {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}, // w
    {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."}, // x
    {"....", "....", "#..#", "#..#", "#..#", "#..#", ".###", "...#", ".##."}, // y
    {"....", "....", "####", "..#.", ".#..", "#...", "####", "....", "...."}, // z
    {"..#", ".#.", ".#.", "#..", ".#.", ".#.", "..#", "...", "..."}, // {
    {"#", "#", "#", "#", "#", "#", "#", "#", "."}, // |
    {"#..", ".#.", ".#.", "..#", ".#.", ".#.", "#..", "...", "..."}, // }
};
// clang-format on

PIX ImageWidth(INDEX iRecord) {
  // Only the top row is measured, so all nine rows of a glyph must have the same length. A shorter
  // row further down would be read past its end when the image is painted.
  return PIX(std::strlen(GLYPH_ROWS[iRecord][0]));
}

// Narrow images are centred in the cell; the space keeps its one column at the left.
PIX CellOffset(INDEX iRecord, PIX pixWidth) {
  // In the 5-pixel cell a 3-wide image gets one empty column on each side, a 1-wide image gets
  // two, and a 2-wide image gets one on the left and two on the right. Widths 4 and 5 start at the
  // cell's edge.
  if (iRecord == 1 || pixWidth >= 4) return 0;
  return pixWidth >= 2 ? 1 : 2;
}

// Records 0 to 33 give band 0, 34 to 62 band 1 and the rest band 2. By character, band 1 starts at
// A (code 65, record 34) and band 2 at ^ (code 94, record 63).
INDEX BandOf(INDEX iRecord) {
  return iRecord >= BAND_FIRST_RECORD[2] ? 2 : (iRecord >= BAND_FIRST_RECORD[1] ? 1 : 0);
}

// Expects a font without records, because a record's position in the array is its number for the
// lookup list and for the glyph table. The images are packed by their own widths, while every
// record gets the same CELL_WIDTH, which keeps the pitch fixed.
void AppendGlyphRecords(CFont &f) {
  PIX pixX = 0;
  for (INDEX iRecord = 0; iRecord < DRAWN_RECORDS; iRecord++) {
    const INDEX iBand = BandOf(iRecord);
    // A new band goes back to the left edge. Without this, A would follow the 124 columns of band
    // 0 and end at column 129, outside the image.
    if (iRecord == BAND_FIRST_RECORD[iBand]) pixX = 0;
    const PIX pixWidth = ImageWidth(iRecord);
    f.fnt_afcFontCharacters.Push(CFontCharacter(pixX, iBand * CELL_HEIGHT, pixWidth, CELL_HEIGHT,
                                                CellOffset(iRecord, pixWidth), 0, CELL_WIDTH, 0));
    // The default glyph is 3 wide and the space 1, so the space begins at column 3 and the
    // exclamation mark at column 4.
    pixX += pixWidth;
  }
  // A last record that no code reaches.
  f.fnt_afcFontCharacters.Push(CFontCharacter(0, 0, CELL_WIDTH, CELL_HEIGHT, 0, 0, CELL_WIDTH, -1));
}

// Entries are pushed in code order, so the code itself is the index into the list, which must be
// empty at the start.
void AppendLookupEntries(CFont &f) {
  for (INDEX iCode = 0; iCode < LOOKUP_ENTRIES; iCode++) {
    INDEX iRecord = 0;
    // Code 32 gives record 1, A (65) gives 34 and the closing brace (125) gives 94, the last drawn
    // record.
    if (iCode >= 32 && iCode <= 125) iRecord = iCode - 31;
    f.fnt_aiCharacterLUT.Push(iRecord);
  }
}

// White everywhere, opaque on the glyph shapes.
std::vector<COLOR> BuildGlyphImage(const CFont &f) {
  // Paper and ink share the same white and differ only in the top byte, the alpha, which is the
  // part the TXF_A8 texture keeps.
  std::vector<COLOR> acol(size_t(IMAGE_WIDTH * IMAGE_HEIGHT), 0x00FFFFFFUL);
  // Stops before the extra record at the end of the array, which has no rows in the glyph table.
  for (INDEX iRecord = 0; iRecord < DRAWN_RECORDS; iRecord++) {
    const CFontCharacter &fc = f.fnt_afcFontCharacters[iRecord];
    for (PIX y = 0; y < fc.fc_slTexCharSizeY; y++) {
      for (PIX x = 0; x < fc.fc_slTexCharSizeX; x++) {
        if (GLYPH_ROWS[iRecord][y][x] != '#') continue;
        // Rows are stored one after another, 128 pixels each. The first ink of A lies in its row
        // 0, column 1; with the band at row 9 that is 9 * 128 + 0 + 1 = 1153.
        acol[size_t((fc.fc_slTexOffsetY + y) * IMAGE_WIDTH + fc.fc_slTexOffsetX + x)] = 0xFFFFFFFFUL;
      }
    }
  }
  return acol;
}

// Hands the font out as its base class. A pointer to a function returning CFont * does not convert
// to one returning CResource *, so the builder cannot be registered directly under the base type.
CResource *CreateReplacementFont() {
  return fntCreateDefaultFont();
}

} // namespace

// The font is filled in stages, and any exception on the way deletes the half-built object and
// goes on to the caller, so the result is either a finished font or no font at all.
CFont *fntCreateDefaultFont() {
  CFont *pf = memNew<CFont>();
  try {
    AppendGlyphRecords(*pf);
    AppendLookupEntries(*pf);
    CStaticTexture *ptx = memNew<CStaticTexture>();
    // Attached before Create and SetPixels run, so the texture already hangs on the font if either
    // of them throws.
    pf->fnt_ptexFont = ptx;
    ptx->Create(IMAGE_WIDTH, IMAGE_HEIGHT, TXF_A8, TXF_CONSTANT);
    // The content stays 32-bit; the upload converts it to the texture's format.
    const std::vector<COLOR> acolImage = BuildGlyphImage(*pf);
    // The pointer carries no size, so Create has to set the 128 x 32 dimensions first; the buffer
    // holds exactly those 4096 colours.
    ptx->SetPixels(acolImage.data());
  } catch (...) {
    // Nobody holds the new font yet.
    memDeleteObject(pf);
    throw;
  }
  // These values describe the same layout that the records and the image were built with, so they
  // come from the same constants and must change together with the glyph table.
  pf->fnt_pixScrCellBaseLine = BASE_LINE;
  pf->fnt_pixScrCellFixWidth = CELL_WIDTH;
  pf->fnt_pixScrCellHeight = CELL_HEIGHT;
  pf->fnt_pixTexOriginalWidth = IMAGE_WIDTH;
  pf->fnt_pefEdit = nullptr;
  return pf;
}

void fntRegisterFontType() {
  resRegisterResourceType(FONT_TYPE_CLASS, FONT_TYPE_GROUP, FONT_TYPE_MASK, FONT_TYPE_CLASSES,
                          FONT_TYPE_NAME);
  // Filed under the same class name as the resource type, which ties the built-in font to that
  // type.
  resRegisterReplacementCreator(IDENT(FONT_TYPE_CLASS), &CreateReplacementFont);
}

void fntUnregisterFontType() {
  resUnregisterResourceType(FONT_TYPE_CLASS, FONT_TYPE_GROUP, FONT_TYPE_MASK, FONT_TYPE_CLASSES,
                            FONT_TYPE_NAME);
  resUnregisterReplacementCreator(IDENT(FONT_TYPE_CLASS), &CreateReplacementFont);
  gfuReleaseStandInFont();
}
