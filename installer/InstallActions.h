#pragma once
// The undoable install actions and the installation record. An installation is a list of actions: the
// installing page moves each from the front of the pending list to the end of the installed list and does it;
// on Abort, and for an uninstallation from a record stored earlier, the installed actions are undone from the
// last to the first (insRunInstallation below does both for the page). What lets an action be undone (its
// not-done flag, the kept copies of what it overwrote, what a registry write made) is explained in
// InstallRollback.h.
//
// While an uninstallation runs, Undo deletes inside the installation folder what the record names, and outside
// it only what is still as the installation wrote it (insSetUndoConfinement); any other recorded item is
// refused with a logged error, and the rest is uninstalled.

#include "core/base/DynamicContainer.h"
#include "core/base/Exception.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "installer/InstallRollback.h"

#include <limits>
#include <string>

class CInstallationData;
class CCopyJob;
class CInstallActionCreateDirectory;
class CStream;

// ---- the action base -------------------------------------------------------------------------------------

class CInstallAction : public CObject {
  MD_DECLARE_CLASS(CInstallAction)
public:
  FLOAT ia_fApproximatedLength = 1.0f; // the weight in the progress bar
  BOOL ia_bNotDone = FALSE; // see InstallRollback.h

  ~CInstallAction() override = default;
  // The text the installing page shows while the action runs (translated each time).
  virtual CString GetProgressCaption();
  virtual FLOAT GetApproximatedLength();
  // Failures are engine exceptions.
  virtual void Do() = 0;
  virtual void Undo() = 0;
  // The rollback bookkeeping of the action (InstallRollback.h), named: the base notes its not-done flag.
  virtual void ExchangeRollbackNotes(CRollbackNotes &rn);
  // The folder action that makes the action's folder, null when it has none.
  virtual CInstallActionCreateDirectory *GetFolderAction() { return nullptr; }
  // Pretend mode's Undo: throws, as Undo would, when the current confinement refuses what Undo would delete
  // or change; deletes and changes nothing.
  virtual void CheckUndo();

  // Reports the fraction (0 to 1) of this action done to the installing page; false when the page was
  // cancelled or no installation runs.
  BOOL ReportProgress(FLOAT fDone);
};

// Reports the overall progress of the run (0 to 1) to the installing page, refreshing it when the time or the
// step says so; false when the page was cancelled or no installation runs.
BOOL insReportRunProgress(FLOAT fProgress);
// Whether a report of some progress from fLow to fHigh might refresh the page now; when not, a report of any
// of them would only tell whether the run goes on (the run's host not cancelled).
BOOL insRunProgressMayShow(FLOAT fLow, FLOAT fHigh);

// ---- the installation record -----------------------------------------------------------------------------

enum InstallationStatus : INDEX {
  IST_NONE = 0,
  IST_INSTALLED = 1,
  IST_UNINSTALLED = 2,
  IST_INPROGRESS = 3,
  IST_ERROR = 4,
};
MD_DECLARE_ENUM(InstallationStatus);

class CInstallationData : public CObject {
  MD_DECLARE_CLASS(CInstallationData)
public:
  FLOAT id_fTotalActionsLength = 0.0f;
  FLOAT id_fDoneActionsLength = 0.0f;
  CDynamicContainer<CInstallAction> id_ciaInstalledActions; // owned
  CDynamicContainer<CInstallAction> id_ciaPendingActions;   // owned
  InstallationStatus id_istStatus = IST_NONE;
  // The language that the installation ran in (a choice of the user included); empty in a record made before
  // it was kept, or when the installation ran in none.
  CString id_strLocale;
  // Not stored: the file this record was loaded from (LoadInstallationData), empty for a new one.
  CString id_strLoadedFrom;

  CInstallationData();
  ~CInstallationData() override;
  CInstallationData(const CInstallationData &) = delete;
  CInstallationData &operator=(const CInstallationData &) = delete;

  void AddPendingAction(CInstallAction *pia);
};

// ---- the kinds -------------------------------------------------------------------------------------------

// Creates the missing folders of a path and removes exactly those on undo.
class CInstallActionCreateDirectory : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionCreateDirectory)
public:
  CString ia_strPath;      // ends in "/"
  CString ia_strPathFound; // the deepest folder of the path that existed before Do
  // Not stored: a Do of this run has set ia_strPathFound. A retry of the action that holds this one does it
  // again and finds the folders of the first try in place; they are still this action's to remove.
  BOOL ia_bFoundInThisRun = FALSE;

  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void CheckUndo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;

