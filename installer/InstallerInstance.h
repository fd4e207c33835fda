#pragma once
// The installer's single run-time object and the configuration it stands on: one table of named text values
// (the variables) that the built-in values about the machine, the ini tag files and the registry reads fill
// before the wizard starts, and that pages and actions read and write while it runs.
//
// Variable names compare without regard to ASCII case. A name that has been set, even to the empty text, is
// present; reading a name that is not present gives the empty text. Values are kept whole, whatever bytes
// they hold ("|" included).

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"

class CInstallationData;
class CStream;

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
  void SetVariable(const CString &strName, const CString &strValue);
  // The value, the empty text when the name is not present.
  CString GetVariable(const CString &strName) const;
  BOOL IsVariablePresent(const CString &strName) const;
  // Replaces each "<name>" whose trimmed name is present by its value, pass after pass (at most 10) until a
  // pass changes nothing. References to names that are not present stay as they are.
  CString ExpandVariables(const CString &strText) const;
  // The condition of a section, from its keys "ConditionVar", "ConditionValue" and "ConditionTerm": -1 when
  // the section has none or its term is unknown, 1 when it holds, 0 when it does not.
  INDEX EvaluateCondition(const CString &strSection) const;
  // Sets the values about the machine that tag files may refer to: the program files folder, the system
  // drive and root, the user name, the shell folders and the DirectX version.
  void SetBuiltInVariables();
  // Fills the table at the start of a run: the built-in values, every tag file, then the registry reads that
  // the sections "RegRead00" to "RegRead99" ask for. An error in a tag file is fatal.
  void InitVariables();
  // The registry reads: for each "RegRead%1" (00 to 99) whose keys "Name" and "Var" are both set, the
  // registry string that "Name" addresses is stored in the variable that "Var" names.
  void ReadRegistryVariables();

  // ---- tag files (InstallerTagFiles.cpp) -------------------------------------------------------------------

  // Reads every "*.ini" of the root in name order, then the file that "CustomIniFile" names; nothing at all
  // when the root holds no "*.ini". With bTranslatableOnly only translatable keys are stored, which puts the
  // current locale's texts in place after the locale changed. Throws on the first error.
  void LoadIniFiles(BOOL bTranslatableOnly);
  // Reads one tag file; throws a CSimpleException that names the file and the line on the first error (what
  // was stored before it stays), or the stream's exception when the file cannot be opened.
  void LoadTagFile(const CString &strFileName, BOOL bTranslatableOnly);
  // The reading of LoadTagFile from a stream positioned at the start of the text (a memory stream for
  // tests and fuzzing); strFileName is the name the messages give.
  void LoadTagStream(CStream &strm, const CString &strFileName, BOOL bTranslatableOnly);

  // ---- the installation (InstallActionList.cpp) --------------------------------------------------------

  // Appends the actions of an installation to the record's pending list (a record is made when there is none).
  void BuildActionList();
  // Loads the record of an earlier installation for uninstall mode; a file that cannot be loaded is fatal.
  void LoadInstallationData(const CString &strPath);
  // 1 when the marker of the disk is right (at once or after the user inserted it), 0 when the user gave up.
  INDEX WaitForDisk(INDEX iDiskNo);
  CInstallationData *GetInstallationData() const { return ii_pidData; }
  // Replaces the record, deleting the old one; the instance owns it.
  void SetInstallationData(CInstallationData *pid);

private:
  CInstallationData *ii_pidData = nullptr;
  // The variables as a key/value list with the delimiter "|" (core/base/TextPrimitives.h), which escapes
  // the delimiter inside names and values.
  CString ia_strVariables;
};

// The single instance; null before it is made and after it is gone.
CInstallerInstance *insGetInstallerInstance();

// The order in which the tag files of the root are read: by name, without regard to ASCII case.
INDEX insCompareIniFileNames(const CString &strFileName1, const CString &strFileName2);

// The custom ini file that a command-line argument names: its engine path when its extension is ".ini" in
// any case, else the empty text. Start-up gives it argument 1 and stores the result as "CustomIniFile".
CString insGetCustomIniFileName(const CString &strArgument);
