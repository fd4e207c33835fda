#pragma once
// What the menu entries share: the colours of the normal and the highlighted look, the hover selection, and
// icon sizes. Private to the menu entries.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

class CGuiNode;

struct CMenuEntryLook {
  IDENT mel_idFont;
  IDENT mel_idText;
  IDENT mel_idAccent;
  IDENT mel_idBack;
  IDENT mel_idFrame; // empty: no frame
};

CMenuEntryLook menuGetEntryLook(BOOL bHighlighted);
// Highlighted: selected in any group (the spawner whose sub-menu is open stays highlighted).
BOOL menuIsHighlighted(CGuiNode *pgn);
// A selection augment that selects the entry while it is hovered.
void menuAttachAutoSelection(CGuiNode *pgn);
Vector2l menuGetIconSize(IDENT idIcon);