private:
  CString FindDeepestExisting(const CString &strPath);
  void CreateBelow(const CString &strFound);
};

class CInstallActionCopyFile : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionCopyFile)
public:
  CString ia_strSrcFile;
  CString ia_strDstFile;
  CInstallActionCreateDirectory ia_iaCreateDir;
  INDEX ia_iDiskNo = -1;
  SQUAD ia_sqApproxSize = 0;
  // No limit unless set: copy counts are 64-bit, and the 32-bit "no limit" would cut a file at 2 GiB.
  SQUAD ia_sqMaxSize = std::numeric_limits<SQUAD>::max();
  // Not stored: where this run kept the file that the copy replaced, empty when there was none.
  CString ia_strKeptFile;
  // Not stored: the file beside the destination that the uninstaller's copy is written to before it takes
  // its place (the destination + ".tmp"), while it may be there.
  CString ia_strStandIn;

  void SetFiles(const CString &strSrc, const CString &strDst, INDEX iDiskNo);
  void SetFiles(CString &&strSrc, CString &&strDst, INDEX iDiskNo);
  void SetMaxSize(SQUAD sqMaxSize) { ia_sqMaxSize = sqMaxSize; }
  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;
  CInstallActionCreateDirectory *GetFolderAction() override { return &ia_iaCreateDir; }

  // Do in three parts, for a run that moves the bytes of its copies on worker threads (CopyPool.h): BeginCopy
  // does on the installer's thread everything before the first byte and gives the job that moves the bytes
  // (the caller's; null when there is nothing to copy); EndCopy, on the installer's thread again once the job
  // has ended, does what follows the last byte, or throws what Do throws for the job's failure. Do is the
  // three one after the other.
  CCopyJob *BeginCopy();
  void EndCopy(CCopyJob &cj);
  // The job could not make its destination new (CPO_NOT_MADE: something is there after all): the copy goes
  // the way of one that replaces a file, on this thread, with the file there kept aside and a progress report
  // after each block. Throws what Do throws when the destination cannot be opened; the job's outcome tells
  // how the bytes went.
  void CopyReplacing(CCopyJob &cj);
  // The job could not make its destination new: the journal says at once that nothing of the copy is there,
  // so that an interruption before the copy's turn leaves what is at the path.
  void NoteNotMade();
  // Takes a begun copy back as if it had not begun, whatever its job did (pcj may be null): the destination
  // deleted, the replaced file back, the folders it made removed; no progress is reported. For the copies
  // after a failed one, which are done again after the user's answer.
  void Withdraw(CCopyJob *pcj);

private:
  void OpenReplacing(CCopyJob &cj);
  void TransferHere(CCopyJob &cj);
  void DoThroughStandIn();
  void DiscardStandIn();
  void DiscardFailedCopy();
  void UndoSteps();
};

class CInstallActionCreateShortcut : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionCreateShortcut)
public:
  CString ia_strTargetFile;
  CString ia_strCmdOptions;
  BOOL ia_bLocalizedTarget = FALSE;
  CString ia_strLinkFile;
  CString ia_strIconFile;
  INDEX ia_iIcon = 0;
  CString ia_strDescription;
  CInstallActionCreateDirectory ia_iaCreateDir;
  CString ia_strKeptFile;  // not stored, as for the copy action
  CString ia_strKeptEntry; // not stored: the desktop entry that the link's entry replaced
  // The digests of the bytes that Do wrote (16 hexadecimal digits): the shortcut file, and the desktop entry
  // beside a shell link (empty when none was written). Outside the installation folder an uninstallation
  // removes a file only while its bytes still have its digest: a record changed to name another file (a
  // user's note, another product's link) removes nothing of it. A record written before they were has
  // neither, and is judged by what its files hold.
  CString ia_strLinkDigest;
  CString ia_strEntryDigest;

  void SetLinkFile(const CString &strLinkFile);
  void SetTargetFile(const CString &strTarget) { ia_strTargetFile = strTarget; }
  void SetCmdOptions(const CString &strOptions) { ia_strCmdOptions = strOptions; }
  void SetDescription(const CString &strDescription) { ia_strDescription = strDescription; }
  void SetIcon(const CString &strIconFile, INDEX iIcon) {
    ia_strIconFile = strIconFile;
    ia_iIcon = iIcon;
  }
  void SetLocalizedTarget(BOOL bLocalized) { ia_bLocalizedTarget = bLocalized; }
  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void CheckUndo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;
  CInstallActionCreateDirectory *GetFolderAction() override { return &ia_iaCreateDir; }
  // Under an uninstallation's confinement: whether what lies at the link's place (and at its desktop entry's)
  // is what this action wrote, or nothing; the stand-ins beside a link go only then.
  BOOL IsMissingOrWritten();

