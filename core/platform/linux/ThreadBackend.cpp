#include "core/platform/ThreadBackend.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Niceness relative to the main thread's: Linux has no thread priorities under the default scheduler, but a
// thread's niceness is its own.
int NiceOffsetOf(INDEX iPriority) {
  switch (iPriority) {
  case 0:
    return 5;
  case 2:
    return -5;
  case 3:
    return -15;
  case 4:
    return 19;
  default:
    return 0;
  }
}

int ProcessNice() {
  static const int s_iNice = [] {
    errno = 0;
    const int iNice = getpriority(PRIO_PROCESS, id_t(getpid()));
    return errno == 0 ? iNice : 0;
  }();
  return s_iNice;
}

} // namespace

INDEX thrHostGetCurrentThreadId() {
  thread_local const INDEX t_iThreadId = INDEX(syscall(SYS_gettid));
  return t_iThreadId;
}

bool thrHostSetPriority(INDEX iThreadId, INDEX iPriority) {
  const int iNice = std::clamp(ProcessNice() + NiceOffsetOf(iPriority), -20, 19);
  return setpriority(PRIO_PROCESS, id_t(iThreadId), iNice) == 0;
}
