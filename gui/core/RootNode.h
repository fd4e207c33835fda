#pragma once
// The two node kinds of the toolkit core. The plain node ("AuxNode.PlainNode") is a bare node with no
// behaviour of its own, for code that needs a node only for its place in the tree. The root node
// ("AuxNode.RootNode", identifier "Ident.RootNode") is the top of the tree: it covers the desktop, carries the
// router of "CommandHandler.RootNode" under the global router, follows display-mode changes, and asks the
// program to quit as soon as its termination begins.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CPlainNode : public CGuiNode {
  MD_DECLARE_CLASS(CPlainNode)
};
class IPlainNode : public IGuiNode {
  MD_DECLARE_CLASS(IPlainNode)
};

class CCommandRouter;

class CRootNode : public CGuiNode {
  MD_DECLARE_CLASS(CRootNode)
public:
  // The router of "CommandHandler.RootNode", owned. The router augment of the augment layer takes this place
  // once that layer exists; until then the root keeps its router itself.
  CCommandRouter *rn_pcrRouter = nullptr;

  ~CRootNode() override;
  // "Message.DisplayModeChanged" sets the box to the desktop's and answers 1.
  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;
};
class IRootNode : public IGuiNode {
  MD_DECLARE_CLASS(IRootNode)
};

// A plain node with its parent (null: detached), identifier and rectangle; null on failure.
IPlainNode *guiCreatePlainNode(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
IRootNode *guiCreateRootNode();
// The box of all monitors.
Box2l guiGetDesktopBox();

// The accelerator augment belongs to the augment layer, which installs this hook; the root's set-up calls it.
using FAttachRootAugments = void (*)(CGuiNode *pgnRoot);
FAttachRootAugments guiSetRootAugmentHook(FAttachRootAugments pfAttach);
// Registers the two kinds (their services do this at start).
void guiRegisterPlainNodeKind();
void guiRegisterRootNodeKind();
