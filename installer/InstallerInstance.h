#pragma once
// The installer's single run-time object and the configuration it stands on: one table of named text values
// (the variables) that the built-in values about the machine, the ini tag files and the registry reads fill
// before the wizard starts, and that pages and actions read and write while it runs.
//
// Variable names compare without regard to ASCII case. A name that has been set, even to the empty text, is
// present; reading a name that is not present gives the empty text. Values are kept whole, whatever bytes
// they hold ("|" included).

#include "core/base/Box.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CInstallationData;
class CInstallerDialog;
class CStream;
class CSystemWindow;

class CInstallerInstance : public CObject {
  MD_DECLARE_CLASS(CInstallerInstance)
public:
  // The first instance made becomes the one that insGetInstallerInstance returns, until it is destroyed.
  CInstallerInstance();
  ~CInstallerInstance() override;
  CInstallerInstance(const CInstallerInstance &) = delete;
  CInstallerInstance &operator=(const CInstallerInstance &) = delete;

  // ---- variables (InstallerVariables.cpp) ----------------------------------------------------------------

  // Logs "setting <name> = <value>" and stores the value in place of any earlier one.
  // Logs the value too, unless bLogValue is FALSE: a text whose every line the log has already (the items that
  // an uninstallation left, for the end page) is not written there a second time.
  void SetVariable(const CString &strName, const CString &strValue, BOOL bLogValue = TRUE);
  // The value, the empty text when the name is not present.
  CString GetVariable(const CString &strName) const;
  BOOL IsVariablePresent(const CString &strName) const;
  // Replaces each "<name>" whose trimmed name is present by its value, pass after pass (at most 10) until a
  // pass changes nothing. References to names that are not present stay as they are.
  CString ExpandVariables(const CString &strText) const;
  // The names of the references ("<name>", spaces trimmed) that a text holds to variables that are not
  // present, in the order they stand; after ExpandVariables, the references that it could not replace.
  CStaticStackArray<CString> GetUnsetReferences(const CString &strText) const;
  // The expanded value of a variable that names a file or a folder ("Shortcut00.LinkFile", "Act.Run"), made
  // the engine path it names (insPathKeyToEnginePath): FALSE, with the message that names the variable, when
  // it names no place on this computer or still refers to a variable that is not present ("... names no
  // variable <Name>"). The empty value gives the empty path.
  BOOL ExpandPathVariable(const CString &strName, CString &strPath, CString &strError) const;
  // The same, throwing an engine exception with that message.
  CString ExpandPathVariable(const CString &strName) const;
  // The condition of a section, from its keys "ConditionVar", "ConditionValue" and "ConditionTerm": -1 when
  // the section has none or its term is unknown, 1 when it holds, 0 when it does not.
  INDEX EvaluateCondition(const CString &strSection) const;
  // Sets the values about the machine that tag files may refer to: the program files folder, the system
  // drive and root, the user name, the shell folders and the DirectX version.
  void SetBuiltInVariables();
  // Fills the table at the start of a run: the built-in values, every tag file, then the registry reads that
  // the sections "RegRead00" to "RegRead99" ask for. Throws on the first error in a tag file.
  void InitVariables();
  // The registry reads: for each "RegRead%1" (00 to 99) whose keys "Name" and "Var" are both set, the
  // registry string that "Name" addresses is stored in the variable that "Var" names.
  void ReadRegistryVariables();

  // ---- tag files (InstallerTagFiles.cpp) -------------------------------------------------------------------

  // Reads every "*.ini" of the root in name order, then the file that "CustomIniFile" names; nothing at all
  // when the root holds no "*.ini". With bTranslatableOnly only translatable keys are stored, which puts the
  // current locale's texts in place after the locale changed. Throws on the first error.
  void LoadIniFiles(BOOL bTranslatableOnly);
  // The value that the configuration's own tag files gave a variable, before the custom ini file changed it;
  // the variable's current value when no custom ini file was read.
  CString GetConfigurationVariable(const CString &strName) const;
  // Whether a variable holds what the custom ini file gave it in place of the configuration's own value (or
  // of no value): the file set it to another text, and nothing has set it since.
  BOOL HoldsCustomIniValue(const CString &strName) const;
  // Reads one tag file; throws a CSimpleException that names the file and the line on the first error (what
  // was stored before it stays), or the stream's exception when the file cannot be opened.
  void LoadTagFile(const CString &strFileName, BOOL bTranslatableOnly);
  // The reading of LoadTagFile from a stream positioned at the start of the text (a memory stream for
  // tests and fuzzing); strFileName is the name the messages give.
  void LoadTagStream(CStream &strm, const CString &strFileName, BOOL bTranslatableOnly);

