// The text form of metadata files, read line by line.

#include "core/meta/MetaTextReader.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileFormat.h"

#include <cstring>
#include <string>

namespace {

// The text after a prefix compared without case, or null when the text does not begin with it.
const char *AfterPrefix(const char *str, const char *strPrefix) {
  return strHasPrefix(str, strPrefix) ? str + std::strlen(strPrefix) : nullptr;
}

const char *SkipSpaces(const char *str) {
  while (*str == ' ') str++;
  return str;
}

// A line without the spaces at both ends (the codec reads tabs as spaces).
CString Trimmed(const CString &strLine) {
  const char *strStart = SkipSpaces(strLine.ConstData());
  INDEX ctLength = INDEX(std::strlen(strStart));
  while (ctLength > 0 && strStart[ctLength - 1] == ' ') ctLength--;
  return CString(std::string(strStart, size_t(ctLength)).c_str());
}

// A whole decimal integer with an optional sign; false for anything else, and for one out of range.
bool ParseInteger(const char *str, INDEX &iValue) {
  bool bNegative = false;
  if (*str == '-' || *str == '+') bNegative = *str++ == '-';
  if (*str < '0' || *str > '9') return false;
  SQUAD sq = 0;
  for (; *str >= '0' && *str <= '9'; str++) {
    sq = sq * 10 + (*str - '0');
    if (sq > SQUAD(0x80000000LL)) return false;
  }
  if (*str != 0) return false;
  if (bNegative) sq = -sq;
  if (sq > SQUAD(0x7FFFFFFFLL)) return false;
  iValue = INDEX(sq);
  return true;
}

bool EndsWithBrace(const CString &strLine) {
  const INDEX ctLength = strLine.Length();
  return ctLength > 0 && strLine.ConstData()[ctLength - 1] == '{';
}

} // namespace

CMetaTextReader::CMetaTextReader(CStream &strm) : mtr_strm(strm) {}

CMetaReader *mdNewMetaTextReader(CStream &strm) { return new CMetaTextReader(strm); }

void CMetaTextReader::Error(const char *strMessage) {
  throw CSimpleException(strPrintF("%1(%2): %3", mtr_strm.GetName(), mtr_iLine, strMessage).ConstData());
}

void CMetaTextReader::NextLine() {
  for (;;) {
    const CString strLine = mtr_strm.GetLine();
    mtr_iLine++;
    mtr_strLine = Trimmed(strLine);
    if (!mtr_strLine.IsEmpty()) return;
  }
}

BOOL CMetaTextReader::Recognise() {
  char achStart[MDF_TEXT_RECOGNISE_BYTES];
  // Too short to hold the header: not this form, and the caller reports that. The position is put back
  // by hand, since a stream may have moved to its end before refusing a peek past it.
  const SQUAD sqPos = mtr_strm.GetPos();
  try {
    if (mtr_strm.GetSize() - sqPos < MDF_TEXT_RECOGNISE_BYTES) return FALSE;
    mtr_strm.Peek(achStart, MDF_TEXT_RECOGNISE_BYTES);
  } catch (const CException &) {
    mtr_strm.SetPos(sqPos);
    return FALSE;
  }
  return std::memcmp(achStart, MDF_TEXT_HEADER, MDF_TEXT_RECOGNISE_BYTES) == 0;
}

void CMetaTextReader::ReadHeader() {
  // The writer writes UTF-8; the header itself is plain ASCII, so the codec may change before it.
  mtr_strm.UseUTF8Encoding();
  NextLine();
  const char *strRest = AfterPrefix(mtr_strLine.ConstData(), MDF_TEXT_HEADER);
  if (strRest == nullptr) Error("Bad metadata header");
  strRest = AfterPrefix(SkipSpaces(strRest), "Version");
  if (strRest == nullptr || *strRest != ' ') Error("Bad metadata format version");
  const CString strValue = Trimmed(CString(strRest));
  const INDEX ctLength = strValue.Length();
  if (ctLength < 2 || strValue.ConstData()[ctLength - 1] != '{') Error("Bad metadata format version");
  const CString strNumber = Trimmed(CString(std::string(strValue.ConstData(), size_t(ctLength - 1)).c_str()));
  INDEX iVersion = -1;
  if (strNumber.ConstData()[0] == '-' || !ParseInteger(strNumber.ConstData(), iVersion)) {
    Error("Bad metadata format version");
  }
  mtr_iVersion = iVersion;
}

void CMetaTextReader::ReadEnd() { EndBlock(); }

const char *CMetaTextReader::AfterNameAndColon(const char *strName, const char *strError) {
  const char *strRest = AfterPrefix(mtr_strLine.ConstData(), strName != nullptr ? strName : "");
  if (strRest != nullptr) strRest = SkipSpaces(strRest);
  if (strRest == nullptr || *strRest != ':') Error(strError);
  return SkipSpaces(strRest + 1);
}

