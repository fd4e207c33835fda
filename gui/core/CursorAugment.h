#pragma once
// The cursor augment ("Augment.Cursor"): the cursor a node shows while the mouse is over it, from a stack of
// cursor identifiers or asked from the node ("Message.GetCursorType"). The shown cursor is chosen from a
// mouse regulator's cursor first, then the program-wide stack (the wait cursor), then the deepest node under
// the mouse whose augment gives one.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CCursorAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCursorAugment)
public:
  BOOL ca_bCustomCursor = FALSE; // ask the node instead of using the stack
  BOOL ca_bClientOnly = TRUE;    // applies only while the mouse is in the node's client box
  CStaticStackArray<IDENT> ca_aidCursorStack;

  CCursorAugment();
};

class ICursorAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICursorAugment)
public:
  void PushCursor(IDENT idCursor);
  // Removes the last cursor; an empty stack is reported and left as it is.
  void PopCursor();
  void SetCustomCursor(BOOL bCustom);
  // The node's answer with a custom cursor, else the last cursor of the stack; empty when there is none.
  void GetCursor(IDENT &idCursor);
};

// Registers the kind (once).
void guiRegisterCursorAugmentKind();
ICursorAugment *guiFindCursorAugment(CGuiNode *pgn);
// A new cursor augment on the node with the cursor pushed unless it is empty; null (reported) for a null
// node or one that has a cursor augment already.
ICursorAugment *guiGetCursorAugment(CGuiNode *pgn, IDENT idCursor);

// The program-wide stack; a pop of the empty stack is reported and changes nothing. Both update the cursor.
void guiPushGlobalCursor(IDENT idCursor);
void guiPopGlobalCursor();
// The cursor to show now (empty: the arrow), and showing it.
IDENT guiChooseCursor();
void guiUpdateCursor();
// The cursor that the last choice took from a node under the mouse; empty when a regulator or the program-wide
// stack decided it, or no node gave one.
IDENT guiGetNodeCursor();
