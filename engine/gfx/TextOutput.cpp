#include "engine/gfx/TextOutput.h"

#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr ULONG CHAR_LINE_FEED = 10;

CFontInstance *g_pfiCurrent = nullptr;
// The default font that stands in for fonts without glyph records; holds a reference while it exists.
CFont *g_pfStandIn = nullptr;

struct CTextTexCoord {
  FLOAT ttc_fU;
  FLOAT ttc_fV;
};

// The one text batch, reused by every call: four vertices a quad.
struct CTextBatch {
  static constexpr INDEX VERTICES = 4 * GFU_TEXT_BATCH_QUADS;
  Vector3f tb_avPositions[VERTICES];
  CTextTexCoord tb_atcTexCoords[VERTICES];
  COLOR tb_acolColors[VERTICES];
  INDEX tb_ctQuads = 0;
};
CTextBatch g_tbBatch;

// One glyph quad: its corners before slant and bold, and its texture rectangle.
struct CGlyphQuad {
  FLOAT gq_fLeft, gq_fTop, gq_fRight, gq_fBottom;
  FLOAT gq_fSlant, gq_fBold;
  FLOAT gq_fZ;
  FLOAT gq_fUL, gq_fVT, gq_fUR, gq_fVB;
};

void FlushBatch() {
  CTextBatch &tb = g_tbBatch;
  if (tb.tb_ctQuads == 0) return;
  const INDEX ctQuads = tb.tb_ctQuads;
  gfxResetStreams();
  gfxSetStream(GFU_SSI_POS, tb.tb_avPositions, GFX_FLOAT3, SLONG(ctQuads * 48), 12);
  gfxSetStream(GFU_SSI_TEX, tb.tb_atcTexCoords, GFX_FLOAT2, SLONG(ctQuads * 32), 8);
  gfxSetStream(GFU_SSI_COL, tb.tb_acolColors, GFX_UBYTE4N, SLONG(ctQuads * 16), 4);
  gfxDrawPrimitives(GFX_QUADS, ctQuads, 0);
  tb.tb_ctQuads = 0;
}

// Makes room for a glyph and its shadow together.
void ReserveQuads(INDEX ctQuads) {
  if (g_tbBatch.tb_ctQuads + ctQuads > GFU_TEXT_BATCH_QUADS) FlushBatch();
}

void QueueQuad(const CGlyphQuad &gq, FLOAT fDX, FLOAT fDY, COLOR col) {
  CTextBatch &tb = g_tbBatch;
  const INDEX iFirst = 4 * tb.tb_ctQuads;
  const FLOAT fL = gq.gq_fLeft + fDX, fR = gq.gq_fRight + fDX;
  const FLOAT fT = gq.gq_fTop + fDY, fB = gq.gq_fBottom + fDY;
  const FLOAT fS = gq.gq_fSlant, fBold = gq.gq_fBold, fZ = gq.gq_fZ;
  Vector3f *pv = tb.tb_avPositions + iFirst;
  pv[0] = {fL + fS, fT, fZ};
  pv[1] = {fL, fB, fZ};
  pv[2] = {fR + fBold, fB, fZ};
  pv[3] = {fR + fS + fBold, fT, fZ};
  CTextTexCoord *ptc = tb.tb_atcTexCoords + iFirst;
  ptc[0] = {gq.gq_fUL, gq.gq_fVT};
  ptc[1] = {gq.gq_fUL, gq.gq_fVB};
  ptc[2] = {gq.gq_fUR, gq.gq_fVB};
  ptc[3] = {gq.gq_fUR, gq.gq_fVT};
  std::fill(tb.tb_acolColors + iFirst, tb.tb_acolColors + iFirst + 4, col);
  tb.tb_ctQuads++;
}

CFont *GetStandInFont() {
  if (g_pfStandIn == nullptr) {
    g_pfStandIn = fntCreateDefaultFont();
    CSmartObject::AddRef(g_pfStandIn);
  }
  return g_pfStandIn;
}

