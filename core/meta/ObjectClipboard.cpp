/*
 * Holds one owned object under a mutex and exchanges strings with the system clipboard as text.
 * Setting an object replaces the held one and then writes it out; getting first pulls in new text
 * if the system's sequence number differs from the one last recorded. Line ends are \r\n on the
 * system side and \n inside.
 */
#include "core/meta/ObjectClipboard.h"

#include "core/base/String.h"
#include "core/platform/Clipboard.h"
#include "core/meta/TypeTable.h"

#include <mutex>
#include <string>

namespace {

struct CObjectClipboard {
  std::recursive_mutex oc_mx;
  CMetaPointer oc_mp;
  ULONG oc_ulSequenceSeen = 0;
};

// Never destroyed: the object it holds is the program's until the end.
CObjectClipboard &ObjectClipboard() {
  static CObjectClipboard *s_poc = new CObjectClipboard();
  return *s_poc;
}

std::string Replaced(const char *str, const std::string &strOld, const std::string &strNew) {
  std::string strResult(str);
  // The search resumes past the inserted text, so the \n of a new \r\n is not matched again: in
  // "a\nb" the hit at 1 continues from 3.
  for (size_t i = strResult.find(strOld); i != std::string::npos; i = strResult.find(strOld, i + strNew.size())) {
    strResult.replace(i, strOld.size(), strNew);
  }
  return strResult;
}

bool IsString(const CDataType *pdt) { return pdt != nullptr && pdt->dt_idName == IDENT("CString"); }

// The system clipboard gets the text of a string and nothing else.
void CopyToSystem(CObjectClipboard &oc) {
  if (!sysOpenClipboard()) return;
  sysEmptyClipboard();
  if (IsString(oc.oc_mp.mp_pdtDataType) && oc.oc_mp.mp_pObject != nullptr) {
    const CString &str = *static_cast<const CString *>(oc.oc_mp.mp_pObject);
    sysSetClipboardText(CWideString(CString(Replaced(str.ConstData(), "\n", "\r\n").c_str())));
  }
  sysCloseClipboard();
  // Recorded after the write, so the next read does not take this text back as new.
  oc.oc_ulSequenceSeen = sysGetClipboardSequenceNumber();
}

void TakeFromSystem(CObjectClipboard &oc) {
  if (sysGetClipboardSequenceNumber() == oc.oc_ulSequenceSeen || !sysIsClipboardTextAvailable()) return;
  CDataType *pdtString = mdtFindTypeByName("CString");
  if (pdtString == nullptr || !sysOpenClipboard()) return;
  CWideString wstrText;
  if (sysGetClipboardText(wstrText)) {
    const CMetaPointer mpNew = mdtCreateValue(pdtString);
    *static_cast<CString *>(mpNew.mp_pObject) = Replaced(strFromWide(wstrText.ConstData()).ConstData(), "\r\n", "\n").c_str();
    // The old object goes only once the new string is filled; a failed read keeps it.
    mdtDeleteValue(oc.oc_mp.mp_pdtDataType, oc.oc_mp.mp_pObject);
    oc.oc_mp = mpNew;
  }
  sysCloseClipboard();
  oc.oc_ulSequenceSeen = sysGetClipboardSequenceNumber();
}

} // namespace

void objSetClipboardObject(CDataType *pdt, void *pObject) {
  CObjectClipboard &oc = ObjectClipboard();
  std::lock_guard<std::recursive_mutex> lg(oc.oc_mx);
  // Setting the object already held must not delete it.
  if (oc.oc_mp.mp_pObject != pObject) mdtDeleteValue(oc.oc_mp.mp_pdtDataType, oc.oc_mp.mp_pObject);
  oc.oc_mp = CMetaPointer(pdt, pObject);
  CopyToSystem(oc);
}

CMetaPointer objGetClipboardObject() {
  CObjectClipboard &oc = ObjectClipboard();
  std::lock_guard<std::recursive_mutex> lg(oc.oc_mx);
  TakeFromSystem(oc);
  // The clipboard still owns the object; a later set or get can delete it.
  return oc.oc_mp;
}
