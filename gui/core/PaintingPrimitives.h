#pragma once
// The drawing functions that every node paints itself with. Each takes the draw port of the node being
// painted, looks its colours, fonts and icons up by name in the skin, and draws through the graphics front
// end in the draw port's pixels (origin at its top-left corner, y down). Each one begins the draw port,
// applies the top of the clip stack (all but guiDrawRectangle and the border painters), draws, and pops the
// draw port again, so that the caller's current draw port is as it was:
//
//   guiPushClipRect(Box2l{2, 2, 30, 12});
//   guiFillRect(pdp, IDENT("Color.Background"), nullptr);     // only the clip box is filled
//   guiDrawFormattedText(pdp, 4, 3, IDENT("Font.Default_Normal"), "&File", IDENT("Color.Text_Normal"),
//                        IDENT("Color.AccentChar_Normal"), TRUE, TRUE, FALSE);
//   guiPopClipRect();
//
// The clip stack holds boxes in the pixels of the draw port that the next primitives draw into; a new box is
// not intersected with the one below it. Callers keep pushes and pops paired. Main thread only; nothing here
// is reentrant.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"

class CDrawPort;
struct CRegisteredIcon;

// Appends the box to the clip stack and applies it to the current draw port at once.
void guiPushClipRect(const Box2l &box);
// Removes the top box, switches clipping off and applies the new top when one remains. An empty stack is a
// caller's error: it is reported and nothing changes.
void guiPopClipRect();
// Boxes on the clip stack.
INDEX guiGetClipRectCount();

// Replaces the pixels of the box (all of the draw port for null) by the registered colour.
void guiFillRect(CDrawPort *pdp, IDENT idColor, const Box2l *pbox);
// The whole draw port as one quad from the left colour on its left edge to the right colour on its right
// edge. With bNothing set it draws nothing (no caller asks for that).
void guiFillGradient(CDrawPort *pdp, IDENT idLeft, IDENT idRight, BOOL bNothing);
// A one-pixel line from the centre of pixel (x0, y0) to the centre of pixel (x1, y1), the far end's pixel
// not included.
void guiDrawLine(CDrawPort *pdp, SLONG slX0, SLONG slY0, SLONG slX1, SLONG slY1, IDENT idColor);
// A one-pixel frame round the whole draw port (the four lines of "ThinBorder"), not clipped.
void guiDrawRectangle(CDrawPort *pdp, IDENT idColor);

// The icon at its own size with its top-left corner at (x, y), blended. An icon whose record has no texture
// (the registry's default record) draws nothing.
void guiDrawIcon(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idIcon);
// The icon's whole texture over the draw port at one texel a pixel from the texture's top-left corner (the
// icon's box is not used); beyond its size the texture's wrap mode applies. For backgrounds.
void guiDrawIcon(CDrawPort *pdp, IDENT idIcon);
// The texels of the source box stretched over the destination box, tinted by the colour, blended.
void guiStretchIcon(CDrawPort *pdp, const CRegisteredIcon *pri, const Box2l &boxDest, const Box2l &boxSource,
                    COLOR col);

// UTF-8 text in one colour ("Color.Text_Disabled" when not enabled), the top-left corner of its first line's
// cells at (x, y). An unregistered font is reported and draws nothing.
void guiDrawText(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idFont, const char *strText, IDENT idColor,
                 BOOL bEnabled);
// UTF-8 text with line feeds and accelerator marks: a single "&" marks the next character and is not drawn,
// "&&" draws one "&" as the marked character. With bAccelerators the marked character takes the
// accelerator colour and/or an underline as the font preferences say; disabled text is drawn wholly in
// "Color.Text_Disabled" (over its light copy when the disabled-text look is on). All glyphs go out in one
// draw call (the light copy in one before it); underlines go first, so glyphs lie over them.
// bProjection replaces the projection by one over the draw port first (no caller needs it).
void guiDrawFormattedText(CDrawPort *pdp, SLONG slX, SLONG slY, IDENT idFont, const char *strText, IDENT idColor,
                          IDENT idAccelColor, BOOL bAccelerators, BOOL bEnabled, BOOL bProjection);
// The look of disabled text in both text drawers. Off (at start), it is drawn in "Color.Text_Disabled" alone;
// on, every glyph and underline of it is drawn first in the light "Color.Text_Inverted" one pixel right and
// down, and in the disabled colour over that, so that the text looks pressed into the surface.
void guiSetDisabledTextLook(BOOL bOn);
BOOL guiGetDisabledTextLook();

// Bytes the formatted-text drawer keeps for its vertices between calls (it never gives them back).
INDEX guiGetTextScratchSize();