// The font that the instance's text is drawn and measured in, null for none; a font without glyph records
// (an empty or damaged font file) is replaced by the default font, whose fixed width then applies unless the
// instance names one of its own.
struct CTextFont {
  CFont *tf_pf = nullptr;
  FLOAT tf_fFixedWidth = 0.0f;
};

CTextFont GetTextFont(const CFontInstance &fi) {
  CTextFont tf;
  tf.tf_pf = fi.fi_pfFont.Get();
  if (tf.tf_pf == nullptr) return tf;
  PIX pixFixedWidth = fi.GetFixedWidth();
  if (tf.tf_pf->fnt_afcFontCharacters.Count() == 0) {
    tf.tf_pf = GetStandInFont();
    if (pixFixedWidth <= 0) pixFixedWidth = tf.tf_pf->fnt_pixScrCellFixWidth;
  }
  tf.tf_fFixedWidth = FLOAT(pixFixedWidth);
  return tf;
}

// Text is always blended: while the console variable keeps blending off, it is let go for the text.
class CForcedBlend {
public:
  CForcedBlend() : fb_bForced(gfx_bNoAlphaBlending) {
    if (!fb_bForced) return;
    gfx_bNoAlphaBlending = FALSE;
    gfxEnableBlend();
  }
  ~CForcedBlend() {
    if (!fb_bForced) return;
    gfx_bNoAlphaBlending = TRUE;
    gfxDisableBlend();
  }
  CForcedBlend(const CForcedBlend &) = delete;
  CForcedBlend &operator=(const CForcedBlend &) = delete;

private:
  BOOL fb_bForced;
};

// The next character of the text; the index always moves on, so that no text can stall the walk.
ULONG NextCharacter(const char *strText, INDEX &iByte) {
  const INDEX iBefore = iByte;
  const ULONG ulChar = strDecodeUTF8(strText, iByte);
  if (iByte == iBefore && ulChar != 0) iByte++;
  return ulChar;
}

// The shadow colour's red, green and blue with its alpha scaled by the text's.
COLOR ShadowColor(COLOR colShadow, COLOR colText) {
  const ULONG ulAlpha = (((colShadow >> 24) + 1) * (colText >> 24)) >> 8;
  return (colShadow & 0x00FFFFFFUL) | (ulAlpha << 24);
}

} // namespace

MD_MODULE("Engine");

MD_BEGIN_ENUM(ETextAlignHorizontal)
MD_VALUE(GFU_TEXTALIGN_LEFT, "Left")
MD_VALUE(GFU_TEXTALIGN_RIGHT, "Right")
MD_VALUE(GFU_TEXTALIGN_CENTER, "Center")
MD_END_ENUM();

MD_BEGIN_ENUM(ETextAlignVertical)
MD_VALUE(GFU_TEXTALIGN_TOP, "Top")
MD_VALUE(GFU_TEXTALIGN_BOTTOM, "Bottom")
MD_VALUE(GFU_TEXTALIGN_MIDDLE, "Middle")
MD_END_ENUM();

void gfuSetFont(CFontInstance *pfi) {
  g_pfiCurrent = pfi;
}

CFontInstance *gfuGetFont() {
  return g_pfiCurrent;
}

void gfuReleaseStandInFont() {
  CFont *pf = g_pfStandIn;
  g_pfStandIn = nullptr;
  CSmartObject::Release(pf);
}

