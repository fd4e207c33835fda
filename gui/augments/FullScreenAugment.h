#pragma once
// The full-screen augment ("Augment.FullScreen") makes its node give way while the GUI shows something in
// full screen: "Message.EnterFullScreen" on the node hides it, "Message.LeaveFullScreen" shows it again, but
// only when this augment was what hid it. Dialogs made with the flag 0x1000 carry one (message boxes among
// them); whoever goes full screen sends the messages.

#include "core/base/Types.h"
#include "gui/core/NodeAugment.h"

class CFullScreenAugment : public CGNAugment {
  MD_DECLARE_CLASS(CFullScreenAugment)
public:
  BOOL fsa_bHidden = FALSE; // the node is hidden because this augment hid it

  CFullScreenAugment();
  void OnAttachNode(CGuiNode *pgn) override;
  void OnDetachNode(CGuiNode *pgn) override;
  void OnEnterFullScreen();
  void OnLeaveFullScreen();
};

class IFullScreenAugment : public IGNAugment {
  MD_DECLARE_CLASS(IFullScreenAugment)
};

IFullScreenAugment *guiFindFullScreenAugment(CGuiNode *pgn);
// Null (reported) for a null node or one that has the kind already.
IFullScreenAugment *guiAttachFullScreenAugment(CGuiNode *pgn);
void guiRegisterFullScreenAugmentKind();
