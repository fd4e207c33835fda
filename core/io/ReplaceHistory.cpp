// The rename history: "ReplaceHistory.txt" of the root lists resource files that were renamed (old name, new
// name), so that references by an old name still find the file.

#include "core/io/FileSystem.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/StaticArray.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"

namespace {

const char *const FIL_REPLACE_HISTORY = "ReplaceHistory.txt";

// One rule per index; both arrays always have the same count.
struct CRenameRules {
  CStaticArray<CString> rr_astrOld;
  CStaticArray<CString> rr_astrNew;
};

// The rules are built on the first call and live until the program ends, so loading and lookup
// share one set. Nothing here locks it, so a load must not run while another thread looks up a
// name.
CRenameRules &Rules() {
  static CRenameRules s_rules;
  return s_rules;
}

CStaticStackArray<CString> ReadLines(const CString &strFile) {
  CStaticStackArray<CString> astrLines;
  CStream strm;
  strm.Open(strFile, "r");
  // Must come before the first GetLine: it picks the codec and steps over a byte-order mark, which
  // would otherwise end up in the first old name.
  strm.DetectTextEncoding();
  while (!strm.IsAtEOF()) astrLines.Push(strm.GetLine());
  return astrLines;
}

// Splits one line into its two names; false (after reporting why) for a line to skip.
bool ParseLine(const CString &strLine, INDEX iLine, CString &strOld, CString &strNew) {
  if (strLine.GetChar(0) == '"') {
    // Only a quote as the very first character selects this form. The scan's result is not tested:
    // a name it leaves unfilled is still empty from the caller and is refused below.
    strScanF(strLine, "%1 %2", fmtSpec(&strOld, "q"), fmtSpec(&strNew, "q"));
  } else {
    const INDEX iSpace = strFindChar(strLine, ' ');
    if (strFindChar(strLine, '"') >= 0) {
      conError("ReplaceHistory.txt(%1) : Illegal use of quote character.\n", iLine);
      return false;
    }
    if (iSpace < 0) {
      conError("ReplaceHistory.txt(%1) : Too few filenames.\n", iLine);
      return false;
    }
    // Exactly one space may separate unquoted names: "a.tex  b.tex" with two spaces also ends
    // here, since the rest still holds a space.
    if (strFindChar(strMid(strLine, iSpace + 1, strLine.Length()), ' ') >= 0) {
      conError("ReplaceHistory.txt(%1) : Too many filenames.\n", iLine);
      return false;
    }
    strOld = strLeft(strLine, iSpace);
    // Starts at the space itself, so "a.tex b.tex" yields " b.tex"; CleanName trims it later.
    strNew = strMid(strLine, iSpace, strLine.Length());
  }
  if (strOld.IsEmpty() || strNew.IsEmpty()) {
    conError("ReplaceHistory.txt(%1) : Invalid filename.\n", iLine);
    return false;
  }
  return true;
}

CString CleanName(const CString &strName) {
  CString str = strName;
  str.TrimSpaces();
  str.ReplaceAllCase("\\", "/");
  return str;
}

// The text before a name's "*".
CString WildcardPrefix(const CString &strName) { return strLeft(strName, strFindChar(strName, '*')); }

} // namespace

// Old rules go first, so a reload replaces them and a missing file leaves none.
void filLoadReplaceHistory() {
  CRenameRules &rules = Rules();
  rules.rr_astrOld.Clear();
  rules.rr_astrNew.Clear();
  if (!filFileExistsOnDisk(FIL_REPLACE_HISTORY) && !filFileExistsInArchives(FIL_REPLACE_HISTORY)) return;

  const CStaticStackArray<CString> astrLines = ReadLines(FIL_REPLACE_HISTORY);
  // Sized for one rule per line, then cut to the rules found: five lines with one empty and one
  // refused give three.
  rules.rr_astrOld.New(astrLines.Count());
  rules.rr_astrNew.New(astrLines.Count());
  INDEX ctRules = 0;
  for (INDEX i = 0; i < astrLines.Count(); i++) {
    if (astrLines[i].IsEmpty()) continue;
    CString strOld, strNew;
    if (!ParseLine(astrLines[i], i + 1, strOld, strNew)) continue;
    rules.rr_astrOld[ctRules] = CleanName(strOld);
    rules.rr_astrNew[ctRules] = CleanName(strNew);
    ctRules++;
  }
  rules.rr_astrOld.Resize(ctRules);
  rules.rr_astrNew.Resize(ctRules);
}

// Rules run in file order, each on the result of the one before. With a to b and then b to c, "a"
// becomes "c"; in the opposite order it stops at "b".
CString filApplyReplaceHistory(const CString &strName) {
  const CRenameRules &rules = Rules();
  CString strResult = strName;
  for (INDEX i = 0; i < rules.rr_astrOld.Count(); i++) {
    const CString &strOld = rules.rr_astrOld[i];
    const CString &strNew = rules.rr_astrNew[i];
    if (strCompareNoCase(strResult, strOld) == 0) {
      strResult = strNew;
      continue;
    }
    if (strFindChar(strOld, '*') < 0 || strFindChar(strNew, '*') < 0) continue;
    const CString strOldPrefix = WildcardPrefix(strOld);
    if (strHasPrefix(strResult, strOldPrefix)) strResult.ReplaceSubstr(strOldPrefix, WildcardPrefix(strNew));
  }
  // Tests the extension of the name passed in, not of the renamed result.
  if ((md_bAllowRawLoading & 1) && strFileExt(strName).EqualsNoCase(".wld")) strResult = strNoExt(strResult) + ".tex";
  return strResult;
}