void gfuPutText(const char *strText, const Vector3f &vPosition, COLOR col) {
  if (gfxGetCurrentDrawPort() == nullptr) return;
  if (strText == nullptr || strText[0] == 0) return;
  const CFontInstance *pfi = g_pfiCurrent;
  if (pfi == nullptr) return;
  const CTextFont tf = GetTextFont(*pfi);
  if (tf.tf_pf == nullptr) return;
  CTexture *ptx = tf.tf_pf->fnt_ptexFont.Get();
  if (ptx == nullptr) return;
  // Texture coordinates are texel positions over the texture's size.
  const PIX pixTexWidth = ptx->GetWidth(), pixTexHeight = ptx->GetHeight();
  if (pixTexWidth <= 0 || pixTexHeight <= 0) return;

  const CForcedBlend fb;
  const CFontInstance &fi = *pfi;
  const FLOAT fScale = fi.fi_fScale;
  const FLOAT fScaleX = fScale * fi.fi_fAspect;
  const FLOAT fFixed = tf.tf_fFixedWidth;
  const FLOAT fCellHeight = FLOAT(tf.tf_pf->fnt_pixScrCellHeight) * fScale;
  const FLOAT fLineAdvance = (fi.fi_fLineSpacing + 1.0f) * fCellHeight;
  const FLOAT fBold = (fi.fi_ulFlags & FNT_BOLD) ? 0.2f * fFixed * fScaleX : 0.0f;
  const FLOAT fSlant = (fi.fi_ulFlags & FNT_ITALIC) ? 0.2f * fFixed * fScaleX : 0.0f;
  const FLOAT fFixedAdvance = fFixed * fi.fi_fCharFixSpacing * fScaleX + fFixed * fScaleX;
  const BOOL bFixedWidth = (fi.fi_ulFlags & FNT_FIXED_WIDTH) != 0;
  const BOOL bShadow = fi.fi_fShadowDistance > 0.0f;
  const FLOAT fShadowDX = fi.fi_fShadowFactorX * fi.fi_fShadowDistance * fFixed * fScaleX;
  const FLOAT fShadowDY = fi.fi_fShadowFactorY * fi.fi_fShadowDistance * fCellHeight;
  const COLOR colShadow = ShadowColor(fi.fi_colShadow, col);
  const FLOAT fInvTexWidth = 1.0f / FLOAT(pixTexWidth), fInvTexHeight = 1.0f / FLOAT(pixTexHeight);

  gfuSetTexture(0, ptx, 0);
  gfuSetSimpleShader(GFU_SHD_POS_TEX_COL);

  FLOAT fPenX = vPosition.x, fPenY = vPosition.y;
  FLOAT fCarry = 0.0f;
  const INDEX ctBytes = strLen(strText);
  INDEX iByte = 0;
  while (iByte < ctBytes) {
    const ULONG ulChar = NextCharacter(strText, iByte);
    if (ulChar == CHAR_LINE_FEED) {
      fPenX = vPosition.x;
      fPenY += fLineAdvance;
      fCarry = 0.0f;
      continue;
    }
    const CFontCharacter &fc = fntGetCharacter(tf.tf_pf, INDEX(ulChar));
    const FLOAT fImageWidth = FLOAT(fc.fc_slTexCharSizeX);
    FLOAT fLeft = 0.0f;
    if (bFixedWidth) {
      // Centred in the fixed cell.
      fLeft = fPenX +
              std::ceil((fFixed * fScaleX - (FLOAT(fi.fi_slTracking) + FLOAT(fc.fc_slTexCharSizeX)) * fScaleX) / 2);
    } else {
      fLeft = fPenX + fCarry + FLOAT(fc.fc_slScrCellOffsetX) * fScaleX;
      fPenX = fLeft;
    }
    CGlyphQuad gq;
    gq.gq_fLeft = fLeft;
    gq.gq_fRight = fLeft + fImageWidth * fScaleX;
    gq.gq_fTop = fPenY + FLOAT(fc.fc_slScrCellOffsetY);
    gq.gq_fBottom = gq.gq_fTop + FLOAT(fc.fc_slTexCharSizeY) * fScale;
    gq.gq_fSlant = fSlant;
    gq.gq_fBold = fBold;
    gq.gq_fZ = vPosition.z;
    gq.gq_fUL = FLOAT(fc.fc_slTexOffsetX) * fInvTexWidth;
    gq.gq_fUR = (FLOAT(fc.fc_slTexOffsetX) + FLOAT(fc.fc_slTexCharSizeX)) * fInvTexWidth;
    gq.gq_fVT = FLOAT(fc.fc_slTexOffsetY) * fInvTexHeight;
    gq.gq_fVB = (FLOAT(fc.fc_slTexOffsetY) + FLOAT(fc.fc_slTexCharSizeY)) * fInvTexHeight;

    ReserveQuads(bShadow ? 2 : 1);
    if (bShadow) QueueQuad(gq, fShadowDX, fShadowDY, colShadow);
    QueueQuad(gq, 0.0f, 0.0f, col);

    if (bFixedWidth) {
      fPenX += fFixedAdvance + fBold;
    } else {
      fPenX += (FLOAT(fi.fi_slTracking) + FLOAT(fc.fc_slTexCharSizeX)) * fScaleX + fBold;
      // In floats: a damaged glyph wider than its cell must not wrap around as an unsigned count.
      fCarry = (FLOAT(fc.fc_ulScrCellWidth) - FLOAT(fc.fc_slScrCellOffsetX) - fImageWidth) * fScaleX;
    }
  }
  FlushBatch();
}

