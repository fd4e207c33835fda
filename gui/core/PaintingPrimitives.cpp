/*
 * Draws the basic shapes of the GUI into a draw port: fills, gradients, lines, icons and text. A
 * primitive resolves its colours, icon or font by identifier, opens a CPaintFrame that makes the
 * port current and applies the top clip box, draws, and lets the frame's destructor restore the
 * previous port. The clip stack, the disabled-text setting and the text scratch buffer are shared
 * by the calls and live in function-local statics. Formatted text is laid out glyph by glyph into
 * the scratch buffer and sent out in at most two batches.
 */
#include "gui/core/PaintingPrimitives.h"

#include "core/base/CodeGuard.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/TextOutput.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureUpload.h"
#include "gui/core/BorderPainters.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"

#include <cmath>
#include <cstring>

namespace {

constexpr INDEX CLIP_GROW_STEP = 16;
constexpr INDEX SCRATCH_GROW_STEP = 16;
// Bytes of one vertex in the scratch buffer: a position (12 reserved, 8 used), texture coordinates, colour.
constexpr INDEX POSITION_BYTES = 12;
constexpr INDEX TEXCOORD_BYTES = 8;
constexpr INDEX COLOR_BYTES = 4;
// 12 + 8 + 4 = 24 bytes for each vertex.
constexpr INDEX VERTEX_BYTES = POSITION_BYTES + TEXCOORD_BYTES + COLOR_BYTES;
constexpr const char *DISABLED_TEXT_COLOR = "Color.Text_Disabled";
constexpr const char *DISABLED_TEXT_LIGHT_COLOR = "Color.Text_Inverted";

BOOL &DisabledTextLook() {
  static BOOL s_bOn = FALSE;
  return s_bOn;
}

// The grow step is set inside the initialiser, so it is in place before the first push.
CStaticStackArray<Box2l> &ClipStack() {
  static CStaticStackArray<Box2l> s_abox = [] {
    CStaticStackArray<Box2l> abox;
    abox.ssa_ctGrowStep = CLIP_GROW_STEP;
    return abox;
  }();
  return s_abox;
}

CStaticStackArray<UBYTE> &TextScratch() {
  static CStaticStackArray<UBYTE> s_aub = [] {
    CStaticStackArray<UBYTE> aub;
    aub.ssa_ctGrowStep = SCRATCH_GROW_STEP;
    return aub;
  }();
  return s_aub;
}

// Turns corners into origin and size: the box 10, 20, 110, 70 becomes 10, 20 with a width of 100
// and a height of 50.
void ApplyClip(const Box2l &box) {
  gfxSetClipRect(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
}

// The frame of every primitive: the draw port current with the pixel projection, the top clip box applied
// (unless the primitive draws unclipped), and the previous draw port back at the end.
class CPaintFrame {
public:
  CPaintFrame(CDrawPort *pdp, BOOL bClip) {
    gfuBeginDrawPort(pdp, TRUE);
    CStaticStackArray<Box2l> &abox = ClipStack();
    // Set after the port has become current, so that the box is in force for the drawing that
    // follows. The top box alone counts; those below it are not intersected with it.
    if (bClip && abox.Count() > 0) ApplyClip(abox[abox.Count() - 1]);
  }
  ~CPaintFrame() { gfuPopDrawPort(); }
  CPaintFrame(const CPaintFrame &) = delete;
  CPaintFrame &operator=(const CPaintFrame &) = delete;
};

void Line(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) {
  gfuDrawLine(Vector3f{fX0, fY0, 0.0f}, Vector3f{fX1, fY1, 0.0f}, col, GFU_LINE_SOLID);
}

// Blending is on for one textured call and off after it.
void PutTextureBlended(CTexture *ptx, const Box3f &boxPosition, const Box3f &boxTexCoords, COLOR col) {
  const COLOR acol[4] = {col, col, col, col};
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuPutTexture(ptx, boxPosition, boxTexCoords, acol);
  gfuSetBlendType(GFU_BT_OPAQUE);
}

// Null for an unknown icon, a missing texture or one without a size. The callers divide by the
// width and height, so the size test also keeps them from dividing by zero.
CTexture *IconTexture(const CRegisteredIcon *pri) {
  if (pri == nullptr) return nullptr;
  CTexture *ptx = pri->ri_ptoTexture.Get();
  if (ptx == nullptr || ptx->GetWidth() <= 0 || ptx->GetHeight() <= 0) return nullptr;
  return ptx;
}

// Copies eight bytes through memcpy, so the byte buffer needs no float alignment.
void WriteFloats(UBYTE *pub, FLOAT f0, FLOAT f1) {
  const FLOAT af[2] = {f0, f1};
  std::memcpy(pub, af, sizeof(af));
}

// One glyph quad in the scratch buffer: the vertices in the order top-left, bottom-left, bottom-right,
// top-right, slanted by the italic offset and widened by the bold one.
struct CGlyphBox {
  FLOAT gb_fLeft, gb_fTop, gb_fRight, gb_fBottom;
  // The italic offset moves the two top corners, the bold one the two right corners.
  FLOAT gb_fItalic, gb_fBold;
  // Texture coordinates as fractions of the glyph page: left, top, right, bottom.
  FLOAT gb_fUL, gb_fVT, gb_fUR, gb_fVB;
};

class CQuadWriter {
public:
  // Splits the buffer into three blocks sized for ctVertices: positions, texture coordinates,
  // colours. For 4 vertices they start at bytes 0, 48 and 80 and end at 96. The caller must
  // reserve ctVertices * VERTEX_BYTES and append no more than ctVertices / 4 quads, since Append
  // does not check.
  CQuadWriter(UBYTE *pubBuffer, INDEX ctVertices)
      : qw_pubPositions(pubBuffer), qw_pubTexCoords(pubBuffer + POSITION_BYTES * ctVertices),
        qw_pubColors(pubBuffer + (POSITION_BYTES + TEXCOORD_BYTES) * ctVertices) {}

  void Append(const CGlyphBox &gb, FLOAT fDX, FLOAT fDY, COLOR col) {
    const FLOAT fL = gb.gb_fLeft + fDX, fR = gb.gb_fRight + fDX;
    const FLOAT fT = gb.gb_fTop + fDY, fB = gb.gb_fBottom + fDY;
    // Positions are packed at 8 bytes a vertex, although 12 are reserved: the second quad has
    // iFirst 4 and starts 32 bytes into the block. The stride given in Draw must match this.
    const INDEX iFirst = 4 * qw_ctQuads;
    UBYTE *pubPos = qw_pubPositions + 8 * iFirst;
    // With left 10, right 18, italic 3 and bold 1 the top edge runs from 13 to 22 and the bottom
    // edge from 10 to 19.
    WriteFloats(pubPos + 0, fL + gb.gb_fItalic, fT);
    WriteFloats(pubPos + 8, fL, fB);
    WriteFloats(pubPos + 16, fR + gb.gb_fBold, fB);
    WriteFloats(pubPos + 24, fR + gb.gb_fItalic + gb.gb_fBold, fT);
    UBYTE *pubTex = qw_pubTexCoords + 8 * iFirst;
    WriteFloats(pubTex + 0, gb.gb_fUL, gb.gb_fVT);
    WriteFloats(pubTex + 8, gb.gb_fUL, gb.gb_fVB);
    WriteFloats(pubTex + 16, gb.gb_fUR, gb.gb_fVB);
    WriteFloats(pubTex + 24, gb.gb_fUR, gb.gb_fVT);
    for (INDEX i = 0; i < 4; i++) std::memcpy(qw_pubColors + 4 * (iFirst + i), &col, sizeof(col));
    qw_ctQuads++;
  }

  void Draw(CTexture *ptx) const {
    if (qw_ctQuads == 0) return;
    // Underlines drawn meanwhile bound the line texture; the glyphs need the font's back.
    gfuSetTexture(0, ptx, 0);
    // The old streams are dropped before the shader and the three new ones are set. The streams
    // point into the scratch buffer, so it must not be resized before the draw call.
    gfxResetStreams();
    gfuSetSimpleShader(GFU_SHD_POS_TEX_COL);
    gfxSetStream(GFU_SSI_POS, qw_pubPositions, GFX_FLOAT2, SLONG(qw_ctQuads * 4 * 8), 8);
    gfxSetStream(GFU_SSI_TEX, qw_pubTexCoords, GFX_FLOAT2, SLONG(qw_ctQuads * 4 * TEXCOORD_BYTES),
                 TEXCOORD_BYTES);
    gfxSetStream(GFU_SSI_COL, qw_pubColors, GFX_UBYTE4N, SLONG(qw_ctQuads * 4 * COLOR_BYTES), COLOR_BYTES);
    gfxDrawPrimitives(GFX_QUADS, qw_ctQuads, 0);
  }

private:
  UBYTE *qw_pubPositions;
  UBYTE *qw_pubTexCoords;
  UBYTE *qw_pubColors;
  INDEX qw_ctQuads = 0;
};

// Makes room for the bytes, growing to a multiple of the grow step; the memory is kept between calls.
UBYTE *ReserveScratch(INDEX ctBytes) {
  CStaticStackArray<UBYTE> &aub = TextScratch();
  if (ctBytes > aub.ssa_ctAllocated) {
    const INDEX ctStep = aub.ssa_ctGrowStep > 0 ? aub.ssa_ctGrowStep : 1;
    // Rounds up to whole steps: with a step of 16, a request for 100 bytes allocates 112. Growing
    // may move the memory, so pointers from an earlier call are no longer valid.
    aub.Resize((ctBytes + ctStep - 1) / ctStep * ctStep);
  }
  aub.ssa_ctUsed = ctBytes;
  return aub.ssa_pElements;
}

} // namespace

// The new box replaces the one below it and is not cut to it; a caller that wants nested clipping
// has to pass the intersection. Each push needs its own guiPopClipRect.
void guiPushClipRect(const Box2l &box) {
  ClipStack().Push(box);
  ApplyClip(box);
}

void guiPopClipRect() {
  CStaticStackArray<Box2l> &abox = ClipStack();
  if (abox.Count() == 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  abox.Delete(abox.Count() - 1);
  // These values stay in force when the stack has become empty; otherwise the box that is now on
  // top replaces them at once.
  gfxSetClipRect(0, 0, -1, -1);
  if (abox.Count() > 0) ApplyClip(abox[abox.Count() - 1]);
}

INDEX guiGetClipRectCount() { return ClipStack().Count(); }

void guiFillRect(CDrawPort *pdp, IDENT idColor, const Box2l *pbox) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An absent box means the whole port. With a box, x1 and y1 are exclusive: 2, 3, 12, 8 fills 10
  // by 5 pixels.
  const COLOR col = guiGetColor(idColor);
  const CPaintFrame pf(pdp, TRUE);
  if (pbox == nullptr) {
    gfuClearDrawPort(col);
    return;
  }
  gfuClearRectangle(pbox->x0, pbox->y0, pbox->x1 - pbox->x0, pbox->y1 - pbox->y0, col);
}

void guiFillGradient(CDrawPort *pdp, IDENT idLeft, IDENT idRight, BOOL bNothing) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The caller can switch the gradient off; a null port is still reported before that.
  if (bNothing) return;
  const COLOR colLeft = guiGetColor(idLeft);
  const COLOR colRight = guiGetColor(idRight);
  const CPaintFrame pf(pdp, TRUE);
  const Box3f box{0.0f, 0.0f, 0.0f, FLOAT(pdp->GetWidth()), FLOAT(pdp->GetHeight()), 0.0f};
  // The colours alternate left and right because the corners go in pairs, so the colour changes
  // across the width and not down the height.
  gfuFillRectangle(box, colLeft, colRight, colLeft, colRight);
}

