// CString's binary form in streams: a 32-bit length, then the bytes without a terminator.

#include "core/base/String.h"
#include "core/io/Stream.h"

void CString::Read(CStream &strm) {
  const SLONG slLength = strm.ReadSLONG();
  // A corrupt length must not make a huge allocation or a read far past the data.
  if (slLength < 0 || slLength > strm.GetSize() - strm.GetPos()) {
    strm.Throw("Invalid string length %1.", slLength);
  }
  CString strRead;
  if (slLength > 0) {
    strRead.SetLength(slLength);
    strm.Read(strRead.Data(), slLength);
    strRead.Data()[slLength] = 0;
  }
  *this = static_cast<CString &&>(strRead);
}

void CString::Write(CStream &strm) const {
  const SLONG slLength = Length();
  strm.WriteSLONG(slLength);
  strm.Write(ConstData(), slLength);
}