Vector2f gfuGetTextExtent(const char *strText, const CFontInstance *pfi) {
  if (strText == nullptr) return {0.0f, 0.0f};
  if (pfi == nullptr) pfi = g_pfiCurrent;
  if (pfi == nullptr) return {0.0f, 0.0f};
  const CTextFont tf = GetTextFont(*pfi);
  // Without a font there are no cells to measure with.
  if (tf.tf_pf == nullptr) return {0.0f, 0.0f};
  const CFontInstance &fi = *pfi;
  const FLOAT fBold = (fi.fi_ulFlags & FNT_BOLD) ? 0.2f * tf.tf_fFixedWidth : 0.0f;

  FLOAT fWidest = 0.0f, fLineWidth = 0.0f;
  INDEX ctWidestChars = 0, ctLineChars = 0, ctLines = 1;
  ULONG ulLastChar = 0;
  INDEX iByte = 0;
  for (;;) {
    const ULONG ulChar = NextCharacter(strText, iByte);
    if (ulChar == 0) break;
    const FLOAT fCellWidth = FLOAT(fntGetCharacter(tf.tf_pf, INDEX(ulChar)).fc_ulScrCellWidth);
    fLineWidth += fCellWidth + fBold;
    ctLineChars++;
    ulLastChar = ulChar;
    if (ulChar != CHAR_LINE_FEED) continue;
    // The line feed ends its line; its own cell does not count toward the line's width.
    const FLOAT fClosed = fLineWidth - fCellWidth;
    if (fClosed > fWidest) {
      fWidest = fClosed;
      ctWidestChars = ctLineChars;
    }
    fLineWidth = 0.0f;
    ctLineChars = 0;
    ctLines++;
  }
  if (fLineWidth > fWidest) {
    fWidest = fLineWidth;
    ctWidestChars = ctLineChars;
  }
  // A closing line feed opens no line.
  if (ulLastChar == CHAR_LINE_FEED) ctLines--;

  const FLOAT fScale = fi.fi_fScale, fAspect = fi.fi_fAspect;
  // Tracking lies between characters: an empty text has none (not a negative one).
  const FLOAT ctGaps = FLOAT(std::max<INDEX>(ctWidestChars - 1, 0));
  FLOAT fWidth = (ctGaps * FLOAT(fi.fi_slTracking) + fWidest + fi.fi_fShadowFactorX) * fAspect * fScale;
  if (fi.fi_ulFlags & FNT_ITALIC) fWidth += 0.2f * tf.tf_fFixedWidth * fAspect * fScale;
  const FLOAT fHeight = (FLOAT(ctLines - 1) * fi.fi_fLineSpacing +
                         FLOAT(tf.tf_pf->fnt_pixScrCellHeight) * FLOAT(ctLines) * fScale) *
                            fAspect +
                        fi.fi_fShadowFactorY;
  return {fWidth, fHeight};
}

FLOAT gfuGetTextWidth(const char *strText, const CFontInstance *pfi) {
  return gfuGetTextExtent(strText, pfi).x;
}

FLOAT gfuGetTextHeight(const char *strText, const CFontInstance *pfi) {
  return gfuGetTextExtent(strText, pfi).y;
}