private:
  // The bytes of the shortcut file and of its desktop entry (empty when none belongs beside it).
  void BuildFiles(const CString &strTarget, std::string &strLink, std::string &strEntry);
  void WriteFiles(const std::string &strLink, const CString &strEntryFile, const std::string &strEntry);
  // Under an uninstallation's confinement: whether the link lies outside the installation folder, where each
  // file goes only while its bytes are what the action wrote. Throws the refusal of a path that the
  // installation writes no shortcut through (a link on the way, a climbing path).
  BOOL IsJudgedByBytes();
  // Deletes one of the action's files: judged by its bytes first (bJudged), where it stays for the user when
  // it is not what the action wrote (FALSE then); one that is gone counts as removed.
  BOOL RemoveFile(const CString &strFile, const CString &strDigest, BOOL bEntry, BOOL bJudged);
};

class CInstallActionSetRegKey : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionSetRegKey)
public:
  CString ia_strKey;
  CString ia_strValue;
  // Not stored: the string that the key held before this run set it.
  BOOL ia_bHadOldValue = FALSE;
  CString ia_strOldValue;
  // Whether the write made the key that holds the value, and the root's registry file; rollback and
  // uninstallation delete them again once they hold nothing else, so that the files are as they were. Stored
  // in the record; a record written before they were has neither, and its uninstallation keeps both.
  BOOL ia_bCreatedKey = FALSE;
  BOOL ia_bCreatedHiveFile = FALSE;
  // The key that the write made, by its path ("HKEY_CURRENT_USER\Software\Maker\Game"), empty when it made
  // none. Stored: an uninstallation changes a value that no longer holds ia_strValue (a setting the game
  // changed) only below a key that the installation made, and the path keeps that claim to the key it was made
  // for, whatever a changed record names as the value. A record written before it was tells no key.
  CString ia_strCreatedKey;

  void SetKey(const CString &strKey, const CString &strValue) {
    ia_strKey = strKey;
    ia_strValue = strValue;
  }
  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void CheckUndo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;

private:
  // What an undo does with the value as it is now.
  enum ValueNow : INDEX {
    VN_CHANGE = 0,    // put back what was there before, or delete it
    VN_GONE = 1,      // nothing is there: the user removed it (or its key); it counts as removed
    VN_KEPT = 2,      // under an uninstallation's confinement: no longer the installation's to change
    VN_AS_BEFORE = 3, // a recovery finds what was there before the write: nothing to do
  };
  ValueNow JudgeValue();
  // The note of a value that stays for the user.
  CString WhyKept() const;
  [[noreturn]] void ThrowCannotSet(const CString &strValue);
  [[noreturn]] void ThrowCannotDelete();
};

class CInstallActionStoreDatFile : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionStoreDatFile)
public:
  CString ia_strDstFile;
  CInstallActionCreateDirectory ia_iaCreateDir;
  CString ia_strKeptFile; // not stored: the record of an earlier installation that this one replaced

  void SetFile(const CString &strFile);
  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;
  CInstallActionCreateDirectory *GetFolderAction() override { return &ia_iaCreateDir; }
};

class CInstallActionStoreLogFile : public CInstallAction {
  MD_DECLARE_CLASS(CInstallActionStoreLogFile)
public:
  CString ia_strDstFile;
  CInstallActionCreateDirectory ia_iaCreateDir;
  CString ia_strKeptFile; // not stored: a copy of the log of an earlier installation that this one appends to
  // An earlier log is there but no copy of it could be kept (no keep folder): neither a rollback nor the
  // uninstallation deletes it. Stored in the record, so that the uninstallation knows it too.
  BOOL ia_bEarlierLogUnkept = FALSE;

