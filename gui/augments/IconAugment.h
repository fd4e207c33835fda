#pragma once
// The icon augment ("Augment.Icon") maps a node's picture roles to registered icons and draws the icon of a
// role at an aligned place inside a draw port. A control asks for "ImageIdent.Radio_On" or "DropDown.Icon"
// instead of naming the picture itself, so the picture of a role is the node's own setting:
//
//   IIconAugment *piia = guiAttachIconAugment(pgnRadioButton);
//   IIconAugment::SetIcon(piia, IDENT("ImageIdent.Radio_On"), IDENT("Image.Radio_On"));
//   ...  // in the control's paint: left, 3 pixels in, vertically centred
//   IIconAugment::PaintIcon(piia, pdp, {GNAH_LEFT, GNAV_CENTER}, {3, 0}, IDENT("ImageIdent.Radio_On"));
//
// Pairs are only ever added: the icon first set for a role stays in force. A null or foreign interface is
// reported once per call site and the operation does nothing (a size of (0, 0)).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/core/NodeAlign.h"
#include "gui/core/NodeAugment.h"

class CDrawPort;

struct CIconHolder {
  MD_DECLARE_STRUCT(CIconHolder)
public:
  IDENT ih_idIcon;        // a registered icon
  IDENT ih_idIdentififer; // the role under which the control asks for it
};

class CIconAugment : public CGNAugment {
  MD_DECLARE_CLASS(CIconAugment)
public:
  CStaticStackArray<CIconHolder> ia_aihIcons; // in the order they were set

  CIconAugment();
  // The first pair of the role, or null.
  const CIconHolder *FindIcon(IDENT idIdentifier) const;
};

class IIconAugment : public IGNAugment {
  MD_DECLARE_CLASS(IIconAugment)
public:
  // Appends the pair; an empty role is reported and stores nothing.
  static void SetIcon(IIconAugment *piia, IDENT idIdentifier, IDENT idIcon);
  // The size of the role's icon record; a role without a pair is reported and gives (0, 0).
  static Vector2l GetIconSize(IIconAugment *piia, IDENT idIdentifier);
  // Draws the role's icon placed by the alignment: the offset is added for left, top and centre and is the
  // distance from the edge for right and bottom; an unknown alignment value puts it at 0 on that axis.
  static void PaintIcon(IIconAugment *piia, CDrawPort *pdp, const CGNodeAlign &gna, const Vector2l &vOffset,
                        IDENT idIdentifier);
};

IIconAugment *guiFindIconAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IIconAugment *guiAttachIconAugment(CGuiNode *pgn);
// Registers the kind (once).
void guiRegisterIconAugmentKind();
