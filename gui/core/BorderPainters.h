#pragma once
// The painters of the named borders of the built-in style: each paints a fixed pattern of one-pixel lines
// over the whole draw port and takes fixed widths on each side (GuiBorders.h keeps them by name).
//
// Every line runs between pixel centres and leaves out the pixel of its far end, and later lines overdraw
// earlier ones, so the order of the lines decides the corner pixels. W and H are the draw port's size:
//
//   frame A (one pixel; top, left, bottom, right): (0.5, 0.5)-(W-0.5, 0.5), (0.5, 0.5)-(0.5, H+0.5),
//     (1.5, H-0.5)-(W-0.5, H-0.5), (W-0.5, 0.5)-(W-0.5, H+0.5);
//   bevel B (two pixels; outer top-left, inner top-left, outer bottom-right, inner bottom-right colours):
//     outer top, inner top, outer left, inner left, outer bottom, inner bottom, outer right, inner right;
//   bevel C ("PanelBorder", three rings): top, left, bottom, right, each ring 0 to 2;
//   band D (three pixels, one colour a side): top, left, bottom, right, each ring 0 to 2.
//
// The painters do not apply the GUI clip stack; lines past the draw port's edge are cut off by it.

#include "core/base/Types.h"

// A horizontal or vertical line of the painters, given by pixel centres as above, that lights the pixels
// from the one of its first end to the one before its far end, also where the far end lies past the draw
// port's edge (those pixels are cut off). Drawn in the current draw port, solid.
void guiDrawBorderLine(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col);

// Registers the painters in the order of the style's table, "NoBorder" first.
void guiRegisterDefaultBorderPainters();
