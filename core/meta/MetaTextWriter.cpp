// The text form of metadata files: every field a line "name: value", every block and list a line ending in
// "{" and a closing line "}", indented by the nesting.

#include "core/meta/MetaWriter.h"

#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/io/TextCodec.h"
#include "core/meta/MetaFileFormat.h"

namespace {

constexpr INDEX TEXT_INDENT_PER_LEVEL = 2;
constexpr INDEX TEXT_MAX_INDENT = 40;
constexpr UWORD TEXT_BAD_CHAR = 31; // a character that does not fit the codec's 16 bits

const char *NameOf(const char *strName) { return strName != nullptr ? strName : ""; }

// The text of a string field's value with its escapes; a line feed also ends the line (the caller continues
// the text on the next one).
void AppendEscaped(CString &strOut, char ch) {
  switch (ch) {
  case '\r': strOut += "\\r"; return;
  case '"': strOut += "\\\""; return;
  case '\\': strOut += "\\\\"; return;
  default: strOut += ch; return;
  }
}

} // namespace

void CMetaTextWriter::PutText(const char *strText) {
  CTextCodec &tc = mw_pstrm->GetCodec();
  for (INDEX iByte = 0; strText[iByte] != 0;) {
    const INDEX iStart = iByte;
    const ULONG ulCode = strDecodeUTF8(strText, iByte);
    if (iByte == iStart) iByte++;
    // Line ends are CR LF, as everywhere the engine writes text.
    if (ulCode == '\n') tc.WriteChar('\r');
    tc.WriteChar(ulCode > 0xFFFF ? TEXT_BAD_CHAR : UWORD(ulCode));
  }
}

void CMetaTextWriter::Print(const CString &strPiece, INDEX iLevelChange) {
  if (iLevelChange < 0) mtw_iLevel = mtw_iLevel + iLevelChange > 0 ? mtw_iLevel + iLevelChange : 0;
  if (!strPiece.IsEmpty()) {
    if (mtw_bStartOfLine) {
      INDEX ctSpaces = mtw_iLevel * TEXT_INDENT_PER_LEVEL;
      if (ctSpaces > TEXT_MAX_INDENT) ctSpaces = TEXT_MAX_INDENT;
      CString strIndent;
      for (INDEX i = 0; i < ctSpaces; i++) strIndent += ' ';
      PutText(strIndent.ConstData());
    }
    PutText(strPiece.ConstData());
    const INDEX ctLength = strPiece.Length();
    mtw_bStartOfLine = strPiece.ConstData()[ctLength - 1] == '\n';
  }
  if (iLevelChange > 0) mtw_iLevel += iLevelChange;
}

void CMetaTextWriter::WriteHeader() {
  BeginBlock(strPrintF("%1 Version %2", MDF_TEXT_HEADER, MDF_VERSION_CURRENT).ConstData(), "");
}

void CMetaTextWriter::WriteEnd() { EndBlock(); }

void CMetaTextWriter::WriteInteger(const char *strName, INDEX iValue) {
  Print(strPrintF("%1: %2\n", NameOf(strName), iValue), 0);
}

void CMetaTextWriter::WriteRaw(const char *strName, const void *pData, INDEX ctBytes) {
  static const char achHex[] = "0123456789abcdef";
  CString strLine = strPrintF("%1: ", NameOf(strName));
  const UBYTE *pub = static_cast<const UBYTE *>(pData);
  for (INDEX i = 0; i < ctBytes; i++) {
    strLine += achHex[pub[i] >> 4];
    strLine += achHex[pub[i] & 15];
    strLine += ' ';
  }
  strLine += '\n';
  Print(strLine, 0);
}

void CMetaTextWriter::WriteTypeKind(const char *strName, INDEX iKind) {
  Print(strPrintF("%1: %2\n", NameOf(strName), mdfKindWord(iKind)), 0);
}

void CMetaTextWriter::WriteString(const char *strName, const CString &strText) {
  CString strPiece = strPrintF("%1: \"", NameOf(strName));
  for (const char *pch = strText.ConstData(); *pch != 0; pch++) {
    if (*pch != '\n') {
      AppendEscaped(strPiece, *pch);
      continue;
    }
    // A line feed ends the line; the text goes on one level deeper after a quote.
    strPiece += "\\n\n";
    Print(strPiece, 0);
    mtw_iLevel++;
    Print("\"", 0);
    mtw_iLevel--;
    strPiece = "";
  }
  strPiece += "\"\n";
  Print(strPiece, 0);
}

void CMetaTextWriter::BeginBlock(const char *strName, const char *) {
  Print(strPrintF("%1 {\n", NameOf(strName)), +1);
}

void CMetaTextWriter::EndBlock() { Print("}\n", -1); }

void CMetaTextWriter::BeginList(const char *strName, const char *, INDEX ctCount) {
  Print(strPrintF("%1 %2 {\n", NameOf(strName), ctCount), +1);
}

void CMetaTextWriter::EndList() { Print("}\n", -1); }
