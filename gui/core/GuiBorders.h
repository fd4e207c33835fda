#pragma once
// Borders named by an IDENT. A border style is a painter with the widths it takes on each side; a line border
// (CGuiBorder) is data: per side a list of colours, one line of one pixel each, from the outside in. The
// border decorator asks for the line border of a name first and falls back to the style. Side numbers 0 to 3
// are left, top, right, bottom.
//
// Border styles are filled at each GUI start and emptied at its stop; line borders live for the whole run.
// Main thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CDrawPort;

// Paints the frame of a draw port; the scratch box is the painter's own output area (not read).
using FBorderPainter = INDEX (*)(CDrawPort *pdp, SLONG *pslScratchBox);

struct CBorderStyle {
  SLONG bs_aslWidths[4] = {0, 0, 0, 0}; // left, top, right, bottom
  FBorderPainter bs_pfPainter = nullptr;
  IDENT bs_idName;
};

// Appends {widths, painter, name}; no search for an existing name.
void guiRegisterBorderStyle(IDENT idName, const SLONG aslWidths[4], FBorderPainter pfPainter);
// The widths of the latest record of the name, four zeros for an unregistered one.
void guiGetBorderStyleWidths(IDENT idName, SLONG aslOut[4]);
// The latest record of the name, or the default record (zero widths, no painter, empty name). The record
// stays where it is until the styles are cleared.
const CBorderStyle *guiGetBorderStyle(IDENT idName);
void guiClearBorderStyles();

class CGuiBorder {
  MD_DECLARE_STRUCT(CGuiBorder)
public:
  CGuiBorder();
  CStaticStackArray<COLOR> gb_acolX0; // left; index 0 is the outermost line
  CStaticStackArray<COLOR> gb_acolY0; // top
  CStaticStackArray<COLOR> gb_acolX1; // right
  CStaticStackArray<COLOR> gb_acolY1; // bottom

  // Appends a line to a side (0-3); another side does nothing.
  static void AddLine(CGuiBorder *pgb, INDEX iSide, COLOR col);
  // One line on each side, in the order left, top, right, bottom.
  static void AddLines(CGuiBorder *pgb, COLOR colLeft, COLOR colTop, COLOR colRight, COLOR colBottom);
};

// A new empty border recorded under the name; null (reported) when the name is taken, which stays as it was.
CGuiBorder *guiRegisterBorder(IDENT idName);
CGuiBorder *guiGetBorder(IDENT idName);
// The line counts of the left, top, right and bottom lists (zeros, reported, for a null border).
void guiGetBorderWidths(SLONG aslOut[4], const CGuiBorder *pgb);
// Draws the lines into the draw port at pixel centres: line k of a side lies k pixels inside the edge and is
// shortened by k at both ends, which mitres the corners. A transparent colour takes its place but draws
// nothing.
void guiDrawBorder(CDrawPort *pdp, const CGuiBorder *pgb);
