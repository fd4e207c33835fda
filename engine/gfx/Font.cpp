/*
 * Describes the font types to the metadata system and answers what text output asks of a font: the
 * glyph record of a character code and the width of fixed cells. Codes go through the font's
 * lookup table to a glyph record, with record 0 as the fallback. Glyph records are checked against
 * the texture after loading, through the post-load hook. The edit-font handler is shared by all
 * fonts, and a font's destructor hands its edit data to it.
 */
#include "engine/gfx/Font.h"

#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextOutput.h"

namespace {

CEditFontHandler *g_pefhEditFontHandler = nullptr;

// Bridges the metadata's untyped callback to the method. It is registered for CFontInstance, which
// is what the cast of pObject relies on; pMember is passed on just for its address.
INDEX FontInstanceMemberChanged(CDataType *, void *pObject, CDataType *, void *pMember) {
  static_cast<CFontInstance *>(pObject)->OnMemberChanged(pMember);
  return 0;
}

} // namespace

MD_MODULE("Engine");

MD_BEGIN_FLAGS(FontFlags)
  MD_VALUE(FNT_BOLD, "Bold")
  MD_VALUE(FNT_ITALIC, "Italic")
  MD_VALUE(FNT_UNDERLINE, "Underlined")
  MD_VALUE(FNT_FIXED_WIDTH, "Fixed width")
MD_END_ENUM();

MD_BEGIN_ENUM(FntScaleType)
  MD_VALUE(FNT_FONT_HEIGHT)
  MD_VALUE(FNT_DRAWPORT_HEIGHT)
  MD_VALUE(FNT_CANVAS_HEIGHT)
  MD_VALUE(FNT_ABSOLUTE)
MD_END_ENUM();

MD_BEGIN_CLASS(CFontCharacter, void, 1, MDO_CREATABLE)
  MD_MEMBER(fc_slTexOffsetX, "1").Type("SLONG")
  MD_MEMBER(fc_slTexOffsetY, "2").Type("SLONG")
  MD_MEMBER(fc_slTexCharSizeX, "3").Type("SLONG")
  MD_MEMBER(fc_slTexCharSizeY, "4").Type("SLONG")
  MD_MEMBER(fc_slScrCellOffsetX, "5").Type("SLONG")
  MD_MEMBER(fc_slScrCellOffsetY, "6").Type("SLONG")
  MD_MEMBER(fc_ulScrCellWidth, "7")
  MD_MEMBER(fc_sbTexIndex, "8")
MD_END_CLASS();

MD_BEGIN_CLASS(CEditFont, void, 1, 0)
MD_END_CLASS();

