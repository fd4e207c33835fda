#pragma once
// The service log: how the engine's services were started and stopped, read from the service manager's
// listener (when one is installed) and its run-level journal. Three tabs: the events nested (a service
// started while another was starting is its child), the plain event list, and the journal. The rows are
// made when the dialog opens.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/dialogs/Dialog.h"

class CServiceListener;
class CTreeGridControl;
class CTreeGridNode;

class CServiceLogDlg : public CDialog {
  MD_DECLARE_CLASS(CServiceLogDlg)
public:
  // FALSE, with nothing built, when the manager keeps no start-up log.
  BOOL CreateControls() override;
  // Adds the rows of the events from iEntry on under the parent row (at the top for null) until the event
  // that closes the parent's level; returns the index of the event after it, or -1 at the end of the log.
  INDEX AddServiceRows(CServiceListener *psl, CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, INDEX iEntry,
                       INDEX iDepth);
};

// "Command.ShowServicesLog": opens the log, or closes the open one.
INDEX guiToggleServicesLog(void *pContext);
CServiceLogDlg *guiCreateServiceLogDlg();
void guiRegisterServicesLogCommand();
void guiShutdownServicesLog();
// The open dialog, or null.
CServiceLogDlg *guiGetServiceLogDlg();
