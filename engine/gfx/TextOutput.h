#pragma once
// Text output and measurement in bitmap fonts. Text is UTF-8; a line feed starts a new line at the
// position's x, any other character (a tab included) is looked up in the font and drawn, and a character the
// font lacks draws the font's first glyph. Text is drawn in the current font instance, in batches of up to
// 160 glyph quads from one preallocated buffer, and is clipped only by the current draw port:
//
//   gfuSetFont(&fiLabel);
//   const Vector2f vSize = gfuGetTextExtent(strLabel, nullptr);
//   gfuPutText(strLabel, Vector3f{(fWidth - vSize.x) / 2, 2, 0}, fiLabel.fi_colDefault);
//
// The extent is measured with the fonts' cell widths (fixed width or not); callers lay out with it. A font
// with no glyph records is measured and drawn in the built-in default font. Main thread only.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"

struct CFontInstance;

// Text alignment of the GUI's text layout; the functions here take none.
enum ETextAlignHorizontal : INDEX {
  GFU_TEXTALIGN_LEFT = 0,
  GFU_TEXTALIGN_RIGHT = 1,
  GFU_TEXTALIGN_CENTER = 2,
};
MD_DECLARE_ENUM(ETextAlignHorizontal);

enum ETextAlignVertical : INDEX {
  GFU_TEXTALIGN_TOP = 0,
  GFU_TEXTALIGN_BOTTOM = 1,
  GFU_TEXTALIGN_MIDDLE = 2,
};
MD_DECLARE_ENUM(ETextAlignVertical);

// Quads of one text batch.
inline constexpr INDEX GFU_TEXT_BATCH_QUADS = 160;

// The current font instance (null for none); not owned. A font instance being destroyed stops being current.
void gfuSetFont(CFontInstance *pfi);
CFontInstance *gfuGetFont();

// Draws the text in the current font instance, the top-left corner of its first line at the position.
// Nothing without a current draw port, for empty text, without a current font instance, or when the instance
// has no font or the font no texture.
void gfuPutText(const char *strText, const Vector3f &vPosition, COLOR col);

// The width and height of the text in the font instance (null: the current one); (0, 0) for null text or
// without an instance.
Vector2f gfuGetTextExtent(const char *strText, const CFontInstance *pfi);
FLOAT gfuGetTextWidth(const char *strText, const CFontInstance *pfi);
FLOAT gfuGetTextHeight(const char *strText, const CFontInstance *pfi);

// Frees the default font that stands in for fonts without glyph records; the next need builds it again.
// The "Font" service's stop calls it.
void gfuReleaseStandInFont();