void guiDrawLine(CDrawPort *pdp, SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1, IDENT idColor) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const COLOR col = guiGetColor(idColor);
  const CPaintFrame pf(pdp, TRUE);
  // Half a pixel moves the ends from pixel corners to pixel centres: a line from 2 to 7 runs from
  // 2.5 to 7.5.
  Line(FLOAT(slX0) + 0.5f, FLOAT(slY0) + 0.5f, FLOAT(slX1) + 0.5f, FLOAT(slY1) + 0.5f, col);
}

void guiDrawRectangle(CDrawPort *pdp, IDENT idColor) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const COLOR col = guiGetColor(idColor);
  // Drawn without the clip box, so the outline follows the port's own edges whatever is on the
  // clip stack.
  const CPaintFrame pf(pdp, FALSE);
  const FLOAT fW = FLOAT(pdp->GetWidth()), fH = FLOAT(pdp->GetHeight());
  guiDrawBorderLine(0.5f, 0.5f, fW - 0.5f, 0.5f, col);
  guiDrawBorderLine(0.5f, 0.5f, 0.5f, fH + 0.5f, col);
  // Starts one pixel further in, at 1.5, because the left line already runs through the corner
  // pixel. In a port 20 high this line lies at 19.5, the centre of the last row.
  guiDrawBorderLine(1.5f, fH - 0.5f, fW - 0.5f, fH - 0.5f, col);
  guiDrawBorderLine(fW - 0.5f, 0.5f, fW - 0.5f, fH + 0.5f, col);
}

