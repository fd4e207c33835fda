#pragma once
// The 2D drawing primitives: points, lines, rectangle outlines, filled rectangles, a checkerboard, textured
// quads and clears. Each builds a handful of vertices and sends them through the function table with one of
// the simple shaders. Coordinates are those of the current draw port: after gfuBeginDrawPort with the pixel
// projection, (0, 0) is its top-left corner, x grows to the right and y downwards, z is 0. Positions go out
// as given, without rounding; a line through pixel centres adds 0.5 to its coordinates:
//
//   gfuBeginDrawPort(&dp, TRUE);
//   gfuFillRectangle({0, 0, 0, 64, 16, 0}, colTop, colTop, colBottom, colBottom);
//   gfuDrawRectangle({0.5f, 0.5f, 0, 63.5f, 15.5f, 0}, colFrame, GFU_LINE_SOLID);
//   gfuPopDrawPort();
//
// Blending is the caller's business (gfuSetBlendType). Main thread only.

#include "core/base/Box.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "engine/gfx/GfxFunctionTable.h"

class CTexture;

// A line pattern: bit 31 is the first pixel, bit 0 the thirty-second; a set bit draws. The pattern repeats
// every 32 pixels along the longer axis.
inline constexpr ULONG GFU_LINE_SOLID = 0xFFFFFFFFUL;

// One point of the size; nothing for a size not above 0.0001.
void gfuDrawPoint(const Vector3f &vPosition, COLOR col, FLOAT fSize);
// One line, solid or patterned.
void gfuDrawLine(const Vector3f &v0, const Vector3f &v1, COLOR col, ULONG ulPattern);
// The outline of the box in x and y (z of the top edge from z0, of the bottom edge from z1), patterned
// forwards and backwards along alternate edges.
void gfuDrawRectangle(const Box3f &box, COLOR col, ULONG ulPattern);
// The box in x and y with a colour at each corner, blended between them.
void gfuFillRectangle(const Box3f &box, COLOR colTopLeft, COLOR colTopRight, COLOR colBottomLeft,
                      COLOR colBottomRight);
// The current draw port in one colour; nothing without one.
void gfuFillDrawPort(COLOR col);

// How gfuFillRectangleF lays its two colours over the draw port: the first colour alone, or a blend from the
// first colour along one edge to the second along the opposite edge. Values outside the range are clamped
// into it.
enum GfuFillMode : INDEX {
  GFU_FILL_FLAT = 0,
  GFU_FILL_LEFT_TO_RIGHT = 1,
  GFU_FILL_RIGHT_TO_LEFT = 2,
  GFU_FILL_BOTTOM_TO_TOP = 3,
  GFU_FILL_TOP_TO_BOTTOM = 4,
  GFU_FILLMODE_MIN = 0,
  GFU_FILLMODE_MAX = 4,
};
// The current draw port filled in the mode with the two colours; nothing without a current draw port.
void gfuFillRectangleF(GfuFillMode eMode, COLOR colFirst, COLOR colSecond);
// Squares of the cell size over the current draw port from its top-left corner, the one at the corner in
// the even colour; nothing without a current draw port or for a cell size below 1.
void gfuFillCheckerboard(INDEX iCellSize, COLOR colEven, COLOR colOdd);
// The texture over the position box, with texture coordinates from the texture-coordinate box and the four
// colours (top-left, bottom-left, bottom-right, top-right) multiplying it. Nothing for a null texture; null
// colours count as opaque white.
void gfuPutTexture(CTexture *ptx, const Box3f &boxPosition, const Box3f &boxTexCoords, const COLOR *pacol);
// Clears the colour buffer of the current draw port, or of a rectangle of it (draw-port pixels).
void gfuClearDrawPort(COLOR col);
void gfuClearRectangle(PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight, COLOR col);
// Binds the built-in line texture (gfx_ulLineTexture) holding the pattern to unit 0, uploading only when the
// pattern changed.
void gfuSetLinePattern(ULONG ulPattern);
// Forgets which pattern the line texture holds, so that the next patterned line uploads its pattern. For
// the graphics start-up, whose new line texture holds none.
void gfuResetLinePattern();
