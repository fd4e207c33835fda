#pragma once
// The developer commands of the debug handler that are no dialogs of their own (the command-path viewer, the
// memory tracker's commands), the developer context menu "ContextMenu.DebugApp", and the registration of the
// developer commands at the GUI's start. The switch and the handler live in gui/core/GuiDebugger.h.

#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/dialogs/Dialog.h"

class CCommandHandler;
class CCommandRouter;
class CTreeGridControl;
class CTreeGridNode;

// Shows the router tree from the super router down, one row per router with its handler and its flags.
class CCommandPathDlg : public CDialog {
public:
  BOOL CreateControls() override;
  BOOL OnHostTerminate() override;
  // Adds the router under the parent row (at the top for null), then its contents below it.
  void AddRouter(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, CCommandRouter *pcr, IDENT idType,
                 INDEX iPriority, INDEX iDepth);
};

// "GuiDebug.RecordCommandPath": opens the "Command path" dialog modally, or closes the open one.
INDEX guiToggleCommandPath(void *pContext);
// The open command-path dialog, or null.
CCommandPathDlg *guiGetCommandPathDlg();

// The memory tracker's commands.
INDEX guiMemTrackingSetBeginAge(void *pContext);
INDEX guiMemTrackingSetEndAge(void *pContext);
INDEX guiMemTrackingDump(void *pContext);

// The filler of "ContextMenu.DebugApp".
void guiFillDebugAppMenu(ULONG ulData, CGuiObject *pgoMenu);

// The dialogs' commands with their shortcuts: "Command.ShowActiveNodes" and "Command.OpenGNodeSpy" on the
// debug handler (editor/GNodeSpyDlg.cpp), "Command.ShowCommandListDlg" on the super handler
// (editor/CommandListDlg.cpp).
void guiRegisterDebugDialogCommands(CCommandHandler *pchDebug);
void guiRegisterCommandListCommand(CCommandHandler *pchSuper);

// Registers the developer commands in their start-up order; run among the GUI's start registrations.
void guiRegisterDebugCommands();