  void SetFile(const CString &strFile);
  CString GetProgressCaption() override;
  FLOAT GetApproximatedLength() override;
  void Do() override;
  void Undo() override;
  void ExchangeRollbackNotes(CRollbackNotes &rn) override;
  CInstallActionCreateDirectory *GetFolderAction() override { return &ia_iaCreateDir; }
};

// Appends one copy action per file entry of a media list to the record's pending list. An entry whose path
// is absolute or climbs out with ".." is refused: the whole list is refused with a CSimpleException that
// names the list and the line, and nothing is appended.
void insCreateCopyActionsFromFileList(CInstallationData *pid, const CString &strFileList,
                                      const CString &strSourceDirectory, const CString &strDestinationDirectory);

// The log channel of "Installation.log".
constexpr INDEX INS_LOG_CHANNEL = 3;

// While set, the log action's undo keeps "Installation.log": an uninstallation that could not remove
// everything leaves the log that tells what and why.
void insSetKeepLog(BOOL bKeep);

// The log file that the uninstaller's start-up made when it opened its log where the installation had left
// none (its log action failed and was ignored); empty when it made none. The log action, not done, has
// nothing of its own to delete there, but nothing else would delete this file, and the installation's folder
// would stay behind for it: its undo deletes it.
void insSetUninstallLogMade(const CString &strLogFile);

// A failure that stops the installation without a question (a link that would lead the copy out of the
// destination): the run is rolled back at once.
class CInstallStop : public CSimpleException {
public:
  using CSimpleException::CSimpleException;
};

// ---- failure messages ------------------------------------------------------------------------------------

// The path as the user knows it, in the emulated Windows' shape: "C:\Program Files\Maker\Game\ReadMe.txt" for
// "$C:/Program Files/Maker/Game/ReadMe.txt", "Z:\..." outside the prefix.
CString insUserPath(const CString &strEnginePath);
// A message as the user reads it: each engine path with a drive ("$C:/...", "$Z:/...") and each host path in
// it spelled as insUserPath spells it. Every text that reaches the user goes through it once, where it leaves
// the program (standard output, a message box, a page); the log keeps the engine's paths.
CString insUserText(const CString &strText);
// The system's reason for the last failed file operation of this thread ("Read-only file system").
CString insHostReason();
// Throws "<what> <user path>: <reason>." for the file operation that just failed on this thread; with the
// reason given, for one that failed on another thread (an empty reason: the system gave none).
[[noreturn]] void insThrowFileFailure(const CString &strWhat, const CString &strEnginePath);
[[noreturn]] void insThrowFileFailure(const CString &strWhat, const CString &strEnginePath, const CString &strReason);
// filDeleteFile and filDeleteDirectory whose failures name the path as the user knows it and the reason, as
// every failure of the installer does: "Cannot delete the file C:\...\ReadMe.txt: Permission denied.",
// "Cannot delete the folder C:\...\Data\: Directory not empty."
void insDeleteFile(const CString &strFile);
void insDeleteDirectory(const CString &strFolder);
// insDeleteFile for an undo: a file that is gone already (the user deleted it) counts as removed, and is
// logged as a note. FALSE when it was gone.
BOOL insDeleteFileIfThere(const CString &strFile);

// ---- what an uninstallation leaves -----------------------------------------------------------------------

// An undo leaves an item that is not what the installation wrote (the user changed or replaced it since): the
// text, which names it and why, is logged as a warning and handed to the run's host (OnKept), and the undo
// counts as done. Nothing of it is a failure of the run.
void insNoteKeptItem(const CString &strText);
// The items kept so far by the runs of this program (a recovery at its start and its own run), in order.
const CStaticStackArray<CString> &insGetKeptItems();
// Starts that list afresh.
void insForgetKeptItems();
// The log that an uninstallation which left items went on writing outside the installation folder (in the
// temporary folder, named after the product), empty when there is none.
CString insGetOutsideLog();

// ---- links on the way into the destination -------------------------------------------------------------

