#pragma once
// Two augments about closing a node:
//
// - The no-close augment ("Augment.NoClose") turns closing into hiding: while it is in force, a close of its
//   node hides the node instead of destroying it, and the node's children are not asked to close.
// - The close augment ("Augment.Close") gives its node a close action, also as the stock action
//   "StockAction.CloseNodeRequest" ("&Close") that the node's title bar shows: "Message.CloseRequest" on the node
//   asks the node's subtree whether it may close ("Message.AllowClose", where any handler may refuse), closes
//   it and, when it did close, has the most recently activated node that still qualifies activated again on
//   the next GUI step. The message is always taken, closed or not.
//
//   guiAttachCloseAugment(pgnBox);
//   guiSendMessage(pgnBox, IDENT("Message.CloseRequest"));

#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CNoCloseAugment : public CGNAugment {
  MD_DECLARE_CLASS(CNoCloseAugment)
public:
  BOOL nca_bActive = TRUE; // the augment is in force

  CNoCloseAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
};
class INoCloseAugment : public IGNAugment {
  MD_DECLARE_CLASS(INoCloseAugment)
};

class CCloseAugment : public CGNAugment {
  MD_DECLARE_CLASS(CCloseAugment)
public:
  CCloseAugment();
  void OnAttachNode(CGuiNode *pgn) override;
};
class ICloseAugment : public IGNAugment {
  MD_DECLARE_CLASS(ICloseAugment)
};

// Find creates nothing; attach refuses (reported, null) a null node and one that has the kind already.
INoCloseAugment *guiFindNoCloseAugment(CGuiNode *pgn);
INoCloseAugment *guiAttachNoCloseAugment(CGuiNode *pgn);
ICloseAugment *guiFindCloseAugment(CGuiNode *pgn);
ICloseAugment *guiAttachCloseAugment(CGuiNode *pgn);
void guiRegisterNoCloseAugmentKind();
void guiRegisterCloseAugmentKind();
