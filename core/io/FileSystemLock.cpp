#include "core/io/FileSystemLock.h"

#include "core/base/Mutex.h"

#include <new>

CMutex &filGetFileSystemLock() {
  // Never destroyed: streams held by static objects may still take it while the program exits.
  alignas(CMutex) static unsigned char s_aubStorage[sizeof(CMutex)];
  static CMutex *s_pmx = new (s_aubStorage) CMutex();
  return *s_pmx;
}
