// The action base: its default caption and weight, and the progress report that every action makes to the
// installing page; and the localized names that actions ask for.

#include "installer/InstallActions.h"

#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/meta/Registration.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallAction, CObject, 1, MDO_ABSTRACT)
  MD_MEMBER(ia_fApproximatedLength, "1")
  MD_MEMBER(ia_bNotDone, "2").Type("BOOL")
MD_END_CLASS();

namespace {
constexpr DOUBLE PROGRESS_REFRESH_SECONDS = 0.1;
constexpr FLOAT PROGRESS_REFRESH_STEP = 0.01f;
} // namespace

CString CInstallAction::GetProgressCaption() {
  return CString();
}

FLOAT CInstallAction::GetApproximatedLength() {
  return 1.0f;
}

BOOL CInstallAction::ReportProgress(FLOAT fDone) {
  CInstallationData *pid = insGetRunRecord();
  if (insGetRunHost() == nullptr || pid == nullptr) return FALSE;
  const FLOAT fTotal = pid->id_fTotalActionsLength;
  return insReportRunProgress(fTotal > 0 ? (fDone * ia_fApproximatedLength + pid->id_fDoneActionsLength) / fTotal : 0.0f);
}

BOOL insReportRunProgress(FLOAT fProgress) {
  CInstallRunHost *prh = insGetRunHost();
  if (prh == nullptr || insGetRunRecord() == nullptr) return FALSE;
  const Time tmNow = timGetTime();
  const BOOL bTimeUp = (tmNow - prh->rh_tmLastProgress).GetSeconds() >= PROGRESS_REFRESH_SECONDS;
  if (bTimeUp || std::fabs(fProgress - prh->rh_fLastProgress) >= PROGRESS_REFRESH_STEP) {
    prh->rh_tmLastProgress = tmNow;
    prh->rh_fLastProgress = fProgress;
    INDEX iPercent = INDEX(std::ceil(fProgress * 100.0f));
    if (iPercent < 0) iPercent = 0;
    // The run shows 100% itself when its last action has ended; an action that reports its end, or past it,
    // is not the end of the run.
    if (iPercent > 99) iPercent = 99;
    prh->ShowProgress(fProgress, strPrintF("%1%%", iPercent));
  }
  return !prh->IsCancelled();
}

BOOL insRunProgressMayShow(FLOAT fLow, FLOAT fHigh) {
  CInstallRunHost *prh = insGetRunHost();
  if (prh == nullptr || insGetRunRecord() == nullptr) return TRUE;
  if ((timGetTime() - prh->rh_tmLastProgress).GetSeconds() >= PROGRESS_REFRESH_SECONDS) return TRUE;
  // The farthest from the last shown is one of the ends; a little short of the step, for the rounding of the
  // progress that a report computes.
  const FLOAT fFarthest =
      std::max(std::fabs(fLow - prh->rh_fLastProgress), std::fabs(fHigh - prh->rh_fLastProgress));
  return fFarthest >= PROGRESS_REFRESH_STEP * 0.99f;
}

CString insGetLocalizedFileName(const CString &strFile) {
  const CString strName = strFileName(strFile);
  if (str_strCurrentLocale.IsEmpty() || !strMatchesWildcard(strFileNameWithExt(strFile), "*_???.*")) return strFile;
  const CString strLocalized = strFileDir(strFile) + strLeft(strName, strName.Length() - 3) +
                               strToUpper(str_strCurrentLocale) + strFileExt(strFile);
  return filFileExists(strLocalized) ? strLocalized : strFile;
}
