// Text access of CStream: encoding detection, unified line ends, lines, formatted writing and scanning.

#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"

#include <string>

namespace {

constexpr UWORD CHAR_LF = 10;
constexpr UWORD CHAR_CR = 13;

bool PeekMatches(CStream &strm, const UBYTE *pubMark, SLONG ctBytes) {
  if (strm.GetSize() - strm.GetPos() < ctBytes) return false;
  UBYTE aub[3];
  strm.Peek(aub, ctBytes);
  for (SLONG i = 0; i < ctBytes; i++) {
    if (aub[i] != pubMark[i]) return false;
  }
  return true;
}

void WriteWithCRLF(CTextCodec &tc, UWORD wch) {
  if (wch == CHAR_LF) tc.WriteChar(CHAR_CR);
  tc.WriteChar(wch);
}

void PrintToStream(char ch, void *pArgument) {
  // The wide clean-up of the byte as a signed value: bytes from 128 up become 31 whatever the codec.
  const UWORD wch = strCleanUpWideChar(ULONG(SLONG(SBYTE(ch))));
  WriteWithCRLF(static_cast<CStream *>(pArgument)->GetCodec(), wch);
}

struct CScanInput {
  CStream *si_pstrm;
  SQUAD si_sqLastCharPos = -1; // where the last character handed to the scanner began; -1 when none was
};

bool ScanFromStream(char *pch, void *pArgument) {
  CScanInput &si = *static_cast<CScanInput *>(pArgument);
  if (si.si_pstrm->IsAtEOF()) {
    si.si_sqLastCharPos = -1;
    *pch = 0;
    return false;
  }
  si.si_sqLastCharPos = si.si_pstrm->GetPos();
  const UWORD wch = si.si_pstrm->GetChar();
  *pch = wch >= 127 ? char(31) : strCleanUpChar(char(wch));
  return true;
}

} // namespace

void CStream::DetectTextEncoding() {
  static const UBYTE aubUTF16LE[2] = {0xFF, 0xFE};
  static const UBYTE aubUTF16BE[2] = {0xFE, 0xFF};
  static const UBYTE aubUTF8[3] = {0xEF, 0xBB, 0xBF};
  if (PeekMatches(*this, aubUTF16LE, 2)) {
    UseUTF16LEEncoding();
    SeekRelative(2);
  } else if (PeekMatches(*this, aubUTF16BE, 2)) {
    UseUTF16BEEncoding();
    SeekRelative(2);
  } else if (PeekMatches(*this, aubUTF8, 3)) {
    UseUTF8Encoding();
    SeekRelative(3);
  } else {
    UseDefaultEncoding();
  }
}

bool CStream::ReadUnifiedChar(UWORD &wch) {
  if (!strm_ptc->ReadChar(wch)) return false;
  if (wch != CHAR_CR && wch != CHAR_LF) return true;
  // CR LF and LF CR are one line end; the second half is consumed with the first.
  const UWORD wchPair = wch == CHAR_CR ? CHAR_LF : CHAR_CR;
  UWORD wchNext;
  if (strm_ptc->PeekChar() == wchPair) strm_ptc->ReadChar(wchNext);
  wch = CHAR_LF;
  return true;
}

UWORD CStream::GetChar() {
  UWORD wch = 0;
  if (!ReadUnifiedChar(wch))
    throw CFileException(strTranslate("VODOStream.EndOfFile=EOF reached!"), GetName());
  return wch;
}

CString CStream::GetLine() {
  UWORD wch = GetChar();
  std::string strLine;
  while (wch != CHAR_LF) {
    char ach[4];
    INDEX ctBytes = 0;
    strEncodeUTF8(wch, ach, ctBytes);
    strLine.append(ach, size_t(ctBytes));
    if (!ReadUnifiedChar(wch)) break;
  }
  return CString(strLine.c_str(), INDEX(strLine.size()));
}

void CStream::PutLine(const char *strText) {
  if (strText == nullptr) strText = "";
  // Whole characters go to the codec, so that a UTF-16 file gets the text's characters rather than its bytes.
  for (INDEX iByte = 0; strText[iByte] != 0;) {
    const INDEX iStart = iByte;
    const ULONG ulCode = strDecodeUTF8(strText, iByte);
    if (iByte == iStart) iByte++;
    WriteWithCRLF(*strm_ptc, ulCode > 0xFFFF ? UWORD(31) : UWORD(ulCode));
  }
  strm_ptc->WriteChar(CHAR_CR);
  strm_ptc->WriteChar(CHAR_LF);
}

void FPrintFV(CStream &strm, const char *strFormat, const CFormatArgs &args) {
  strPrintEngine(PrintToStream, &strm, strFormat, args);
}

INDEX ScanFV(CStream &strm, const char *strFormat, const CFormatArgs &args) {
  const SQUAD sqStart = strm.GetPos();
  CScanInput si{&strm};
  if (!strScanEngine(ScanFromStream, &si, strFormat, args)) return -1;
  // The scanner always holds one character ahead; that one was not consumed.
  if (si.si_sqLastCharPos >= 0) strm.SetPos(si.si_sqLastCharPos);
  return INDEX(strm.GetPos() - sqStart);
}