void CMetaTextReader::ReadInteger(const char *strName, INDEX &iValue) {
  NextLine();
  const char *strRest = AfterPrefix(mtr_strLine.ConstData(), strName != nullptr ? strName : "");
  if (strRest == nullptr) Error(strPrintF("Expected keyword '%1'", strName).ConstData());
  strRest = SkipSpaces(strRest);
  if (*strRest != ':' || !ParseInteger(SkipSpaces(strRest + 1), iValue)) {
    Error(strPrintF("Invalid integer '%1'", mtr_strLine).ConstData());
  }
}

void CMetaTextReader::ReadString(const char *strName, CString &strValue) {
  NextLine();
  const CString strKeyword = strPrintF("Expected keyword '%1'", strName);
  const char *pch = AfterNameAndColon(strName, strKeyword.ConstData());
  static const char *const strQuote = "Quote (\") expected";
  if (*pch != '"') Error(strQuote);
  pch++;
  std::string strText;
  for (;;) {
    if (*pch == 0) {
      // The text goes on after the quote that begins the next line.
      NextLine();
      pch = mtr_strLine.ConstData();
      if (*pch != '"') Error(strQuote);
      pch++;
      continue;
    }
    if (*pch == '"') break;
    if (*pch != '\\') {
      strText += *pch++;
      continue;
    }
    pch++;
    if (*pch == 0) continue; // a backslash that ends the line escapes nothing; the text goes on
    if (*pch == 'n') {
      strText += '\n';
    } else if (*pch == 'r') {
      strText += '\r';
    } else {
      strText += *pch;
    }
    pch++;
  }
  strValue = CString(strText.c_str());
}

void CMetaTextReader::ReadTypeKind(const char *strName, INDEX &iKind) {
  NextLine();
  const char *strRest = AfterNameAndColon(strName, strPrintF("Expected keyword '%1'", strName).ConstData());
  for (INDEX i = 0; i < INDEX(sizeof(MDF_KIND_WORDS) / sizeof(MDF_KIND_WORDS[0])); i++) {
    const char *strAfter = AfterPrefix(strRest, MDF_KIND_WORDS[i]);
    if (strAfter != nullptr && *strAfter == 0) {
      iKind = i;
      return;
    }
  }
  Error(strPrintF("Unknown type '%1'.", strRest).ConstData());
}

void CMetaTextReader::ReadRaw(const char *strName, void *pBuffer, SLONG slBytes) {
  NextLine();
  const char *pch = AfterNameAndColon(strName, "Expected data for simple type");
  UBYTE *pub = static_cast<UBYTE *>(pBuffer);
  for (SLONG i = 0; i < slBytes; i++) {
    if (i > 0) {
      // Exactly one space between two bytes.
      if (*pch != ' ' || pch[1] == ' ') Error("Invalid data for simple type");
      pch++;
    }
    if (pch[0] == 0 || pch[1] == 0) Error("Invalid data for simple type");
    for (INDEX iDigit = 0; iDigit < 2; iDigit++) {
      if (strHexDigitValue(pch[iDigit]) < 0) {
        Error(strPrintF("Invalid hex digit '%1'", CString(std::string(1, pch[iDigit]).c_str())).ConstData());
      }
    }
    pub[i] = UBYTE(strHexDigitValue(pch[0]) * 16 + strHexDigitValue(pch[1]));
    pch += 2;
  }
  if (*pch != 0) Error("Invalid data for simple type");
}

void CMetaTextReader::BeginBlock(const char *strName, const char *) {
  NextLine();
  const char *strRest = AfterPrefix(mtr_strLine.ConstData(), strName != nullptr ? strName : "");
  if (strRest == nullptr || !EndsWithBrace(mtr_strLine)) {
    Error(strPrintF("Expected start of block '%1'", strName).ConstData());
  }
}

void CMetaTextReader::EndBlock() {
  NextLine();
  if (std::strcmp(mtr_strLine.ConstData(), "}") != 0) Error("Expected end of block");
}

void CMetaTextReader::BeginList(const char *strName, const char *, INDEX &ctCount) {
  NextLine();
  const CString strError = strPrintF("Expected start of list '%1'", strName);
  const char *strRest = AfterPrefix(mtr_strLine.ConstData(), strName != nullptr ? strName : "");
  if (strRest == nullptr || !EndsWithBrace(mtr_strLine)) Error(strError.ConstData());
  // The count lies between the name and the brace.
  const INDEX ctBetween = INDEX(mtr_strLine.ConstData() + mtr_strLine.Length() - 1 - strRest);
  const CString strCount = Trimmed(CString(std::string(strRest, size_t(ctBetween)).c_str()));
  if (!ParseInteger(strCount.ConstData(), ctCount)) Error(strError.ConstData());
}

void CMetaTextReader::EndList() {
  NextLine();
  if (std::strcmp(mtr_strLine.ConstData(), "}") != 0) Error("Expected end of list");
}

namespace {

// The text form is read wherever metadata files are read.
const bool g_bTextReaderInstalled = (mdSetTextReaderMaker(&mdNewMetaTextReader), true);

} // namespace