// The quoted numbers identify the members in stored fonts, so a member that is moved or renamed
// must keep its number.
MD_BEGIN_CLASS(CFont, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(fnt_pixScrCellBaseLine, "1").Type("PIX")
  MD_MEMBER(fnt_pixScrCellFixWidth, "2").Type("PIX")
  MD_MEMBER(fnt_pixScrCellHeight, "3").Type("PIX")
  MD_MEMBER(fnt_pixTexOriginalWidth, "4").Type("PIX")
  MD_MEMBER(fnt_ptexFont, "5")
  MD_MEMBER(fnt_afcFontCharacters, "6")
  MD_MEMBER(fnt_aiCharacterLUT, "7")
  MD_MEMBER(fnt_pefEdit, "10").Flags(SMF_OWNED | SMF_EDIT)
  MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
MD_END_CLASS();

MD_BEGIN_CLASS(CFontInstance, void, 3, MDO_CREATABLE)
  MD_MEMBER(fi_pfFont, "1").Label("Font").Flags(SMF_NONE | SMF_BROWSE)
  MD_MEMBER(fi_colDefault, "2").Label("Color").Type("COLOR")
  MD_MEMBER(fi_ulFlags, "3").Label("Flags").Type("FontFlags")
  MD_MEMBER(fi_fCharFixSpacing, "4").Label("Char fix spacing")
  MD_MEMBER(fi_fLineSpacing, "5").Label("Line spacing")
  MD_MEMBER(fi_fScale, "6").Label("Scale")
  MD_MEMBER(fi_fAspect, "7").Label("Aspect")
  MD_MEMBER(fi_pixFixedWidth, "8").Label("Fixed width").Type("PIX")
  MD_MEMBER(fi_fSmallCapsScale, "9").Label("Small caps scale")
  MD_MEMBER(fi_colShadow, "10").Label("Shadow color").Type("COLOR")
  MD_MEMBER(fi_aShadowDirection, "11").Label("Shadow direction").Context(CTX_ANGLE)
  MD_MEMBER(fi_fShadowDistance, "12").Label("Shadow distance")
  MD_MEMBER(fi_fShadowFactorX, "13")
  MD_MEMBER(fi_fShadowFactorY, "14")
  // The stored IDs of the last two do not follow the member order.
  MD_MEMBER(fi_slTracking, "16").Label("Tracking").Type("SLONG")
  MD_MEMBER(fi_idName, "15").Label("Name")
  MD_DESCRIBE(GetName)
  MD_OPERATION(DTFN_POSTCHANGE, &FontInstanceMemberChanged)
MD_END_CLASS();

CEditFontHandler *fntSetEditFontHandler(CEditFontHandler *pefh) {
  CEditFontHandler *pefhOld = g_pefhEditFontHandler;
  g_pefhEditFontHandler = pefh;
  return pefhOld;
}

CFont::~CFont() {
  if (fnt_pefEdit != nullptr && g_pefhEditFontHandler != nullptr) {
    g_pefhEditFontHandler->DeleteEditFont(fnt_pefEdit);
  }
  fnt_pefEdit = nullptr;
  fnt_aiCharacterLUT.Clear();
  fnt_afcFontCharacters.Clear();
  fnt_ptexFont = nullptr;
}

CFontInstance::~CFontInstance() {
  // Text output refers to the instance by address and must let go before the instance is gone. A
  // copy has another address and leaves it alone.
  if (gfuGetFont() == this) gfuSetFont(nullptr);
}

void CFontInstance::SetFont(const Ptr<CFont> &pfFont) {
  fi_pfFont = pfFont;
  // -1 defers to the font at each query, while OnMemberChanged stores the width itself: for a font
  // of width 8 the field holds -1 here and 8 there, and GetFixedWidth gives 8 for both.
  fi_pixFixedWidth = -1;
}

PIX CFontInstance::GetFixedWidth() const {
  if (fi_pixFixedWidth != -1) return fi_pixFixedWidth;
  const CFont *pf = fi_pfFont.Get();
  return pf != nullptr ? pf->fnt_pixScrCellFixWidth : 0;
}

const CFontCharacter &fntGetCharacter(const CFont *pf, INDEX iCharacter) {
  // What a font without glyph records answers: a glyph of no size that advances nothing.
  static const CFontCharacter s_fcEmpty;
  // Past this test record 0 exists, which the fallbacks below rely on. With a table of 128
  // entries, code 200 gets record 0, and so does a code whose entry is -1.
  if (pf == nullptr || pf->fnt_afcFontCharacters.Count() == 0) return s_fcEmpty;
  const CStaticStackArray<INDEX> &aiLUT = pf->fnt_aiCharacterLUT;
  INDEX iRecord = 0;
  if (iCharacter >= 0 && iCharacter < aiLUT.Count()) iRecord = aiLUT[iCharacter];
  // A lookup entry beyond the glyph records (a damaged font file) is treated like a missing one.
  if (iRecord < 0 || iRecord >= pf->fnt_afcFontCharacters.Count()) iRecord = 0;
  return pf->fnt_afcFontCharacters[iRecord];
}

CString CFontInstance::GetName() const {
  return fi_idName.ConstData();
}

void CFontInstance::OnMemberChanged(const void *pMember) {
  if (pMember != &fi_pfFont) return;
  const CFont *pf = fi_pfFont.Get();
  // This replaces a width that was set by hand before the font changed.
  fi_pixFixedWidth = pf != nullptr ? pf->fnt_pixScrCellFixWidth : 0;
}

void CFont::OnPostLoad() {
  // The texture is looked at as it was read, never resolved: a proxy would load a file in the middle of this
  // read. Without a known texture only the signs can be checked; text output draws nothing without one.
  CSmartObject *psoTexture = fnt_ptexFont.GetRawObject();
  // The type is checked before the cast, so an object that is not a texture, such as a proxy,
  // counts as unknown.
  const bool bKnown = psoTexture != nullptr && mdtIsDerivedFrom(psoTexture->mdGetDataType(), CTexture::md_pdtClassType);
  CTexture *ptx = bKnown ? static_cast<CTexture *>(psoTexture) : nullptr;
  // Without a known size the far edge still has to fit 32 bits: offset 2147483600 with size 100
  // ends at 2147483700 and is reported.
  const SQUAD sqWidth = ptx != nullptr ? SQUAD(ptx->GetWidth()) : SQUAD(0x7FFFFFFF);
  const SQUAD sqHeight = ptx != nullptr ? SQUAD(ptx->GetHeight()) : SQUAD(0x7FFFFFFF);
  for (INDEX i = 0; i < fnt_afcFontCharacters.Count(); i++) {
    const CFontCharacter &fc = fnt_afcFontCharacters[i];
    // The far edge may touch the border: in a texture 256 wide, offset 240 with size 16 passes and
    // size 17 does not. The sums are made in 64 bits so that large stored values cannot wrap back
    // into range.
    const bool bInside = fc.fc_slTexOffsetX >= 0 && fc.fc_slTexOffsetY >= 0 && fc.fc_slTexCharSizeX >= 0 &&
                         fc.fc_slTexCharSizeY >= 0 &&
                         SQUAD(fc.fc_slTexOffsetX) + SQUAD(fc.fc_slTexCharSizeX) <= sqWidth &&
                         SQUAD(fc.fc_slTexOffsetY) + SQUAD(fc.fc_slTexCharSizeY) <= sqHeight;
    if (!bInside) mdReadErrorF("Glyph record %1 of font %2 lies outside its texture.", i, GetName());
  }
}
