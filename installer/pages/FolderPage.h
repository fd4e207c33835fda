#pragma once
// CInsDlgFolder: the page on which the user chooses the installation folder. The folder shows in a text box
// with a Browse button beside it that opens the folder chooser; below stand the space the installation
// requires and the space free on the folder's volume, in red when it is too little. The global variable
// "DestinationFolder", which the action list and the later pages use, follows what the page shows whenever
// the typed folder is taken: by Browse, Next and Back.
//
// Keys: the page keys "Label1" and "Label2" (variables expanded); the global variables "RequiredSpace" (a
// number of bytes, optionally with "MB" or "kB") and "DestinationFolder" (read expanded, and written).
//
// A typed folder that cannot be a destination (empty, a drive's root, holding "|", not a full path) is
// refused on Next with a message, as is a volume without room; Back leaves such a text untaken.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "installer/pages/Frame.h"

class IBaseControl;

class CInsDlgFolder : public CInsDlgCommon {
  MD_DECLARE_CLASS(CInsDlgFolder)
public:
  BOOL BuildControls() override;
  // Takes the typed folder; FALSE, after telling the user why, when it cannot be the destination or its
  // volume has too little room.
  BOOL CanGoNext() override;
  // Takes the typed folder when it can be the destination.
  BOOL OnGoBack() override;
  // Enter in the folder box does what Next does; elsewhere it presses the focused button.
  BOOL OnAccept() override;

  // Shows a folder (an engine path; "/" is appended when missing): the text box, the free space and its
  // colour, and "DestinationFolder".
  void UpdateSpaceInfo(const CString &strPath);
  // The typed folder taken into the page: TRUE when it can be the destination, else FALSE with the reason
  // (the page keeps its folder, and the space line under the box shows no figure).
  BOOL TakeTypedFolder(CString &strError);
  // The Browse button's handler: the chooser opens at the parent of the folder, and the folder's own name
  // is kept below the folder chosen.
  INDEX Browse(CGuiObject *pgoSender);

  IBaseControl *dlg_pibcLabel1 = nullptr; // the controls belong to the host
  IBaseControl *dlg_pibcLabel2 = nullptr;
  IBaseControl *dlg_pibcBrowse = nullptr;
  IBaseControl *dlg_pibcFolder = nullptr;
  IBaseControl *dlg_pibcSpaceRequired = nullptr;
  IBaseControl *dlg_pibcSpaceAvailable = nullptr;
  SQUAD dlg_sqSpaceRequired = 0;
  CString dlg_strFolder; // an engine path ending in "/"
};
