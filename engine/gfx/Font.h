#pragma once
// Bitmap fonts. A font (CFont) is a resource: a texture holding the glyph images, the glyph records
// (CFontCharacter) that say where each glyph lies in the texture and how it sits in its character cell, and a
// lookup table from character codes to glyph records. A font instance (CFontInstance) is a font together with
// the way one piece of text uses it: colour, style flags, scale, spacing, tracking and shadow. Skins and
// controls hold font instances; text output and measurement (TextOutput.h) take one:
//
//   CFontInstance fi;
//   fi.SetFont(pfFont);              // Ptr<CFont>, e.g. from a "*.fnt" file or fntCreateDefaultFont()
//   fi.fi_ulFlags |= FNT_BOLD;
//   gfuSetFont(&fi);
//   gfuPutText("Hello", Vector3f{4, 4, 0}, 0xFFFFFFFF);
//
// Font files ("*.fnt") are metadata files holding one CFont; the stored members are the ones registered
// with their persistent IDs. Fonts and font instances are used on the main thread.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/GfxFunctionTable.h"

class CTexture;

// Style flags of a font instance (fi_ulFlags).
enum FontFlags : ULONG {
  FNT_BOLD = 1,
  FNT_ITALIC = 2,
  FNT_UNDERLINE = 4,
  FNT_FIXED_WIDTH = 256,
};
MD_DECLARE_ENUM(FontFlags);

// How callers scale fonts; declared for them, not read by the font code.
enum FntScaleType : INDEX {
  FNT_FONT_HEIGHT = 1,
  FNT_DRAWPORT_HEIGHT = 2,
  FNT_CANVAS_HEIGHT = 3,
  FNT_ABSOLUTE = 8,
};
MD_DECLARE_ENUM(FntScaleType);

// One glyph: its image in the font texture (texels equal screen pixels at scale 1) and its place in the
// character cell.
struct CFontCharacter {
  MD_DECLARE_STRUCT(CFontCharacter)
public:
  SLONG fc_slTexOffsetX = 0;     // left of the image in the texture
  SLONG fc_slTexOffsetY = 0;     // top of the image in the texture
  SLONG fc_slTexCharSizeX = 0;   // width of the image
  SLONG fc_slTexCharSizeY = 0;   // height of the image
  SLONG fc_slScrCellOffsetX = 0; // gap between the left of the cell and the image
  SLONG fc_slScrCellOffsetY = 0; // gap between the top of the cell and the image
  ULONG fc_ulScrCellWidth = 0;   // width of the cell: the pen advance before tracking
  SBYTE fc_sbTexIndex = -1;

  CFontCharacter() = default;
  CFontCharacter(SLONG slTexOffsetX, SLONG slTexOffsetY, SLONG slTexCharSizeX, SLONG slTexCharSizeY,
                 SLONG slScrCellOffsetX, SLONG slScrCellOffsetY, ULONG ulScrCellWidth, SBYTE sbTexIndex)
      : fc_slTexOffsetX(slTexOffsetX), fc_slTexOffsetY(slTexOffsetY), fc_slTexCharSizeX(slTexCharSizeX),
        fc_slTexCharSizeY(slTexCharSizeY), fc_slScrCellOffsetX(slScrCellOffsetX),
        fc_slScrCellOffsetY(slScrCellOffsetY), fc_ulScrCellWidth(ulScrCellWidth), fc_sbTexIndex(sbTexIndex) {}
};

// The editing data of a font editor. The metadata knows the type by name; nothing in the engine makes one.
struct CEditFont {
  MD_DECLARE_STRUCT(CEditFont)
};

// Deletes the editing data that a font editor keeps with a font. A font editor that keeps such data installs
// one; a font being destroyed hands its data to it.
class CEditFontHandler {
public:
  virtual ~CEditFontHandler() = default;
  virtual void DeleteEditFont(CEditFont *pef) = 0;
};
// Installs the handler (null for none); returns the previous one.
CEditFontHandler *fntSetEditFontHandler(CEditFontHandler *pefh);