void guiDrawIcon(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idIcon) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CRegisteredIcon *pri = guiGetIcon(idIcon);
  CTexture *ptx = IconTexture(pri);
  // An icon without a usable texture is skipped without a report; a null port is a misuse and is
  // reported.
  if (ptx == nullptr) return;
  const FLOAT fTexW = FLOAT(ptx->GetWidth()), fTexH = FLOAT(ptx->GetHeight());
  const SLONG slW = pri->ri_slX1 - pri->ri_slX0, slH = pri->ri_slY1 - pri->ri_slY0;
  const CPaintFrame pf(pdp, TRUE);
  const Box3f boxPos{FLOAT(slX), FLOAT(slY), 0.0f, FLOAT(slX + slW), FLOAT(slY + slH), 0.0f};
  // The icon's rectangle is in texels and becomes a fraction of the texture: from 16 to 32 in a
  // texture 64 wide gives 0.25 to 0.5. The position box has the same size in pixels, so the icon
  // is not scaled.
  const Box3f boxTex{FLOAT(pri->ri_slX0) / fTexW, FLOAT(pri->ri_slY0) / fTexH, 0.0f,
                     FLOAT(pri->ri_slX1) / fTexW, FLOAT(pri->ri_slY1) / fTexH, 0.0f};
  PutTextureBlended(ptx, boxPos, boxTex, 0xFFFFFFFF);
}

