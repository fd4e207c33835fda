#pragma once
// What the drop-down and the bit-field boxes share: both show their choice as a caption with a down arrow at
// the right and open nothing of their own, so they are styled and painted alike.

#include "core/base/Ident.h"
#include "core/base/Types.h"

class CBaseControl;
class CDrawPort;

// The thin 3D border when the box is styled as its own kind (bBorder), focus on activation, a caption of the
// caption kind with room for the arrow, a background, the arrow as the icon of "DropDown.Icon", and selection.
void guiStyleChoiceBox(CBaseControl *pbc, BOOL bBorder, const char *strCaptionKind);
// The background, the caption (greyed when disabled), then the arrow: right-aligned, vertically centred, 4
// pixels in from the right edge.
void guiPaintChoiceBox(CBaseControl *pbc, CDrawPort *pdp);
