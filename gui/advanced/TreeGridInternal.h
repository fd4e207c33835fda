#pragma once
// What the tree grid's units share among themselves and nobody else uses.

// The command handler that carries the tree grid's commands and keys; each control routes to it.
inline constexpr const char *TGC_COMMAND_HANDLER = "CommandHandler.TreeGridControl";

// Makes the command handler with its commands and keys when the registry lacks it (a GUI stop empties it).
void tgcEnsureCommandHandler();
// Installs the tree grid's operations of the flat control API.
void tgcInstallFlatHooks();
