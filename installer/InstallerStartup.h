#pragma once
// The installer program's start-up: the user main that the engine runs, the decision how this run proceeds
// (restart from the temporary folder, restarted copy, direct run), the locale, the GUI module and the one
// installer instance.
//
// The program carries two ZIP archives appended to its own file: the configuration archive, then the
// payload archive. A set-up or uninstall program without them ("Setup", "Uninstall") starts a copy of
// itself from the temporary folder, named "Tmp<4 digits>.<name>.exe", with the installation folder as its
// argument, and ends; the copy removes its own file as soon as it runs.

#include "core/base/String.h"

// The user main: runs the installer, then unloads the modules that start-up loaded, last first.
void insMain();
// The start-up sequence and the run; returns when the run has ended.
void insStartInstaller();
// The program's exit status, set when the run ends: 0 for a run that ended well, 1 when the installation or
// uninstallation failed (rolled back, an undo step failed, or the applications to close stayed open), 2
// when the wizard was cancelled. Unattended callers read it.
INDEX insGetExitStatus();
void insSetExitStatus(INDEX iStatus);
// Registers the "Installer" metadata module and runs the start-up commands that became due.
void insRegisterMetadata();
// Copies the running program to the temporary folder under the first free name "Tmp0000.<base>.exe" to
// "Tmp1001.<base>.exe" and starts the copy with the host path of the home folder (a trailing "Bin/"
// removed) as its one argument. Returns the copy's process handle, -1 when it did not start. Throws when no
// name is free or the copy cannot be written.
INDEX insRestartFromTemp(const CString &strBaseName, const CString &strHomeFolder);
// The temporary folder as an engine path ending in "/": "TEMP", or the prefix's when it is unset or empty.
CString insGetTempFolder();
// The folder that a restarted copy is given: the home folder with a last folder "Bin/" (any case) removed.
CString insGetRestartFolder(const CString &strHomeFolder);
