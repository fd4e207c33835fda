#pragma once
// The editor's file and resource chooser: the browse list with a path line above it and a name box, a mask
// drop-down and two buttons below it. It opens one or several resources, chooses the name a resource is saved
// under, chooses resources to convert, or chooses a folder. From what the user typed or selected it decides
// whether it may close and which names it answers; the list's folder and view are kept per caller under an
// instance identifier in the preferences. guiBrowseFiles (gui/core/ResourceFileSaving.h) runs it.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/commondialogs/FileBrowseList.h"
#include "gui/core/ResourceMasks.h"

class IBaseControl;

class CFileBrowserDlg : public CCommonDialog {
  MD_DECLARE_CLASS(CFileBrowserDlg)
public:
  BOOL fbd_bResult = TRUE;
  CStaticStackArray<ResourceMask> fbd_armMasks;
  ULONG fbd_ulPurpose = 0;
  BOOL fbd_bSave = FALSE;
  BOOL fbd_bMulti = TRUE;
  CString fbd_strChosen;
  IDENT fbd_idInstance;
  CString fbd_strStartPath;
  BOOL fbd_bUseStartPath = FALSE;
  BOOL fbd_bResourceList = FALSE;
  BOOL fbd_bDirectoryMode = FALSE;
  CString fbd_strSubFolder;
  // A multiple selection accepted: read while the list exists, answered after the host is gone.
  CStaticStackArray<VirtualResource> fbd_avrSelection;
  IBaseControl *fbd_pibcList = nullptr; // valid while the host exists
  IBaseControl *fbd_pibcNameBox = nullptr;
  IBaseControl *fbd_pibcMaskDropDown = nullptr;
  IBaseControl *fbd_pibcOpenButton = nullptr;
  IBaseControl *fbd_pibcCancelButton = nullptr;

  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;

  // The list's operations, or null without a list (or a list control that offers none).
  CFileBrowseListOps *GetList();
  // The decision over the name box and the list (see guiValidateBrowserName); sets the chosen name and the
  // result when the dialog may end.
  BOOL Validate();

private:
  INDEX OnPathChanged(CGuiObject *pgoSender);
  INDEX OnSelectionChanged(CGuiObject *pgoSender);
  INDEX OnMaskChanged(CGuiObject *pgoSender);
  INDEX OnListActivated(CGuiObject *pgoSender);
  INDEX OnListDeactivated(CGuiObject *pgoSender);
  INDEX OnFileExecute(CGuiObject *pgoSender);
  INDEX OnNameExecute(CGuiObject *pgoSender);
  INDEX OnOpenButton(CGuiObject *pgoSender);
  INDEX OnCancelButton(CGuiObject *pgoSender);
  void StoreState();
};

// The open button's caption of a purpose ("" for none).
const char *guiGetFileBrowserButtonCaption(ULONG ulPurpose);
// The drop-down's text of a mask: "Textures (*.tex;*.tga;*)", or with a display text "Textures (<...>)".
CString guiGetFileBrowserMaskText(const ResourceMask &rm);

BOOL guiShowFileBrowser(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                        const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                        BOOL bUseStartPath, BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth, FLOAT fHeight);
