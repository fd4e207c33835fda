#pragma once
// What the portable parts of the platform layer ask of the host operating system. The Linux backend in
// linux/ implements it; nothing outside core/platform/ includes this header.

#include <string>
#include <vector>

// The login name of the user running the process ("user" when the system knows none).
std::string hostGetLoginName();
// The user's home folder as a host path ("/" when the system knows none).
std::string hostGetHomeDir();
// Replaces a file's contents atomically: writes a temporary file beside it, flushes it to disk and renames it
// over the file. On failure the file is unchanged, no temporary file is left and the error text is returned;
// on success the result is empty.
std::string hostWriteFileAtomically(const std::string &strPath, const std::string &strBytes);
// The temporary file beside strPath that the process of that number writes the new contents to.
std::string hostStandInOf(const std::string &strPath, unsigned long ulProcessID);
// Deletes the temporary files of hostWriteFileAtomically beside strPath that a writer which no longer runs
// left (it was killed between making one and renaming it); the number deleted.
int hostRemoveStandIns(const std::string &strPath);
// Starts a program found on the search path with an argument vector (argument 0 included), does not wait for
// it and reaps it in the background. Returns false when it cannot be started.
bool hostStartDetached(const std::vector<std::string> &astrArgs);
// Whether a program of that name is found on the search path.
bool hostIsOnSearchPath(const std::string &strProgram);

// A running process: its identifier and the host path of its program file.
struct HostProcess {
  unsigned long hp_ulProcessID = 0;
  std::string hp_strProgramPath;
};
// The processes whose program file can be read, in ascending order of identifier.
std::vector<HostProcess> hostListProcesses();
// The identifier of the running process.
unsigned long hostGetProcessID();
