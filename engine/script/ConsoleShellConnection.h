#pragma once
// The script shell behind the console's command line (core/startup/ConsoleShell.h): installed while the
// compiler runs, beside the start-up command queues' shell.

void vmInstallConsoleShell();
void vmRemoveConsoleShell();
