// The tree grid's set-up: its preferences and their page, the kinds "Control.TreeGrid" and
// "Control.TreeGrid_NC" with their skin types, and the decoration each control gets (border, column bar,
// scroll bars, activation, tab stop and the command router of its keys).

#include "gui/advanced/TreeGridControl.h"
#include "gui/advanced/TreeGridInternal.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/KeyboardFocusAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTreeGridControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
  MD_MEMBER(tgcp_bAutoExpandMembers, "1").Type("BOOL").Label("Auto expand members")
MD_END_CLASS();

namespace {

CTreeGridControlPreferences *&CurrentPreferences() {
  static CTreeGridControlPreferences *s_ptgcp = nullptr;
  return s_ptgcp;
}

CBasePreferences *CreatePreferences() { return memNew<CTreeGridControlPreferences>(); }
void ApplyPreferences(CBasePreferences *pbp) {
  if (CurrentPreferences() != nullptr) memDeleteObject(CurrentPreferences());
  CurrentPreferences() = static_cast<CTreeGridControlPreferences *>(pbp);
}

INDEX InitializeTreeGridType(IDENT) {
  guiRegisterPreferencePage(IDENT("Gui/Controls/TreeGridControl"), "EngineGUI", &CreatePreferences,
                            &ApplyPreferences, nullptr);
  tgcEnsureCommandHandler();
  return 1;
}

CGuiObject *CreateTreeGrid() { return memNew<CTreeGridControl>(); }
IGuiObject *CreateTreeGridInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

const char *const TREE_GRID_TYPES[] = {"Control.TreeGrid", "Control.TreeGrid_NC"};

} // namespace

CTreeGridControlPreferences *tgcGetPreferences() {
  // Before the page is registered (a tree grid made outside a running GUI) the defaults hold.
  static CTreeGridControlPreferences s_tgcpDefaults;
  return CurrentPreferences() != nullptr ? CurrentPreferences() : &s_tgcpDefaults;
}

// ---- Set-up ----

void CTreeGridControl::ApplyStyle(IDENT idStyle) {
  IGuiNode *pin = guiGetNodeInterface(this);
  IBorderDecorator::Attach(pin, IDENT("Thin3DBorder"), FALSE, IDENT());
  const SLONG slHeader = idStyle == IDENT("Control.TreeGrid_NC") ? 0 : 16;
  IColumnBar *picb = IColumnBar::Attach(pin, GNS_TOP, slHeader, IDENT("Ident.TGC_ColumnBar"));
  if (picb != nullptr) {
    guiSubscribeEvent(IGuiObject::GetObject(picb), IDENT("Event.ColumnsModified"), this,
                      [](void *pContext, CGuiObject *) -> INDEX {
                        guiInvalidateNodeLayout(static_cast<CTreeGridControl *>(pContext));
                        return 0;
                      },
                      "Desc.TreeGridControl");
  }
  if (guiFindObjectKind(IDENT("Decorator.Scroll")) != nullptr) {
    IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
  }
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(TGC_COMMAND_HANDLER), TRUE);
  // Keys reach the command routers of the node that holds the keyboard focus.
  if (guiFindKeyboardFocusAugment(this) == nullptr) guiAttachKeyboardFocusAugment(this);
  CreateColumns();
}

void guiRegisterTreeGridControl() {
  tgcInstallFlatHooks();
  for (const char *strType : TREE_GRID_TYPES) {
    const IDENT idType(strType);
    if (guiFindObjectKind(idType) == nullptr) {
      guiRegisterObjectKind(idType, IDENT("Control.Base"), &CreateTreeGrid, &CreateTreeGridInterface,
                            &InitializeNothing, nullptr, &ClassInitNothing);
    }
    // The skin's types are emptied when the GUI stops; each start registers them (and so runs the type
    // initialiser) again.
    if (guiFindControlType(idType) == nullptr) {
      guiRegisterControlType(idType, IDENT("Control.Base"), &CreateTreeGrid, &InitializeTreeGridType, nullptr);
    }
  }
}

SVC_DECLARE_SERVICE(TreeGridControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTreeGridControl, nullptr);
