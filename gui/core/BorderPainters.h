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
#include "gui/core/GuiBorders.h"

class CDrawPort;

// A horizontal or vertical line of the painters, given by pixel centres as above, that lights the pixels
// from the one of its first end to the one before its far end, also where the far end lies past the draw
// port's edge (those pixels are cut off). Drawn in the current draw port, solid.
void guiDrawBorderLine(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col);

// The painters, each named after the border it paints. The scratch box is not read; each returns 0. A null
// draw port paints nothing.
INDEX guiPaintThinBorder(CDrawPort *pdp, SLONG *pslScratchBox);        // "ThinBorder"
INDEX guiPaintThinBrightBorder(CDrawPort *pdp, SLONG *pslScratchBox);  // "ThinBrightBorder"
INDEX guiPaintPanelBorder(CDrawPort *pdp, SLONG *pslScratchBox);       // "PanelBorder"
INDEX guiPaintStatusBarBorder(CDrawPort *pdp, SLONG *pslScratchBox);   // "StatusBarBorder"
INDEX guiPaintTabBarBorder(CDrawPort *pdp, SLONG *pslScratchBox);      // "TabBarBorder"
INDEX guiPaintTabItemActiveBorder(CDrawPort *pdp, SLONG *pslScratchBox);   // "TabItemActiveBorder"
INDEX guiPaintTabItemInactiveBorder(CDrawPort *pdp, SLONG *pslScratchBox); // "TabItemInactiveBorder"
// Top and left 0xFF808080, bottom and right white: a sunken one-pixel frame.
INDEX guiPaintThin3DBorder(CDrawPort *pdp, SLONG *pslScratchBox);   // "Thin3DBorder"
INDEX guiPaint3DInBorder(CDrawPort *pdp, SLONG *pslScratchBox);     // "3DInBorder" and "3DInLightBorder"
INDEX guiPaint3DOutBorder(CDrawPort *pdp, SLONG *pslScratchBox);    // "3DOutBorder"
INDEX guiPaintScroll3DOutBorder(CDrawPort *pdp, SLONG *pslScratchBox); // "Scroll3DOutBorder"
INDEX guiPaintEdgeBorder(CDrawPort *pdp, SLONG *pslScratchBox);        // "Edge2Border"
INDEX guiPaintMenuBorder(CDrawPort *pdp, SLONG *pslScratchBox);        // "MenuBorder"
INDEX guiPaintFlatUpperBorder(CDrawPort *pdp, SLONG *pslScratchBox);   // "Border.Flat_Upper"
INDEX guiPaintFlatLowerBorder(CDrawPort *pdp, SLONG *pslScratchBox);   // "Border.Flat_Lower"
INDEX guiPaintTestBorder(CDrawPort *pdp, SLONG *pslScratchBox);        // "TestBorder"
INDEX guiPaintFocusIndicator(CDrawPort *pdp, SLONG *pslScratchBox);    // "Border.FocusIndicator"
INDEX guiPaintHoverIndicator(CDrawPort *pdp, SLONG *pslScratchBox);    // "Border.HoverIndicator"
INDEX guiPaintLightBorderOut(CDrawPort *pdp, SLONG *pslScratchBox);    // "LightBorderOut2"
INDEX guiPaintLightBorderIn(CDrawPort *pdp, SLONG *pslScratchBox);     // "LightBorderIn2"

// Registers the painters in the order of the style's table, "NoBorder" first.
void guiRegisterDefaultBorderPainters();
