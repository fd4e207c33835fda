// The media list "MediaList.lst": one payload file a line, optionally with its disk and approximate size, and
// the copy actions made from it.

#include "installer/InstallActions.h"

#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/LocaleTables.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"

#include <cctype>
#include <cstring>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr SQUAD MIB = 1048576;
constexpr SQUAD KIB = 1024;

BOOL IsSkipped(const CString &strLine) {
  return strLine.IsEmpty() || strHasPrefix(strLine, "#") || strHasPrefix(strLine, ";") ||
         strHasPrefix(strLine, "MEDIA =");
}

// An entry that would reach outside the source or destination folder: an absolute name (a leading "/" or
// "\", an engine path's "$", a drive "C:") or a ".." component.
BOOL IsUnsafePath(const CString &strPath) {
  if (strPath.IsEmpty()) return FALSE;
  const char chFirst = strPath.ConstData()[0];
  if (chFirst == '/' || chFirst == '\\' || chFirst == '$' || strFindChar(strPath, ':') >= 0) return TRUE;
  // A component between two separators (either slash) or the ends that is "..".
  for (const char *pch = strPath.ConstData();;) {
    const size_t ct = std::strcspn(pch, "/\\");
    if (ct == 2 && pch[0] == '.' && pch[1] == '.') return TRUE;
    if (pch[ct] == 0) return FALSE;
    pch += ct + 1;
  }
}

// The size text of an entry: a decimal number with an optional factor suffix "M" or "k" (without case). Text
// that is no number reads as 0; a number whose bytes do not fit a 64-bit size gives FALSE, since a wrapped
// size would turn into a different (even negative) weight for the progress and the space check.
BOOL ReadSize(CString strSize, SQUAD &sqBytes) {
  sqBytes = 0;
  SQUAD sqFactor = 1;
  if (strHasSuffix(strSize, "M")) {
    sqFactor = MIB;
    strSize.TrimRight(1);
  } else if (strHasSuffix(strSize, "k")) {
    sqFactor = KIB;
    strSize.TrimRight(1);
  }
  SQUAD sqSize = 0;
  if (strScanF(strSize, "%1", &sqSize) < 0) {
    // The scanner refuses a number too long for its place: that is a size that does not fit, not "no size".
    CString strDigits = strSize;
    strDigits.TrimSpaces();
    if (strHasPrefix(strDigits, "-") || strHasPrefix(strDigits, "+")) strDigits = strMid(strDigits, 1, strDigits.Length());
    return strDigits.IsEmpty() || !std::isdigit(UBYTE(strDigits.ConstData()[0]));
  }
  return !__builtin_mul_overflow(sqSize, sqFactor, &sqBytes);
}

// Whether a file is meant for another locale: its name ends in "_" and three letters that are not the current
// locale's.
BOOL IsForAnotherLocale(const CString &strPath, const CString &strSource) {
  // A name without "_" cannot match: most do not, and are not matched.
  if (strFindChar(strPath, '_') < 0 || !strMatchesWildcard(strPath, "*_???.*")) return FALSE;
  const CString strName = strFileName(strSource);
  return !strRight(strName, 3).EqualsNoCase(str_strCurrentLocale);
}

struct CMediaEntry {
  CString me_strSource;
  CString me_strDestination;
  INDEX me_iDiskNo = -1;
  SQUAD me_sqApproxSize = 0;
};

} // namespace

void insCreateCopyActionsFromFileList(CInstallationData *pid, const CString &strFileList,
                                      const CString &strSourceDirectory, const CString &strDestinationDirectory) {
  CString strList;
  strList.LoadText(strFileList);
  std::vector<CMediaEntry> aEntries;
  INDEX iLine = 0;
  for (const char *pchLine = strList.ConstData(); pchLine != nullptr; iLine++) {
    const char *pchEnd = std::strchr(pchLine, '\n');
    // The line alone: taking it from the rest of the list would measure the rest at every line.
    CString strLine = pchEnd != nullptr ? CString(pchLine, INDEX(pchEnd - pchLine)) : CString(pchLine);
    pchLine = pchEnd != nullptr ? pchEnd + 1 : nullptr;
    // A list saved with CR LF line ends reads the same.
    strLine.RemoveSuffix("\r");
    strLine.TrimSpaces();
    if (IsSkipped(strLine)) continue;

    CMediaEntry me;
    // The entry's path below the folders: the line, or what follows a disk's mark.
    const CString *pstrPath = &strLine;
    CString strRest;
    if (!strHasPrefix(strLine, "<")) {
      me.me_strSource = strSourceDirectory + strLine;
      me.me_strDestination = strDestinationDirectory + strLine;
    } else {
      strRest = strMid(strLine, 1, strLine.Length());
      const CString strDisk = strLeft(strRest, 1);
      strRest = strMid(strRest, 1, strRest.Length());
      if (strHasPrefix(strRest, ",")) {
        strRest = strMid(strRest, 1, strRest.Length());
        const INDEX iClose = strFindChar(strRest, '>');
        const INDEX ctSize = iClose >= 0 ? iClose : strRest.Length();
        if (!ReadSize(strLeft(strRest, ctSize), me.me_sqApproxSize)) {
          errThrowF("%1(%2): the media entry %3 gives a size that does not fit.", strFileList, iLine + 1,
                    fmtSpec(strLine.ConstData(), "q"));
        }
        strRest = strMid(strRest, ctSize, strRest.Length());
      }
      if (strHasPrefix(strRest, ">")) strRest = strMid(strRest, 1, strRest.Length());
      pstrPath = &strRest;
      me.me_strSource = strSourceDirectory + "Disk" + strDisk + "/" + strRest;
      me.me_strDestination = strDestinationDirectory + strRest;
      if (strScanF(strDisk, "%1", &me.me_iDiskNo) < 0) me.me_iDiskNo = -1;
    }
    const CString &strPath = *pstrPath;
    if (IsUnsafePath(strPath) || strPath.IsEmpty()) {
      errThrowF("%1(%2): the media entry %3 names no file inside the installation.", strFileList, iLine + 1,
                fmtSpec(strLine.ConstData(), "q"));
    }
    if (IsForAnotherLocale(strPath, me.me_strSource)) continue;
    aEntries.push_back(std::move(me));
  }
  for (CMediaEntry &me : aEntries) {
    CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
    piac->SetFiles(std::move(me.me_strSource), std::move(me.me_strDestination), me.me_iDiskNo);
    piac->ia_sqApproxSize = me.me_sqApproxSize;
    pid->AddPendingAction(piac);
  }
}

MD_MODULE("Installer");
MD_FUNCTION(insCreateCopyActionsFromFileList, 2);
