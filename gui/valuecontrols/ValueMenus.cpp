#include "gui/valuecontrols/ValueMenus.h"

#include "core/resources/Handle.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventControllers.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

namespace {

struct CMenuOwner {
  Handle<CGuiNode> mo_hgnControl;
  Handle<IMenuPanel> mo_hmpiMenu;
};

CMenuOwner &Owner() {
  static CMenuOwner s_mo;
  return s_mo;
}

// The fill functions by number: the data word of a filler names one of them.
FFillControlMenu &FillFunction(ULONG ul) {
  static FFillControlMenu s_apf[8] = {};
  return s_apf[ul & 7];
}

ULONG NumberOf(FFillControlMenu pfFill) {
  for (ULONG ul = 0; ul < 8; ul++) {
    if (FillFunction(ul) == pfFill) return ul;
    if (FillFunction(ul) == nullptr) {
      FillFunction(ul) = pfFill;
      return ul;
    }
  }
  return 0;
}

void FillForControl(ULONG ulData, IMenuPanel *pimp) {
  CBaseControl *pbc = vcGetMenuControl();
  FFillControlMenu pf = FillFunction(ulData);
  if (pbc != nullptr && pf != nullptr) pf(pbc, pimp);
}

IMenuPanel *Spawn(CBaseControl *pbc, FFillControlMenu pfFill, const Box2l &boxAnchor, GNodeSide gns) {
  Owner().mo_hgnControl = Handle<CGuiNode>(pbc);
  CCustomMenuFiller cmf(NumberOf(pfFill), &FillForControl);
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, pbc, boxAnchor, gns, FALSE);
  Owner().mo_hmpiMenu = Handle<IMenuPanel>(pimp);
  return pimp;
}

} // namespace

IMenuPanel *vcSpawnContextMenu(CBaseControl *pbc, FFillControlMenu pfFill) {
  const Vector2l v = guiGetMousePosition();
  return Spawn(pbc, pfFill, Box2l{v.x, v.y, v.x, v.y}, GNS_RIGHT);
}

IMenuPanel *vcSpawnControlMenu(CBaseControl *pbc, FFillControlMenu pfFill) {
  return Spawn(pbc, pfFill, guiGetNodeScreenBox(pbc), GNS_BOTTOM);
}

void vcAddControlSubMenu(IMenuPanel *pimp, const char *strCaption, FFillControlMenu pfFill) {
  const CCustomMenuFiller cmf(NumberOf(pfFill), &FillForControl);
  pimp->AddSubMenu(strCaption, &cmf);
}

CBaseControl *vcGetMenuControl() {
  CGuiNode *pgn = Owner().mo_hgnControl.Get();
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

IMenuPanel *vcGetOpenControlMenu(CBaseControl *pbc) {
  if (pbc == nullptr || vcGetMenuControl() != pbc) return nullptr;
  IMenuPanel *pimp = Owner().mo_hmpiMenu.Get();
  return pimp != nullptr && pimp == guiGetTopMenu() ? pimp : nullptr;
}

void vcCloseControlMenu(CBaseControl *pbc) {
  IMenuPanel *pimp = vcGetOpenControlMenu(pbc);
  if (pimp == nullptr) return;
  CMenuPanel2 *pmp = guiGetMenuPanel(pimp->GetNode());
  if (pmp != nullptr) pmp->GoalAchieved();
}