// Before anything is written into a folder below the destination: every folder from the destination down to
// it must be a folder, not a symbolic link that leads outside the destination. Throws, naming the link, when
// one does. Each folder is looked at once per run (insForgetCheckedFolders starts afresh), so a payload of
// many files in few folders costs one look a file. Nothing is checked without a destination.
void insCheckFolderOnTheWay(const CString &strFolder);
// Stops the run (throws CInstallStop) for a symbolic link met in a folder's place on the way into the
// destination, naming it (a host path) and where it leads.
[[noreturn]] void insStopAtLinkOnTheWay(const CString &strHostLink);
void insForgetCheckedFolders();
// What the run knows of its folders: those that its folder actions found or made are there (a folder action
// finds them again without asking the disk), and in a folder that a folder action of this run made no file is
// but those that this run's copies made. insForgetCheckedFolders forgets it all, and so does
// insForgetKnownFolders: whatever removes a folder or a file, or makes one otherwise (an undo, a failed write
// discarded, an action of another kind), calls it first.
void insForgetKnownFolders();
// The host path at which a copy into the folder strFolder (its folder action's path) makes strFile as a new
// file: TRUE when that folder was made by this run and no copy of this run has made a file of that name there
// (whatever the case of its letters). The name counts as made from now on.
BOOL insGetNewFileHostPath(const CString &strFile, const CString &strFolder, CString &strHostPath);

// ---- running the actions ---------------------------------------------------------------------------------

// Answers to a failed Do.
enum InstallFailureAnswer : INDEX {
  IFA_RETRY = 0,
  IFA_IGNORE = 1,
  IFA_ABORT = 2,
};

// What the installing page gives a run: the caption and progress display, the question after a failed Do,
// and whether a cancel was confirmed. The progress fields are the page's last refresh (time, fraction).
class CInstallRunHost {
public:
  virtual ~CInstallRunHost() = default;
  virtual void ShowCaption(const CString &strCaption) { (void)strCaption; }
  // Sets the bar to fProgress with the caption ("57%") and pumps the GUI once.
  virtual void ShowProgress(FLOAT fProgress, const CString &strCaption) {
    (void)fProgress;
    (void)strCaption;
  }
  // The error box: Retry, Ignore or Abort for the text of the failure.
  virtual InstallFailureAnswer AskAboutFailure(const CString &strError) = 0;
  // True once a cancel of the page was confirmed (its result 5).
  virtual BOOL IsCancelled() { return FALSE; }
  // The rollback begins (after an abort or a cancel, and for the whole of an uninstallation): the page
  // takes its Cancel button away.
  virtual void OnRollingBack() {}
  // Every action is done: the page answers the input that came while the last one ran (a cancel confirmed
  // there is honoured: IsCancelled is asked right after).
  virtual void LookAtInput() {}
  // The installation is past what a rollback undoes: the page takes its Cancel away and asks no more.
  virtual void OnPastUndo() {}
  // The user answered a failure with Ignore: the installation goes on without what the action would have made.
  virtual void OnIgnored(const CString &strError) { (void)strError; }
  // An undo step failed with this text; the rollback goes on.
  virtual void OnUndoFailed(const CString &strError) { (void)strError; }
  // An undo left an item that is not what the installation wrote (the user changed or replaced it since): a
  // result of the uninstallation, not a failure. The text names the item and why it stays.
  virtual void OnKept(const CString &strText) { (void)strText; }
  // The run stops without a question, for this reason (its folder is in use by another run, a link leads out
  // of the destination, the journal cannot be written): the page shows it, in a box when somebody is there.
  virtual void OnStopped(const CString &strReason) { (void)strReason; }
  // The disk question: true when the user pressed Ok, false when the user gave up (the host then counts as
  // cancelled).
  virtual BOOL AskForDisk(INDEX iDiskNo) {
    (void)iDiskNo;
    return FALSE;
  }

  Time rh_tmLastProgress;
  FLOAT rh_fLastProgress = -1.0f;
};

enum InstallRunResult : INDEX {
  IRR_INSTALLED = 0,   // every action done
  IRR_UNINSTALLED = 1, // every recorded action undone
  IRR_ROLLEDBACK = 2,  // aborted, cancelled or failed, and rolled back
  IRR_UNINSTALL_FAILED = 3, // uninstalled, but at least one undo step failed
};

// Runs a record's actions as the installing page does: with bUninstall undoes every installed action (the
// record of an earlier installation), else does every pending action, asking the host after each failure, and
// rolls back on Abort, on a confirmed cancel and on any exception that is not the engine's. With bPretend no
// Do or Undo runs: an uninstallation checks each undo against its confinement instead (CheckUndo). Sets the record's status; an undo step that fails is logged and the rollback goes on.
// The rollback's own failures make an uninstallation IRR_UNINSTALL_FAILED.
InstallRunResult insRunInstallation(CInstallationData &id, CInstallRunHost &host, BOOL bUninstall, BOOL bPretend);

