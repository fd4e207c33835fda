#pragma once
// The dock panel ("Panel.Dock"): a strip along one side of its parent, of a given thickness, that holds a
// docked node. It is a non-client child: it cuts its strip off the parent's client box, so the parent's
// ordinary children are laid out in what remains, and covers the strip it cut. Docks later in child order cut
// from what the earlier ones left; a hidden dock cuts nothing.
//
//   IDockPanel *pidp = guiCreateDockPanel(guiGetNodeInterface(pgnFrame), GNS_LEFT, 100, IDENT("Dock.Tools"));
//   pidp->SetSize(160);  // the far edge moves at once, the parent's client box at its next layout

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/dialogs/Panel.h"

class IDockPanel : public IBasePanel {
  MD_DECLARE_CLASS(IDockPanel)
public:
  // Each places the panel again. A null or foreign interface is reported once per operation; the getters
  // then answer -1 (side) and 0 (size).
  void SetSide(GNodeSide gns);
  void SetSize(SLONG slSize);
  GNodeSide GetSide();
  SLONG GetSize();
};

class CDockPanel2 : public CPanel {
  MD_DECLARE_CLASS(CDockPanel2)
public:
  GNodeSide dp_gns = GNS_LEFT;
  SLONG dp_slSize = 100;
  Box2l dp_boxPhysical = GN_INVALID_BOX; // the parent's client box it last cut from (parent coordinates)

  void OnInitialize() override {}
  void AdjustParentClientBox(Box2l &boxParentClient) override;
  Box2l CalculateBox() override;
  INDEX GetPriority() override { return 100000 / 2; }
  BOOL IsNonClient() override { return TRUE; }
  // The relative rectangle of the side and the size; another side leaves it as it is.
  void Place();
};

// Null (reported) when the kind gives no dock panel.
IDockPanel *guiCreateDockPanel(IGuiNode *pinParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier);
void guiRegisterDockPanelKind();
