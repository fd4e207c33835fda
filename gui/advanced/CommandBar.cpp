/*
 * Makes the command bar a kind of GUI object that can be created by its identifier. The service
 * entry runs the registration, which hands the kind registry one factory for the node and one for
 * its interface. A bar made that way has no content until OnInitialize puts the tab control into
 * it.
 */
#include "gui/advanced/CommandBar.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/advanced/TabControl.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CCommandBar, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ICommandBar, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &CommandBarKind() {
  static const IDENT s_id("AuxNode.CommandBar");
  return s_id;
}

CGuiObject *CreateCommandBar() { return memNew<CCommandBar>(); }
IGuiObject *CreateCommandBarInterface() { return memNew<ICommandBar>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

SVC_DECLARE_SERVICE(CommandBar, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCommandBarNodeKind, nullptr);

void CCommandBar::OnInitialize() {
  CGuiNode::OnInitialize();
  // The new tab control is a child of this node; when none can be made, the failure is reported
  // and the bar stays empty.
  if (ITabControl::CreateTab(this, gnrFull(), IDENT("CommandBarIdent.TabControl"), TRUE) == nullptr) {
    DBG_CODEGUARD_ONCE();
  }
}

void guiRegisterCommandBarNodeKind() {
  // A repeated call finds the kind and leaves the first registration as it is.
  if (guiFindObjectKind(CommandBarKind()) != nullptr) return;
  guiRegisterObjectKind(CommandBarKind(), IDENT(), &CreateCommandBar, &CreateCommandBarInterface, &InitializeNothing,
                        nullptr, &ClassInitNothing);
}
