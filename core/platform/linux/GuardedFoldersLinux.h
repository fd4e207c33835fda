#pragma once
// The guarded trees of HostFiles.h as the Linux backend's other files reach them: where a change of a path
// acts, a name in an open folder below a guarded folder, or the path itself elsewhere. Only core/platform/linux/
// includes this header.

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

// An open folder, closed when the last holder lets go of it: a change in flight keeps the folder it acts in
// even when the folder is forgotten meanwhile (removed by another thread of the run).
struct CFolderHandle {
  explicit CFolderHandle(int fd) : fh_fd(fd) {}
  ~CFolderHandle() { close(fh_fd); }
  CFolderHandle(const CFolderHandle &) = delete;
  CFolderHandle &operator=(const CFolderHandle &) = delete;
  int fh_fd;
};
using PFolderHandle = std::shared_ptr<CFolderHandle>;

// Where a change acts: a name in a folder's handle, or (outside the guarded trees) the path as it is.
struct CAt {
  PFolderHandle at_pFolder; // null: at_strName is the whole path
  std::string at_strName;
  int Fd() const { return at_pFolder ? at_pFolder->fh_fd : AT_FDCWD; }
  const char *Name() const { return at_strName.c_str(); }
  bool IsGuarded() const { return at_pFolder != nullptr; }
};

// Finds where a change of the path acts; false with errno telling why when a folder on its way below a
// guarded folder cannot be reached (a link in its place, a file, nothing).
bool hostLocateChange(const char *strPath, CAt &at);
// Opens a folder that this process has just made below an anchor (HostFiles.h) without following a link in
// its place, and keeps its handle for the changes below it; a folder of a guarded folder's way (the guarded
// folder itself, or one above it) is held for the run, and its name is asked again by sysTakeLinkMetOnTheWay.
// False with errno when the name leads to something else now: a link (noted as met), or a folder that is not
// this process's. True outside the guarded trees.
bool hostHoldMadeFolder(const char *strPath);
// Drops the handles of a folder that this process removed or renamed, and of everything below it: its name
// may lead elsewhere from now on.
void hostForgetFolder(const char *strPath);
// Opens the name where a change acts (openat's flags and mode); when the process is out of descriptors, the
// kept folder handles are let go and the open is tried once more. The descriptor, or -1 with errno.
int hostOpenAt(const CAt &at, int iFlags, int iMode = 0);
// Flushes the entries of the folder that a change acted in, so that the change outlives a crash of the machine.
void hostSyncFolderAt(const CAt &at, const char *strPath);