  // ---- the installation (InstallActionList.cpp) --------------------------------------------------------

  // Appends the actions of an installation to the record's pending list (a record is made when there is none),
  // and keeps the current language in the record.
  void BuildActionList();
  // Loads the record of an earlier installation for uninstall mode; a file that cannot be loaded is fatal.
  // The record's language becomes the current one, its tables and texts loaded; a record that names none
  // leaves the current language.
  void LoadInstallationData(const CString &strPath);
  // 1 when the marker of the disk is right (at once or after the user inserted it), 0 when the user gave up.
  INDEX WaitForDisk(INDEX iDiskNo);
  CInstallationData *GetInstallationData() const { return ii_pidData; }
  // Replaces the record, deleting the old one; the instance owns it.
  void SetInstallationData(CInstallationData *pid);

  // ---- the run (InstallerDialogLoop.cpp) ------------------------------------------------------------------
  // Marks the run as failed whatever page ends it, for a page that shows a failure and then lets the wizard
  // go on to its end: the program's exit status is then non-zero.
  void SetRunFailed() { ii_bRunFailed = TRUE; }
  BOOL HasRunFailed() const { return ii_bRunFailed; }

  // Whether this run uninstalls: the program's path chooses it (insIsUninstallProgram) when the instance is
  // made. Tests set it.
  BOOL IsUninstallMode() const { return ii_bUninstallMode; }
  void SetUninstallMode(BOOL bUninstall) { ii_bUninstallMode = bUninstall; }
  // A text of the run's mode: the key of the section "InstallMode" or "UninstallMode" ("UninstallMode.
  // CancelConfirm"), variables expanded; strDefault when the configuration gives that mode none. The texts
  // that name the installation (the window's title, the cancel question) are kept apart this way for an
  // uninstaller that runs on the same configuration.
  CString GetModeText(const CString &strKey, const CString &strDefault) const;

  // The whole run: variables, main window, pre-actions, the mode, the close-applications check, the pages,
  // the exit actions after Finish and the shutdown. Returns when the wizard has ended.
  void Run();
  // Starts the GUI and opens the main window (the work panel) in the box that WindowBox gives.
  void InitGui();
  // The main window's box on a desktop rectangle: the size from "PanelSize" ("<width>x<height>", 500 by
  // 375 for what is missing), centred on the rectangle.
  Box2l WindowBox(const Box2l &boxDesktop) const;
  // Chooses install or uninstall mode from the program's path and creates the first page.
  void StartMode();
  // Ends a run that failed before its first page could run: the log says why, a user who is there reads it in
  // a box in the main window (started for it when it is not there yet), and the program ends with a failure.
  void FailStart(const CString &strError);
  // True when the mode's first page finishes the wizard (the installing page of an unattended run): nobody is
  // there to answer.
  BOOL IsUnattendedStart() const;
  // 1 when none of the programs that the patterns ("<program pattern>:<title pattern>") name has a window
  // (at once or after the user closed them), 0 when the user gave up or was not to be asked.
  INDEX CloseApplications(const CStaticStackArray<CString> &astrPatterns);
  // Closes and drops the current page, then makes the page of that name current: its class is the variable
  // "<page>.Class", which must name a class derived from CInstallerDialog (else a fatal error).
  void CreateDialog(const CString &strPage);
  // The current page, null when none.
  CInstallerDialog *GetCurrentDialog() const;
  // Ends the GUI: the current page's host, the main window (the work panel), graphics, EngineGui, and last
  // the current page itself.
  void Shutdown();
  // The main window (the work panel's), null before InitGui and after Shutdown.
  CSystemWindow *GetMainWindow() const;

  // ---- script actions (InstallerScriptActions.cpp) ---------------------------------------------------------

  // Runs the action section: its condition, then "Run", "SetVar", "ShellExec", "ShellExecLoc",
  // "LocaleToVar", "LocaleFromVar" and "Quit" in that order. With bReportMissing a section without a
  // condition is reported as missing and not run. A program or document that names no place on this computer
  // throws an engine exception that names its key; the keys before it have been done, none after it.
  // strNamingKey is the variable that named the section ("PreAction00", "DlgX.CustomAction00"), if any.
  // An uninstallation runs only its configuration's own actions: an action that the custom ini file added or
  // changed (its naming key or any key of its section) is skipped, a condition is judged by the configuration's
  // own value of the variable it tests, and a document that is not on the disk (the uninstallation removed
  // it) is not opened.
  void ExecuteAction(const CString &strSection, BOOL bReportMissing, const CString &strNamingKey = CString());
  // ExecuteAction for an action that runs while the wizard is up: a failure is logged, shown to a user who is
  // there, and marks the run as failed; FALSE then.
  BOOL TryExecuteAction(const CString &strSection, BOOL bReportMissing, const CString &strNamingKey = CString());
  // Checks, before an installation writes anything, every value of the pre-actions, the custom actions of the
  // install wizard's pages and the actions of its splash buttons, the exit actions, the shortcuts and the
  // registry strings that names a file or a folder, whatever the conditions of the actions: throws the message
  // that names the first key whose value names no place on this computer, is an address where a file is meant
  // (a program to run), refers to a variable that nothing sets, or is a shortcut's link that has no file name.
  // A value that refers to variables that an action or a page of the run may still set (by "SetVar" or
  // "LocaleToVar", or as the page's key) is left to the action.
  void CheckActionPaths() const;
  // The sections that "PreAction00" to "PreAction99" name, up to the first empty one, reported.
  void RunPreActions();
  // The sections "ExitAction00" to "ExitAction99", every one, unreported, up to one that fails.
  void RunExitActions();

