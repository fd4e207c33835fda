#include "editor/DebugCommands.h"
#include "gui/core/CommandHandler.h"

void guiRegisterDebugDialogCommands(CCommandHandler *) {}
