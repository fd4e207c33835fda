#pragma once
// The background augment ("Augment.Background") keeps a node's background: either a registered colour that
// fills the node or a registered image laid over it, never both. It paints only when its node's own paint
// code asks it to, under the node's content:
//
//   IBackgroundAugment *piba = guiAttachBackgroundAugment(pgnLabel);
//   IBackgroundAugment::SetColor(piba, IDENT("Color.Background"));
//   ...  // in the node's OnPaint:
//   IBackgroundAugment::PaintBackground(piba, pdp);
//
// A null or foreign interface is reported once per call site and the operation does nothing.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CDrawPort;

class CBackgroundAugment : public CGNAugment {
  MD_DECLARE_CLASS(CBackgroundAugment)
public:
  IDENT ba_idImage; // drawn over the whole node; empty for none
  IDENT ba_idColor; // fills the node; empty for none

  CBackgroundAugment();
};

class IBackgroundAugment : public IGNAugment {
  MD_DECLARE_CLASS(IBackgroundAugment)
public:
  // Each drops the other setting; a repaint is queued unless nothing changed. The empty identifier clears
  // the background.
  static void SetColor(IBackgroundAugment *piba, IDENT idColor);
  static void SetImage(IBackgroundAugment *piba, IDENT idImage);
  // The image over the whole draw port when one is set, else the colour, else nothing.
  static void PaintBackground(IBackgroundAugment *piba, CDrawPort *pdp);
};

IBackgroundAugment *guiFindBackgroundAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has a background already.
IBackgroundAugment *guiAttachBackgroundAugment(CGuiNode *pgn);
void guiRegisterBackgroundAugmentKind();
