#pragma once
// The folder chooser of the destination folder page: the engine's own small dialog in place of an operating
// system's folder browser. It shows one folder at a time (the drives at the top), with a button for each
// of its subfolders, eight to a page, a button up to the parent and buttons to page through a long list;
// "OK" takes the folder shown, "Cancel" or Escape leaves it without a choice and Enter takes the folder.
//
// All folders are engine paths ending in "/"; "$/" stands for the list of drives.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/dialogs/Dialog.h"

// The subfolders of a folder in name order without regard to case (for "$/" the drives), as engine paths.
CStaticStackArray<CString> insListSubfolders(const CString &strFolder);
// The folder one level up: the drive list above a drive root, the drive list itself above the list.
CString insParentFolder(const CString &strFolder);
// The folder to open for a start that may not exist yet: the start or its nearest existing ancestor, the
// drive list when there is none.
CString insExistingFolder(const CString &strStart);

class CInsFolderChooserDlg : public CDialog {
  MD_DECLARE_CLASS(CInsFolderChooserDlg)
public:
  static constexpr INDEX ROWS = 8;          // subfolder buttons on a page
  static constexpr SLONG WIDTH = 360;       // the host's client area, inside its frame and title bar
  static constexpr SLONG HEIGHT = 300;

  CInsFolderChooserDlg();
  ~CInsFolderChooserDlg() override;

  BOOL CreateControls() override;
  // Enter takes the folder shown, Escape and a close of the box leave without a choice.
  BOOL OnAccept() override;
  BOOL OnReject() override;

  // Shows another folder from its first page on.
  void ShowFolder(const CString &strFolder);
  // The buttons' handler ("Execute event").
  INDEX OnButton(CGuiObject *pgoSender);

  CString fcd_strTitle;                       // shown above the folder
  CString fcd_strFolder;                      // the folder shown
  CStaticStackArray<CString> fcd_astrEntries; // its subfolders
  INDEX fcd_iFirst = 0;                       // the first subfolder on the page shown
  BOOL fcd_bChosen = FALSE;                   // OK or Enter took the folder

  IBaseControl *fcd_pibcFolder = nullptr; // the label that shows the folder; controls belong to the host
  IBaseControl *fcd_pibcUp = nullptr;
  IBaseControl *fcd_pibcPrevious = nullptr;
  IBaseControl *fcd_pibcNext = nullptr;
  IBaseControl *fcd_pibcOK = nullptr;
  IBaseControl *fcd_pibcCancel = nullptr;
  IBaseControl *fcd_apibcRows[ROWS] = {};

private:
  void UpdateControls();
};

// Makes the chooser, a modal dialog in a window of its own centred on the work panel, at the start folder (or its nearest existing ancestor) without
// running it; the caller holds one reference. Null, reported, without the button control.
CInsFolderChooserDlg *insCreateFolderChooser(const CString &strStart, const CString &strTitle);
// Runs the chooser modally at the start folder. TRUE with the chosen folder, FALSE
// (the folder untouched) when the user left without a choice or the chooser could not be made.
BOOL insChooseFolder(const CString &strStart, const CString &strTitle, CString &strFolder);
// The chooser that insChooseFolder runs now, or null; for tests that answer it from outside the loop.
CInsFolderChooserDlg *insGetRunningFolderChooser();
