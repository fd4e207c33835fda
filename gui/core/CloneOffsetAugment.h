#pragma once
// The clone-offset augment ("Augment.CloneOffset") makes its node follow its parent's scroll offset on the
// horizontal axis, the vertical axis, or both: a header strip scrolls across with the content it heads.
//
//   ICloneOffsetAugment *pica = guiAttachCloneOffsetAugment(pgnHeader, TRUE, FALSE);  // follows x only
//
// It listens to the parent the node has when the augment is attached, and keeps listening to that one when
// the node moves elsewhere. Attached to a node without a parent it reports once and has no effect. The
// settings take effect at the parent's next offset change.

#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/NodeAugment.h"

class CCloneOffsetAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCloneOffsetAugment)
public:
  BOOL coa_bCloneX = FALSE; // follow the parent's horizontal offset
  BOOL coa_bCloneY = FALSE; // follow its vertical offset
  // The parent that was listened to, so that exactly that one is left again; by handle, for a parent that
  // went first.
  Handle<CGuiNode> coa_hgnFollowed;

  CCloneOffsetAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
};

class ICloneOffsetAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICloneOffsetAugment)
public:
  // A null or foreign interface is reported once per call site and changes nothing.
  static void SetCloneX(ICloneOffsetAugment *pica, BOOL bClone);
  static void SetCloneY(ICloneOffsetAugment *pica, BOOL bClone);
  // guiFindCloneOffsetAugment and guiAttachCloneOffsetAugment under the names other layers call.
  static ICloneOffsetAugment *Find(CGuiNode *pgn);
  static ICloneOffsetAugment *Attach(CGuiNode *pgn, BOOL bCloneX, BOOL bCloneY);
};

ICloneOffsetAugment *guiFindCloneOffsetAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
ICloneOffsetAugment *guiAttachCloneOffsetAugment(CGuiNode *pgn, BOOL bCloneX, BOOL bCloneY);
void guiRegisterCloneOffsetAugmentKind();
