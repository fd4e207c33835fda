#pragma once
// A host file descriptor owned by a scope: closed when it goes. Only core/platform/linux/ includes this header.

#include <unistd.h>

class CDescriptor {
public:
  explicit CDescriptor(int iFD = -1) : d_iFD(iFD) {}
  ~CDescriptor() {
    if (d_iFD >= 0) close(d_iFD);
  }
  CDescriptor(const CDescriptor &) = delete;
  CDescriptor &operator=(const CDescriptor &) = delete;
  int Get() const { return d_iFD; }

private:
  int d_iFD;
};
