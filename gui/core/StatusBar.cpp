/*
 * Registers the status bar's node kind with factories for its object and its interface and with
 * initialisers that do nothing, so a new one starts as the plain node it derives from.
 */
#include "gui/core/StatusBar.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CStatusBar, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IStatusBar, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &StatusBarKind() {
  static const IDENT s_id("AuxNode.StatusBar");
  return s_id;
}

CGuiObject *CreateStatusBar() { return memNew<CStatusBar>(); }
IGuiObject *CreateStatusBarInterface() { return memNew<IStatusBar>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

SVC_DECLARE_SERVICE(StatusBar, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterStatusBarKind, nullptr);

void guiRegisterStatusBarKind() {
  // A repeated call finds the kind and leaves its record alone, so the service can start again
  // without registering it twice.
  if (guiFindObjectKind(StatusBarKind()) != nullptr) return;
  guiRegisterObjectKind(StatusBarKind(), IDENT(), &CreateStatusBar, &CreateStatusBarInterface, &InitializeNothing,
                        nullptr, &ClassInitNothing);
}
