#pragma once
// The info-tip panel ("Panel.InfoTip"): the popup in which the GUI's info-tip service shows a tip, an OS
// window of its own with the tip background inside a thin frame. It lies above ordinary nodes and above menus,
// and takes no part in activation or commands, so a tip never takes the focus from what it describes.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/NodeRect.h"
#include "gui/dialogs/Panel.h"

class IInfoTipPanel : public IBasePanel {
  MD_DECLARE_CLASS(IInfoTipPanel)
};

class CInfoTipPanel2 : public CPanel {
  MD_DECLARE_CLASS(CInfoTipPanel2)
public:
  INDEX GetPriority() override { return 100000 + 100000; }
};

// Null (reported) when the kind gives no info-tip panel.
IInfoTipPanel *guiCreateInfoTipPanel(IGuiNode *pinParent, const CGNodeRect &rc, IDENT idIdentifier);
void guiRegisterInfoTipPanelKind();
