// The registry action: sets one registry string; undo puts back the string that was there, or deletes it,
// and the key and the registry file that the write made.

#include "installer/InstallActions.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "core/platform/Registry.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallActionSetRegKey, CInstallAction, 3, MDO_CREATABLE)
  MD_MEMBER(ia_strKey, "1")
  MD_MEMBER(ia_strValue, "2")
  MD_MEMBER(ia_bCreatedKey, "3").Type("BOOL")
  MD_MEMBER(ia_bCreatedHiveFile, "4").Type("BOOL")
  MD_MEMBER(ia_strCreatedKey, "5")
MD_END_CLASS();

namespace {
// The system's reason for the registry change that just failed.
CString RegistryReason() {
  const CString strReason = regGetLastError();
  return strReason.IsEmpty() ? CString(strTranslate("VODOInstaller.UnknownReason=the system gave no reason")) : strReason;
}

// What a value holds now as a string; FALSE when it is missing. A value of another kind is there but holds no
// string that anyone wrote as one (bString FALSE).
BOOL ReadValueNow(const CString &strValuePath, CString &strNow, BOOL &bString) {
  bString = regReadString(strValuePath, strNow);
  if (!bString) {
    strNow = sysReadRegistryString(strValuePath);
    bString = !strNow.IsEmpty();
  }
  ULONG ulDword = 0;
  return bString || regReadDword(strValuePath, ulDword);
}
} // namespace

CString CInstallActionSetRegKey::GetProgressCaption() {
  return strTranslate("VODOInstaller.UpdatingRegistry=Updating registry...");
}

FLOAT CInstallActionSetRegKey::GetApproximatedLength() {
  return 0.01f;
}

void CInstallActionSetRegKey::Do() {
  ia_bNotDone = TRUE;
  if (!ReportProgress(0)) return;
  conLog("Setting registry string %1 to value %2.\n", fmtSpec(ia_strKey.ConstData(), "q"),
         fmtSpec(ia_strValue.ConstData(), "q"));
  CString strOld;
  ia_bHadOldValue = regReadString(ia_strKey, strOld);
  if (!ia_bHadOldValue) {
    // A string too long for the limited read is still a string to put back.
    strOld = sysReadRegistryString(ia_strKey);
    ia_bHadOldValue = !strOld.IsEmpty();
  }
  ia_strOldValue = strOld;
  ia_bCreatedKey = !regHasKey(ia_strKey);
  ia_strCreatedKey = ia_bCreatedKey ? insKeyOfValue(ia_strKey) : CString();
  ia_bCreatedHiveFile = !regHasHiveFile(ia_strKey);
  // What the write replaces is in the journal before the write.
  ia_bNotDone = FALSE;
  insNoteRollback();
  if (!regWriteString(ia_strKey, ia_strValue)) {
    ia_bNotDone = TRUE;
    insNoteRollback();
    ThrowCannotSet(ia_strValue);
  }
  ReportProgress(1);
}

CInstallActionSetRegKey::ValueNow CInstallActionSetRegKey::JudgeValue() {
  CString strNow;
  BOOL bString = FALSE;
  if (!ReadValueNow(ia_strKey, strNow, bString)) return VN_GONE;
  if (!insIsUndoConfined()) return VN_CHANGE;
  if (bString && strNow == ia_strValue) return VN_CHANGE;
  // A recovery of a run interrupted before its write finds the string that was there before: nothing to do.
  if (insIsRecovering() && ia_bHadOldValue && bString && strNow == ia_strOldValue) return VN_AS_BEFORE;
  if (insLiesBelowCreatedKey(ia_strKey)) return VN_CHANGE;
  return VN_KEPT;
}

CString CInstallActionSetRegKey::WhyKept() const {
  return strPrintF("Refusing to change registry value %1: it no longer holds the string that the installation "
                   "wrote, and it lies in no key that the installation made; delete it yourself if it is the "
                   "product's.",
                   ia_strKey);
}

void CInstallActionSetRegKey::CheckUndo() {
  if (!ia_bNotDone && JudgeValue() == VN_KEPT) insNoteKeptItem(WhyKept());
}

void CInstallActionSetRegKey::Undo() {
  ReportProgress(0);
  const ValueNow vn = ia_bNotDone ? VN_AS_BEFORE : JudgeValue();
  if (vn == VN_KEPT) insNoteKeptItem(WhyKept());
  if (vn == VN_CHANGE && ia_bHadOldValue) {
    conLog("Restoring registry string %1 to value %2.\n", fmtSpec(ia_strKey.ConstData(), "q"),
           fmtSpec(ia_strOldValue.ConstData(), "q"));
    if (!regWriteString(ia_strKey, ia_strOldValue)) ThrowCannotSet(ia_strOldValue);
  } else if (vn == VN_CHANGE) {
    conLog("Deleting registry key %1.\n", fmtSpec(ia_strKey.ConstData(), "q"));
    if (!regDeleteValue(ia_strKey)) ThrowCannotDelete();
  } else if (vn == VN_GONE) {
    // The user removed it, or the whole key: what is gone counts as removed. A rollback of this run puts back
    // what was there before it.
    conLog("Registry string %1 is gone already: it counts as removed.\n", fmtSpec(ia_strKey.ConstData(), "q"));
    if (ia_bHadOldValue && !insIsUndoConfined() && !regWriteString(ia_strKey, ia_strOldValue)) {
      ThrowCannotSet(ia_strOldValue);
    }
  }
  if (vn == VN_CHANGE || vn == VN_GONE) {
    // Only what this run made, and only when nothing else has come into it since.
    // The string itself is back by now, so the message names what is left over: the key or the file.
    CString strRoot, strKey, strValue;
    regSplitPath(ia_strKey, strRoot, strKey, strValue);
    if (ia_bCreatedKey && !regDeleteKeyIfEmpty(ia_strKey)) {
      errThrowF("Cannot delete the registry key %1: %2.", fmtSpec((strRoot + "\\" + strKey).ConstData(), "q"),
                RegistryReason());
    }
    if (ia_bCreatedHiveFile && !regDeleteHiveFileIfSeeded(ia_strKey)) {
      errThrowF("Cannot delete the registry file of %1: %2.", fmtSpec(strRoot.ConstData(), "q"), RegistryReason());
    }
  }
  ia_bNotDone = TRUE;
  insNoteRollback();
  ReportProgress(1);
}

void CInstallActionSetRegKey::ThrowCannotSet(const CString &strValue) {
  errThrowF("Cannot set the registry string %1 to the value %2: %3.", fmtSpec(ia_strKey.ConstData(), "q"),
            fmtSpec(strValue.ConstData(), "q"), RegistryReason());
}

void CInstallActionSetRegKey::ThrowCannotDelete() {
  errThrowF("Cannot delete the registry string %1: %2.", fmtSpec(ia_strKey.ConstData(), "q"), RegistryReason());
}
