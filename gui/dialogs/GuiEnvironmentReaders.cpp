// The readers through which the GUI core's environment functions see the active nodes of the activation
// groups, the node under the mouse and the main work panel, which live in the layers above it.

#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/dialogs/WorkPanel.h"

MD_MODULE("EngineGui");

namespace {

CGuiNode *WorkPanelNode() {
  IWorkPanel *piwp = guiGetWorkPanel();
  return piwp != nullptr ? piwp->GetNode() : nullptr;
}

void InstallReaders() {
  guiSetActiveNodeReader(&guiGetActiveNode);
  guiSetHoveredNodeReader(&guiGetHoveredNode);
  guiSetWorkPanelNodeReader(&WorkPanelNode);
}

void RemoveReaders() {
  guiSetActiveNodeReader(nullptr);
  guiSetHoveredNodeReader(nullptr);
  guiSetWorkPanelNodeReader(nullptr);
}

} // namespace

SVC_DECLARE_SERVICE(GuiEnvironmentReaders, EngineGUI, 1, 100, SST_AUTOMATIC, InstallReaders, RemoveReaders);