class CFont : public CResource {
  MD_DECLARE_CLASS(CFont)
public:
  PIX fnt_pixScrCellBaseLine = 0;  // base line, in pixels from the top of a cell
  PIX fnt_pixScrCellFixWidth = 0;  // cell width of fixed-width output
  PIX fnt_pixScrCellHeight = 0;    // cell height: the line height at scale 1
  PIX fnt_pixTexOriginalWidth = 0; // width of the texture the glyph positions were made for
  Ptr<CTexture> fnt_ptexFont;
  CStaticStackArray<CFontCharacter> fnt_afcFontCharacters; // record 0 is the default glyph
  CStaticStackArray<INDEX> fnt_aiCharacterLUT;             // per character code; negative means none
  CEditFont *fnt_pefEdit = nullptr;                        // owned; editor data only

  // An empty font: metrics 0, no texture, empty arrays, no edit data.
  CFont() = default;
  CFont(const CFont &) = delete;
  CFont &operator=(const CFont &) = delete;
  // Hands the edit data to the edit-font handler when one is installed, empties the arrays and releases the
  // texture.
  ~CFont() override;
  // A loaded font's glyph records must lie within its texture (the glyph page), so that text output never
  // reaches outside it nor overflows its sums: a record that does not is a read error.
  void OnPostLoad();
};

// The glyph record of a character code in a font: the one its lookup entry names, or record 0 for a code
// outside the table, a negative entry or an entry past the glyph records. A null font or one without glyph
// records gives an empty record of size 0.
const CFontCharacter &fntGetCharacter(const CFont *pf, INDEX iCharacter);

// The way one piece of text uses a font.
struct CFontInstance {
  MD_DECLARE_STRUCT(CFontInstance)
public:
  Ptr<CFont> fi_pfFont;
  COLOR fi_colDefault = 0xFFFFFFFF; // the default text colour for callers
  ULONG fi_ulFlags = 0;             // FontFlags
  FLOAT fi_fCharFixSpacing = 0.0f;  // extra advance of fixed-width output, in cells
  FLOAT fi_fLineSpacing = 0.0f;     // extra space between lines
  FLOAT fi_fScale = 1.0f;
  FLOAT fi_fAspect = 1.0f;  // horizontal stretch
  PIX fi_pixFixedWidth = 0; // fixed cell width; -1 takes the font's
  FLOAT fi_fSmallCapsScale = 1.0f;
  COLOR fi_colShadow = 0xFF000000;
  FLOAT fi_aShadowDirection = 0.0f; // an angle
  FLOAT fi_fShadowDistance = 0.0f;  // no shadow unless above 0
  FLOAT fi_fShadowFactorX = 0.0f;
  FLOAT fi_fShadowFactorY = 0.0f;
  SLONG fi_slTracking = 0; // extra pixels between characters
  IDENT fi_idName;

  CFontInstance() = default;
  CFontInstance(const CFontInstance &) = default;
  CFontInstance &operator=(const CFontInstance &) = default;
  // When this is the current font instance of text output, text output is left without one.
  ~CFontInstance();

  // Stores the font; the fixed width becomes -1, so that the font's own applies.
  void SetFont(const Ptr<CFont> &pfFont);
  // fi_pixFixedWidth unless it is -1, else the font's fixed width (0 without a font).
  PIX GetFixedWidth() const;
  // The glyph record of a character code in the font (fntGetCharacter).
  const CFontCharacter &GetCharacter(INDEX iCharacter) const {
    return fntGetCharacter(fi_pfFont.Get(), iCharacter);
  }
  // fi_idName as a string ("" for the empty identifier).
  CString GetName() const;
  // What the metadata's member-changed operation does: a new font brings its fixed width along.
  void OnMemberChanged(const void *pMember);
};