// The host of the run in progress, null when none runs.
CInstallRunHost *insGetRunHost();
// The record of the run in progress, null when none runs.
CInstallationData *insGetRunRecord();
// While a run does its actions, those still to do are held apart from the record's pending list; this puts
// them back in it, in order, so that the record is whole. A Do that reads or stores the whole record calls it
// first. Nothing when no run is doing actions.
void insSettlePendingActions();

// ---- the uninstall path checks ---------------------------------------------------------------------------

// Whether a path climbs with "." or ".." components: nothing is written or removed through one, and a record
// that names one is judged no further.
BOOL insHasDotComponent(const CString &strPath);
// The key that holds a registry value, as "ROOT\key" (the root alone for a value of the root's own key).
CString insKeyOfValue(const CString &strValuePath);

// The installation folder that an uninstallation is confined to (an engine path ending in "/"); an empty one
// lifts the confinement (installation and rollback). The keys that the record made (insAddCreatedRegistryKey)
// are forgotten.
void insSetUndoConfinement(const CString &strInstallFolder);
// A key that the record's registry actions made (ia_strCreatedKey).
void insAddCreatedRegistryKey(const CString &strKey);
// Throws when a path may not be deleted under the current confinement: anything inside the installation folder
// but through a symbolic link; outside it nothing but a folder that the folder action made (it lies below the
// deepest folder that the action found in place, strFoundFolder) on the way down to the installation folder or
// to the shortcut whose undo vouches for it (CUndoVouchScope). Files outside the installation folder are the
// shortcut actions' to judge.
void insCheckUndoPath(const CString &strPath, BOOL bFolder, const CString &strFoundFolder = CString());
// The symbolic link on the way for which the last insCheckUndoPath refused its path (an engine path), empty
// when it was allowed or refused for another reason: a link is reported once for all that it refused.
CString insGetRefusedLink();
// Whether a confinement holds now (an uninstallation or a recovery runs).
BOOL insIsUndoConfined();
// Whether a file lies in the installation folder with no symbolic link on its way; TRUE without a confinement.
BOOL insLiesInInstallFolder(const CString &strPath);
// Whether a registry value lies in a key that the record made, or below one.
BOOL insLiesBelowCreatedKey(const CString &strValuePath);
// Why a record may not be uninstalled at all, empty when it may: its log and its own file must lie in the folder
// it was loaded from (the folder the uninstaller runs from). A record of another folder would be judged by that
// folder's files, and could remove what this installation never made.
CString insCheckRecordFolder(const CInstallationData &id);

// While it lives, an uninstallation of the record is confined to the folder the record was loaded from and to
// the keys that the record's registry actions made; the confinement before it comes back at its end.
class CUninstallConfinementScope {
public:
  explicit CUninstallConfinementScope(const CInstallationData &id);
  ~CUninstallConfinementScope();
  CUninstallConfinementScope(const CUninstallConfinementScope &) = delete;
  CUninstallConfinementScope &operator=(const CUninstallConfinementScope &) = delete;

private:
  CString ucs_strOldFolder;
  CStaticStackArray<CString> ucs_astrOldKeys;
};

// While it lives, the folders on the way to a shortcut file outside the installation folder may go (when the
// folder action made them and they are empty): the shortcut's undo has judged its file the installation's.
class CUndoVouchScope {
public:
  explicit CUndoVouchScope(const CString &strShortcutFile);
  ~CUndoVouchScope();
  CUndoVouchScope(const CUndoVouchScope &) = delete;
  CUndoVouchScope &operator=(const CUndoVouchScope &) = delete;

private:
  CString uvs_strOld;
};

// Where an installation into a folder keeps the custom ini file that it was made with, beside its uninstaller,
// which reads it last, as the installation did.
CString insGetKeptIniFile(const CString &strInstallFolder);
// An uninstallation whose record names the kept ini file (a done copy to it) finds it missing: a warning says
// so, and the copy counts as undone, since nothing of it is left to delete.
void insForgoMissingKeptIni(CInstallationData &id);

// The localized variant of a file name: "ReadMe_ENU.html" becomes "ReadMe_DEU.html" for the current locale
// DEU when that file exists; otherwise the name as it is.
CString insGetLocalizedFileName(const CString &strFileName);
