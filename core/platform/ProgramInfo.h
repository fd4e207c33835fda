#pragma once
// What the reports say about the program itself: its file and the core version text. The core start-up
// records both; until it does, the program path is the running executable and the version text is empty.

// The host path of the program's file. The result points at storage of this module that stays valid until the
// next sysSetProgramPath; reading it allocates nothing, so the crash handler may call it.
const char *sysGetProgramPath();
// Records the program's host path (null or empty goes back to the running executable). A path too long for
// the storage is refused with a code guard and the previous path kept.
void sysSetProgramPath(const char *strHostPath);

// The core version text that the reports print. Same storage rules as the program path; a longer text is cut.
const char *sysGetCoreVersion();
void sysSetCoreVersion(const char *strVersion);
