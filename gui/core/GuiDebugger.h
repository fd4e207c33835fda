#pragma once
// The developer commands' switch. The developer commands live on their own handler, "CommandHandler.Debug",
// behind their own router, which hangs under the super router only while a developer has switched it in
// (Ctrl+Alt+Shift+D, on the super handler). The service "GuiDebugger" makes both at the GUI's start; the
// dialogs it opens belong to the editor layer, which installs them here.

#include "core/base/Types.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/SkinRegistries.h"

class CCommandRouter;

// Null before the service has started and after it has stopped.
CCommandHandler *guiGetDebugCommandHandler();
CCommandRouter *guiGetDebugCommandRouter();
// TRUE while the debug router hangs under the super router.
BOOL guiIsDebugCommandRouterActive();

// The service's start and stop: the stop takes the router out and frees it.
void guiStartGuiDebugger();
void guiStopGuiDebugger();

// "GuiDebug.ToggleDebuggerCommands": switches the router in or out, one info line each time.
INDEX guiToggleDebuggerCommands(void *pContext);
// "GuiDebug.AddConsoleSeparator": one separator line at the info level.
INDEX guiAddConsoleSeparator(void *pContext);

// What "GuiDebug.RecordCommandPath" runs and what fills "ContextMenu.DebugApp": installed by the editor layer
// (null takes them away). Without them the command says once that nothing carries it out and the menu stays
// empty. Each returns the function installed before.
FCommandFunction guiSetCommandPathToggle(FCommandFunction pfToggle);
FFillContextMenu guiSetDebugAppMenuFiller(FFillContextMenu pfFill);
