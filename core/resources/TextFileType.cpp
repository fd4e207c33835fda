#include "core/resources/TextFileType.h"

#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceFile.h"

#include <mutex>

MD_MODULE("Core");

MD_BEGIN_CLASS(CTextFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

// The bit pattern 80000001: below every other handler's priority.
constexpr INDEX TXT_PRIORITY = -2147483647;
constexpr SLONG TXT_PEEK_SIZE = 256;

bool HasByteOrderMark(const UBYTE *pub, INDEX ct) {
  if (ct >= 2 && ((pub[0] == 0xFF && pub[1] == 0xFE) || (pub[0] == 0xFE && pub[1] == 0xFF))) return true;
  return ct >= 3 && pub[0] == 0xEF && pub[1] == 0xBB && pub[2] == 0xBF;
}

bool IsTextControlByte(UBYTE ub) { return ub == 13 || ub == 9 || ub == 32 || ub == 31; }

// The length of the well-formed UTF-8 sequence at i (2 to 4 bytes; a sequence that the end of the bytes cuts
// off counts as far as it goes); 0 when the bytes there are no such sequence.
INDEX SequenceLength(const UBYTE *pub, INDEX i, INDEX ct) {
  const UBYTE ubLead = pub[i];
  INDEX ctBytes = 0;
  if (ubLead >= 0xC2 && ubLead <= 0xDF) {
    ctBytes = 2;
  } else if (ubLead >= 0xE0 && ubLead <= 0xEF) {
    ctBytes = 3;
  } else if (ubLead >= 0xF0 && ubLead <= 0xF4) {
    ctBytes = 4;
  } else {
    return 0;
  }
  INDEX j = 1;
  for (; j < ctBytes && i + j < ct; j++) {
    if ((pub[i + j] & 0xC0) != 0x80) return 0;
  }
  return j;
}

bool LooksLikeText(const UBYTE *pub, INDEX ct) {
  INDEX i = 0;
  while (i < ct) {
    const UBYTE ub = pub[i];
    if (ub >= 0x80) {
      const INDEX ctSequence = SequenceLength(pub, i, ct);
      if (ctSequence == 0) return false;
      i += ctSequence;
      continue;
    }
    // The character class admits the terminator, but a NUL byte would end the loaded text there.
    if (ub == 0 || (!strIsValidChar(char(ub)) && !IsTextControlByte(ub))) return false;
    i++;
  }
  return true;
}

} // namespace

INDEX CTextFileType::GetLoadPriority() { return TXT_PRIORITY; }

INDEX CTextFileType::GetSavePriority() { return TXT_PRIORITY; }

BOOL CTextFileType::CanSave(CResourceFile *prf) {
  if (prf == nullptr) return FALSE;
  const Ptr<CResource> prs = prf->GetDefaultResource();
  CResource *prsResolved = prs.Get();
  if (prsResolved == nullptr) return FALSE;
  return mdtIsDerivedFrom(prsResolved->mdGetDataType(), CText::mdGetStaticType());
}

void CTextFileType::Save(CResourceFile *) {}

BOOL CTextFileType::MatchesFileName(const CString &) { return TRUE; }

BOOL CTextFileType::RecognizeStream(CStream &strm) {
  const SQUAD sqRest = strm.GetSize() - strm.GetPos();
  const INDEX ct = sqRest < TXT_PEEK_SIZE ? INDEX(sqRest) : TXT_PEEK_SIZE;
  if (ct <= 0) return TRUE;
  UBYTE aub[TXT_PEEK_SIZE];
  strm.Peek(aub, ct);
  return HasByteOrderMark(aub, ct) || LooksLikeText(aub, ct);
}

CResourceFile *CTextFileType::LoadFile(CStream &strm) {
  const CString strFileName = strm.GetName();
  CString strContent;
  strContent.LoadText(strFileName);
  CText *ptxt = memNew<CText>();
  ptxt->SetText(strContent);
  ptxt->rs_sqModification = 0;
  // The markers are matched by the name the file is about to get: the stock registers the file under it when
  // the load is done.
  ptxt->AttachMarkersOfFile(strFileName);
  CResourceFile *prf = memNew<CResourceFile>();
  prf->AddResource(ptxt, -1);
  return prf;
}

namespace {
std::mutex g_mxTextFileType;
CTextFileType *g_pftText = nullptr;
} // namespace

CTextFileType *resCreateTextFileType() {
  std::lock_guard<std::mutex> lock(g_mxTextFileType);
  if (g_pftText == nullptr) g_pftText = memNew<CTextFileType>();
  return g_pftText;
}

void resDeleteTextFileType() {
  std::lock_guard<std::mutex> lock(g_mxTextFileType);
  if (g_pftText == nullptr) return;
  memDeleteObject(g_pftText);
  g_pftText = nullptr;
}
