#pragma once
// The file-system lock: one recursive mutex that guards the disk streams' shared block cache, the table of
// open disk files and the archive index, so that the resource loader's workers and the main thread can read
// files and ask about them at the same time.

class CMutex;

CMutex &filGetFileSystemLock();
