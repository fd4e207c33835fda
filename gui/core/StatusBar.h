#pragma once
// The status bar ("AuxNode.StatusBar"): a node kind of its own that lays itself out, paints, takes input and
// goes exactly as a plain node does; its kind lets the panels that show one find it by class. It is created by
// kind only:
//
//   IStatusBar *pisb = static_cast<IStatusBar *>(guiCreateAuxiliaryNode(IDENT("AuxNode.StatusBar"),
//       IStatusBar::mdGetStaticType(), pgnPanel, IDENT("Status"), nullptr, nullptr));

#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CStatusBar : public CGuiNode {
  MD_DECLARE_CLASS(CStatusBar)
};

class IStatusBar : public IGuiNode {
  MD_DECLARE_CLASS(IStatusBar)
};

// Registers the kind "AuxNode.StatusBar" (the "StatusBar" service does this at start).
void guiRegisterStatusBarKind();
