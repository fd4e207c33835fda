#include "core/base/Exception.h"

#include "core/base/Memory.h"
#include "core/base/String.h"

#include <new>

// The strings are charged to the untyped record and live on the engine heap itself, not behind the
// thread's CRT-heap flag: an exception thrown while that flag is set may be destroyed after it is cleared,
// and the block must be freed by the heap that made it.

namespace {

template <class T, class... Args> T *NewOnHeap(Args &&...args) {
  void *p = memAllocateFromHeap(sizeof(T), nullptr);
  return new (p) T(static_cast<Args &&>(args)...);
}

template <class T> void DeleteOnHeap(T *p) {
  if (p == nullptr) return;
  p->~T();
  memFreeCounted(p, nullptr);
}

const char *TextOrEmpty(const char *str) { return str != nullptr ? str : ""; }

} // namespace

CSimpleException::CSimpleException(const char *strMessage)
    : se_pstrMessage(NewOnHeap<CString>(TextOrEmpty(strMessage))) {}

CSimpleException::CSimpleException(const CSimpleException &other)
    : se_pstrMessage(NewOnHeap<CString>(*other.se_pstrMessage)) {}

CSimpleException::~CSimpleException() { DeleteOnHeap(se_pstrMessage); }

const char *CSimpleException::GetMessage() const { return se_pstrMessage->ConstData(); }

struct CFileException::Strings {
  CString fes_strMessage; // the text followed by " (", the file name and ")"
  CString fes_strFileName;
};

CFileException::CFileException(const char *strMessage, const CString &strFileName)
    : fe_pStrings(NewOnHeap<Strings>()) {
  fe_pStrings->fes_strMessage = CString(TextOrEmpty(strMessage)) + " (" + strFileName + ")";
  fe_pStrings->fes_strFileName = strFileName;
}

CFileException::CFileException(const CFileException &other) : fe_pStrings(NewOnHeap<Strings>(*other.fe_pStrings)) {}

CFileException::~CFileException() { DeleteOnHeap(fe_pStrings); }

const char *CFileException::GetMessage() const { return fe_pStrings->fes_strMessage.ConstData(); }

const char *CFileException::GetFileName() const { return fe_pStrings->fes_strFileName.ConstData(); }

void errThrowV(const char *strFormat, const CFormatArgs &args) {
  CString strMessage;
  strMessage.VPrintF(TextOrEmpty(strFormat), args);
  throw CSimpleException(strMessage.ConstData());
}