void guiDrawIcon(CDrawPort *pdp, IDENT idIcon) {
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTexture *ptx = IconTexture(guiGetIcon(idIcon));
  if (ptx == nullptr) return;
  const FLOAT fW = FLOAT(pdp->GetWidth()), fH = FLOAT(pdp->GetHeight());
  const CPaintFrame pf(pdp, TRUE);
  const Box3f boxPos{0.0f, 0.0f, 0.0f, fW, fH, 0.0f};
  // Covers the port at one texel per pixel, starting at the texture's own corner and not at the
  // icon's registered rectangle. A port 128 wide with a texture 64 wide reaches coordinate 2.
  const Box3f boxTex{0.0f, 0.0f, 0.0f, fW / FLOAT(ptx->GetWidth()), fH / FLOAT(ptx->GetHeight()), 0.0f};
  PutTextureBlended(ptx, boxPos, boxTex, 0xFFFFFFFF);
}

// The source box is in texels and comes from the caller, not from the icon's registered rectangle.
// The two boxes may differ in size, and the image is then scaled to the destination.
void guiStretchIcon(CDrawPort *pdp, const CRegisteredIcon *pri, const Box2l &boxDest, const Box2l &boxSource,
                    COLOR col) {
  if (pdp == nullptr || pri == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CTexture *ptx = IconTexture(pri);
  if (ptx == nullptr) return;
  const FLOAT fTexW = FLOAT(ptx->GetWidth()), fTexH = FLOAT(ptx->GetHeight());
  const CPaintFrame pf(pdp, TRUE);
  const Box3f boxPos{FLOAT(boxDest.x0), FLOAT(boxDest.y0), 0.0f, FLOAT(boxDest.x1), FLOAT(boxDest.y1), 0.0f};
  const Box3f boxTex{FLOAT(boxSource.x0) / fTexW, FLOAT(boxSource.y0) / fTexH, 0.0f,
                     FLOAT(boxSource.x1) / fTexW, FLOAT(boxSource.y1) / fTexH, 0.0f};
  PutTextureBlended(ptx, boxPos, boxTex, col);
}

void guiDrawText(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idFont, const char *strText, IDENT idColor,
                 BOOL bEnabled) {
  CFontInstance *pfi = guiGetFont(idFont);
  // A font whose skin file is unreadable is skipped quietly, even when the port is null too; other
  // missing fonts are reported.
  if (pfi == nullptr && guiIsUnreadableSkinFile(idFont)) return;
  if (pfi == nullptr || pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const COLOR col = guiGetColor(bEnabled ? idColor : IDENT(DISABLED_TEXT_COLOR));
  const CPaintFrame pf(pdp, TRUE);
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuSetFont(pfi);
  const char *strDrawn = strText != nullptr ? strText : "";
  if (!bEnabled && DisabledTextLook()) {
    const COLOR colLight = guiGetColor(IDENT(DISABLED_TEXT_LIGHT_COLOR));
    // The light copy goes one pixel right and down, and first, so that the text itself lies over
    // it.
    gfuPutText(strDrawn, Vector3f{FLOAT(slX + 1), FLOAT(slY + 1), 0.0f}, colLight);
  }
  gfuPutText(strDrawn, Vector3f{FLOAT(slX), FLOAT(slY), 0.0f}, col);
  gfuSetBlendType(GFU_BT_OPAQUE);
}

void guiDrawFormattedText(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idFont, const char *strText, IDENT idColor,
                          IDENT idAccelColor, BOOL bAccelerators, BOOL bEnabled, BOOL bProjection) {
  // Converted first, because the loop below steps through wide characters and the buffer is sized
  // by their count. Null text counts as empty.
  const CWideString wstrText{CString(strText != nullptr ? strText : "")};
  CFontInstance *pfi = guiGetFont(idFont);
  if (pfi == nullptr && guiIsUnreadableSkinFile(idFont)) return;
  if (pfi == nullptr || pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The skin's accelerator preferences matter only when the caller asks for accelerators. The '&'
  // markers are left out of the drawn text either way.
  const BOOL bColorize = bAccelerators && guiGetHighlightAccelerators();
  const BOOL bUnderline = bAccelerators && guiGetUnderlineAccelerators();
  const BOOL bLight = !bEnabled && DisabledTextLook();
  if (!bEnabled) {
    // Both colours change, so an accelerator does not stand out by colour in disabled text; its
    // underline can still be drawn.
    idColor = IDENT(DISABLED_TEXT_COLOR);
    idAccelColor = IDENT(DISABLED_TEXT_COLOR);
  }
  const CPaintFrame pf(pdp, TRUE);
  if (bProjection) gfuSetOrthoProjection();
  const INDEX ctChars = wstrText.Length();
  // Leaving here and below is possible at any point because the frame's destructor restores the
  // port, and blending has not been switched on yet.
  if (ctChars == 0) return;
  const CFont *pfnt = pfi->fi_pfFont.Get();
  CTexture *ptx = pfnt != nullptr ? pfnt->fnt_ptexFont.Get() : nullptr;
  if (ptx == nullptr || ptx->GetWidth() <= 0 || ptx->GetHeight() <= 0) {
    // A font without a glyph page has nothing to draw from.
    DBG_CODEGUARD_ONCE();
    return;
  }

  // Widths take the aspect and the scale, heights the scale alone: with aspect 0.5 and scale 2 a
  // glyph of 8 by 16 texels covers 8 by 32 pixels.
  const FLOAT fSX = pfi->fi_fAspect * pfi->fi_fScale;
  const FLOAT fSY = pfi->fi_fScale;
  const FLOAT fCellH = FLOAT(pfnt->fnt_pixScrCellHeight);
  const FLOAT fFixW = FLOAT(pfi->GetFixedWidth());
  const FLOAT fFixCell = fFixW * fSX;
  // Line spacing is a fraction of the cell height added to it: 0.25 with a height of 16 and scale
  // 1 moves the pen down by 20.
  const FLOAT fLineAdvance = (pfi->fi_fLineSpacing + 1.0f) * fCellH * fSY;
  const FLOAT fItalic = (pfi->fi_ulFlags & FNT_ITALIC) ? 0.2f * fCellH * fSY * fSX : 0.0f;
  const FLOAT fBold = (pfi->fi_ulFlags & FNT_BOLD) ? 0.2f * fFixCell : 0.0f;
  const FLOAT fSpacing = pfi->fi_fCharFixSpacing * fFixW * fSX;
  const BOOL bShadow = pfi->fi_fShadowDistance > 0.0f;
  const FLOAT fShadowDX = pfi->fi_fShadowDistance * pfi->fi_fShadowFactorX * fFixCell;
  const FLOAT fShadowDY = pfi->fi_fShadowDistance * pfi->fi_fShadowFactorY * fCellH * fSY;
  const BOOL bFixedWidth = (pfi->fi_ulFlags & FNT_FIXED_WIDTH) != 0;

  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuSetTexture(0, ptx, 0);
  const FLOAT fInvTexW = 1.0f / FLOAT(ptx->GetWidth());
  const FLOAT fInvTexH = 1.0f / FLOAT(ptx->GetHeight());

  // An upper bound of one quad for each character, two with a shadow; markers and line breaks use
  // none. Two characters with a shadow need 16 vertices.
  const INDEX ctVertices = ctChars * 4 * (bShadow ? 2 : 1);
  // The light copy of disabled text goes out first, in a draw of its own, so that no glyph of it lies over
  // the text's own glyphs.
  const INDEX ctLightVertices = bLight ? ctChars * 4 : 0;
  // Both writers share one reservation, because a second one could move the memory under the
  // first. For two characters with shadow and light copy that is (16 + 8) * 24 = 576 bytes, with
  // the light part starting at byte 384.
  UBYTE *pubScratch = ReserveScratch((ctVertices + ctLightVertices) * VERTEX_BYTES);
  CQuadWriter qw(pubScratch, ctVertices);
  CQuadWriter qwLight(pubScratch + ctVertices * VERTEX_BYTES, ctLightVertices);

  const COLOR colText = guiGetColor(idColor);
  const COLOR colAccel = bColorize ? guiGetColor(idAccelColor) : colText;
  const COLOR colLight = bLight ? guiGetColor(IDENT(DISABLED_TEXT_LIGHT_COLOR)) : 0;
  FLOAT fPenX = FLOAT(slX), fPenY = FLOAT(slY);
  FLOAT fTrailing = 0.0f;
  BOOL bPending = FALSE;
  WCHAR wchPrevious = 0;
  for (INDEX i = 0; i < ctChars; i++) {
    const WCHAR wch = wstrText.GetChar(i);
    const WCHAR wchBefore = wchPrevious;
    wchPrevious = wch;
    // In "&File" the marker is dropped and the F becomes the accelerator. A '&' that directly
    // follows another is drawn as a glyph.
    if (wch == '&' && wchBefore != '&') {
      bPending = TRUE;
      continue;
    }
    if (wch == '\n') {
      fPenX = FLOAT(slX);
      fPenY += fLineAdvance;
      // Cleared so that the space left over from the last glyph does not indent the new line.
      fTrailing = 0.0f;
      continue;
    }
    const CFontCharacter &fc = pfi->GetCharacter(INDEX(wch));
    const FLOAT fGW = FLOAT(fc.fc_slTexCharSizeX) * fSX;
    const FLOAT fGH = FLOAT(fc.fc_slTexCharSizeY) * fSY;
    FLOAT fLeft, fAdvance;
    if (bFixedWidth) {
      // Centres the glyph in its cell, rounding the gap up: a cell of 10 and a glyph of 7 leave
      // 1.5, so the glyph starts 2 pixels in. The pen still moves by the whole cell.
      fLeft = fPenX + std::ceil((fFixCell - fGW) * 0.5f);
      fAdvance = fFixCell;
    } else {
      // The previous glyph's trailing space is added here and not when that glyph is placed. With
      // scale 1, a cell 10 wide, an offset of 1 and a glyph of 7, the pen moves 1 + 7 at once and
      // the remaining 2 before the next glyph.
      fPenX += fTrailing + FLOAT(fc.fc_slScrCellOffsetX) * fSX;
      fLeft = fPenX;
      fAdvance = fGW;
    }
    CGlyphBox gb;
    gb.gb_fLeft = fLeft;
    gb.gb_fRight = fLeft + fGW;
    gb.gb_fTop = fPenY + FLOAT(fc.fc_slScrCellOffsetY);
    gb.gb_fBottom = gb.gb_fTop + fGH;
    gb.gb_fItalic = fItalic;
    gb.gb_fBold = fBold;
    gb.gb_fUL = FLOAT(fc.fc_slTexOffsetX) * fInvTexW;
    gb.gb_fUR = (FLOAT(fc.fc_slTexOffsetX) + FLOAT(fc.fc_slTexCharSizeX)) * fInvTexW;
    gb.gb_fVT = FLOAT(fc.fc_slTexOffsetY) * fInvTexH;
    gb.gb_fVB = (FLOAT(fc.fc_slTexOffsetY) + FLOAT(fc.fc_slTexCharSizeY)) * fInvTexH;
    // Appended before the glyph itself, so that within the one batch the glyph covers its own
    // shadow.
    if (bShadow) qw.Append(gb, fShadowDX, fShadowDY, pfi->fi_colShadow);
    if (bLight) qwLight.Append(gb, 1.0f, 1.0f, colLight);
    if (bPending) {
      qw.Append(gb, 0.0f, 0.0f, colAccel);
      if (bUnderline) {
        // Puts the line on the centre of a pixel row: a glyph bottom of 30 gives 29.5. Lines are
        // drawn at once while glyphs wait in the buffer, so the glyphs end up over the underline.
        const FLOAT fY = std::trunc(gb.gb_fBottom - 1.0f) + 0.5f;
        const FLOAT fX0 = std::trunc(fLeft + fItalic) + 0.5f;
        const FLOAT fX1 = std::trunc(gb.gb_fRight + fItalic + fBold) + 0.5f;
        if (bLight) Line(fX0 + 1.0f, fY + 1.0f, fX1 + 1.0f, fY + 1.0f, colLight);
        Line(fX0, fY, fX1, fY, colAccel);
      }
      bPending = FALSE;
    } else {
      qw.Append(gb, 0.0f, 0.0f, colText);
    }
    fPenX += fAdvance + fSpacing;
    fTrailing = (FLOAT(fc.fc_ulScrCellWidth) - FLOAT(fc.fc_slScrCellOffsetX) - FLOAT(fc.fc_slTexCharSizeX)) * fSX;
  }
  qwLight.Draw(ptx);
  qw.Draw(ptx);
  gfuSetBlendType(GFU_BT_OPAQUE);
  // Only the used count is reset; the allocation stays for the next text.
  TextScratch().ssa_ctUsed = 0;
}

// Any non-zero value is stored as a plain true.
void guiSetDisabledTextLook(BOOL bOn) { DisabledTextLook() = bOn != FALSE; }

BOOL guiGetDisabledTextLook() { return DisabledTextLook(); }

// The allocated bytes, not the used ones, so the figure does not drop back to zero between texts.
INDEX guiGetTextScratchSize() { return TextScratch().ssa_ctAllocated; }
