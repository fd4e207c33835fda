#pragma once
// The command bar ("AuxNode.CommandBar"): a node whose content is a rotated tab control filling it, under
// the identifier "CommandBarIdent.TabControl". It is created by kind; its tab control exists once the node is
// initialised:
//
//   ITabControl *pitc = guiGetTabControl(guiFindChild(pgnBar, IDENT("CommandBarIdent.TabControl"), 0));

#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CCommandBar : public CGuiNode {
  MD_DECLARE_CLASS(CCommandBar)
public:
  void OnInitialize() override;
};

class ICommandBar : public IGuiNode {
  MD_DECLARE_CLASS(ICommandBar)
};

// Registers the kind "AuxNode.CommandBar" (the "CommandBar" service does this at start).
void guiRegisterCommandBarNodeKind();