  // Runs the current page and the ones it leads to; the result of the last page (0 when there was none).
  INDEX RunPages();

private:
  // Closes the current page and lets go of the instance's reference to it.
  void ReleaseCurrentPage();
  // The condition of a section with the value of the variable it tests given.
  INDEX EvaluateCondition(const CString &strSection, const CString &strTested) const;
  // The condition of an action as this run judges it (see ExecuteAction).
  INDEX EvaluateActionCondition(const CString &strSection) const;
  // The naming key or the key of the action's section that holds the custom ini file's value, empty when none.
  CString GetCustomIniKeyOfAction(const CString &strSection, const CString &strNamingKey) const;
  // Logs why a reported list does not run an action whose condition is -1: no such section, no "ConditionVar",
  // or a "ConditionTerm" that is none of the six.
  void ReportUnconditionedAction(const CString &strSection) const;
  // Whether an action may open a document: an uninstallation opens nothing that is not on the disk.
  BOOL MayOpen(const CString &strTarget) const;
  // The shortcuts' and registry strings' part of CheckActionPaths (InstallActionList.cpp).
  void CheckInstallActionPaths() const;

private:
  CInstallationData *ii_pidData = nullptr;
  BOOL ii_bRunFailed = FALSE;
  BOOL ii_bUninstallMode = FALSE;
  CInstallerDialog *ia_pidCurrentPage = nullptr;
  BOOL ia_bGuiStarted = FALSE;
  BOOL ia_bGfxStarted = FALSE;

  // The variables as a key/value list with the delimiter "|" (core/base/TextPrimitives.h), which escapes
  // the delimiter inside names and values.
  CString ia_strVariables;
  // The table as the configuration's own tag files left it, while a custom ini file was read after them.
  CString ia_strConfigurationVariables;
  BOOL ia_bCustomIniRead = FALSE;
  // The table as the custom ini file left it, to tell what it changed.
  CString ia_strCustomIniVariables;
};

// The program's exit status for how the wizard ended: the last page's result and the record's status (0
// when there is no record). A finish after a failed installation (an error page) still fails.
INDEX insExitStatusFor(INDEX iLastResult, INDEX iInstallationStatus);

// The single instance; null before it is made and after it is gone.
CInstallerInstance *insGetInstallerInstance();

// The order in which the tag files of the root are read: by name, without regard to ASCII case.
INDEX insCompareIniFileNames(const CString &strFileName1, const CString &strFileName2);

// Whether a variable holds a path (a folder, a file, a program, a registry path or a command line) rather than
// a text: the tag files keep such a value as written, so "C:\Games\New\" stays a path and is no line break.
// The name's last key decides ("Shortcut01.TargetFile", "DlgLicense.LicenseFile"); a "Name" is a registry
// path in the sections "RegKey*" and "RegRead*" only.
BOOL insIsPathVariable(const CString &strVariable);
// A text value of a tag file as it is stored: backslash-n in either case becomes a line feed, the only escape.
CString insTagFileText(const CString &strValue);

// The custom ini file that a command-line argument names: its engine path when its extension is ".ini" in
// any case, else the empty text. Start-up gives it argument 1 and stores the result as "CustomIniFile".
CString insGetCustomIniFileName(const CString &strArgument);

// Whether a program path chooses uninstall mode: its file name matches "*Uninstall.*", without regard to
// ASCII case. Folder names play no part.
BOOL insIsUninstallProgram(const CString &strProgramPath);
// Whether a window of a program matches one close-applications pattern "<program pattern>:<title
// pattern>" (split at the first ":", wildcards "*" and "?", no case). A pattern without ":" matches nothing.
BOOL insMatchApplicationWindow(const CString &strPattern, const CString &strProgramPath, const CString &strTitle);
