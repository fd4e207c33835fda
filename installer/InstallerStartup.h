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
// A copy of the program that this run made in the temporary folder: this run holds its lock until the copy's run
// has ended, so that no other run takes it for one that a killed run left (insRemoveStaleCopies).
struct CTempCopy {
  CString tc_strFile; // host path
  SLONG tc_slLock = -1;
};
// Copies the running program to the temporary folder under the first free name "Tmp0000.<base>.exe" to
// "Tmp1001.<base>.exe" and starts the copy with the host path of the home folder (a trailing "Bin/"
// removed) as its one argument; the copies of that name that killed runs left are removed first. Returns the
// copy's process handle, -1 when it did not start; tc is the copy. Throws when no name is free or the copy
// cannot be written.
INDEX insRestartFromTemp(const CString &strBaseName, const CString &strHomeFolder, CTempCopy &tc);
// Once the copy's run has ended (or never began): lets go of its lock, and deletes it when it is still there
// (the copy removes itself as it starts, unless it was killed before).
void insLetGoOfTempCopy(CTempCopy &tc);
// Deletes the copies "Tmp<4 digits>.<base>.exe" in the temporary folder (an engine path) that no live run
// holds: what a run killed between making its copy and the copy's removal of itself left. Failures are logged.
void insRemoveStaleCopies(const CString &strTempFolder, const CString &strBaseName);
// The temporary folder as an engine path ending in "/": "TEMP", or the prefix's when it is unset or empty.
CString insGetTempFolder();
// The folder that a restarted copy is given: the home folder with a last folder "Bin/" (any case) removed.
CString insGetRestartFolder(const CString &strHomeFolder);
