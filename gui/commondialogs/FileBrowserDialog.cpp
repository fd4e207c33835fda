/*
 * Builds and runs the modal file browser and turns its outcome into a list of files and resources.
 * guiShowFileBrowser fills in a dialog object, creates it and runs it; CreateControls lays out the
 * controls and connects their events. Some handlers keep the path line, name box and filter in
 * step with the list; the accepting ones go through Validate, which records the answer in the
 * dialog's fields. Those fields are read after the modal run, when the controls may no longer be
 * used.
 */
#include "gui/commondialogs/FileBrowserDialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/SmartObject.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/Preferences.h"
#include "gui/core/ResourceFileSaving.h"

#include <string>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CFileBrowserDlg, CDialog, 3, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// OnPathChanged finds the path label again by this identifier; the other controls are kept as
// pointers in the dialog.
const char *const PATH_LABEL = "@@ File browser path info label control @@";
const char *const BROWSE_LIST = "@@ Resource browser control @@";
const char *const NAME_BOX = "@@ File browser file selection text control @@";
const char *const MASK_DROP_DOWN = "@@ File browser file mask drop down control @@";
const char *const OPEN_BUTTON = "@@ File browser open button @@";
const char *const CANCEL_BUTTON = "@@ File browser cancel button @@";

// Serves for coordinates counted from the right or bottom edge, a larger argument lying further
// in: the list ends at FromFar(44), 299956, just above the name box that starts at FromFar(43),
// 299957.
constexpr SLONG FromFar(SLONG sl) { return 300000 - sl; }

std::string Str(const CString &str) { return str.ConstData(); }

BOOL EndsWithNoCase(const std::string &str, const char *strSuffix) {
  const std::string strEnd = strSuffix;
  // The length test comes first because the subtraction would otherwise wrap around and make
  // substr throw.
  return str.size() >= strEnd.size() && CString(str.substr(str.size() - strEnd.size()).c_str()).EqualsNoCase(strSuffix);
}

} // namespace

const char *guiGetFileBrowserButtonCaption(ULONG ulPurpose) {
  switch (ulPurpose) {
  case RBP_OPEN_RESOURCE:
  case RBP_OPEN_RESOURCES: return "Open";
  case RBP_SAVE_RESOURCE: return "Save";
  case RBP_CONVERT_RESOURCE:
  case RBP_CONVERT_RESOURCES: return "Convert";
  case RBP_INSTALL_RESOURCES: return "Select";
  default: return "";
  }
}

CString guiGetFileBrowserMaskText(const ResourceMask &rm) {
  std::string str = Str(rm.rm_strCaption) + " (";
  if (rm.rm_strText.Length() > 0) {
    str += Str(rm.rm_strText);
  } else {
    str += Str(rm.rm_strFileMask);
    // The separator stands only between two non-empty parts: "*.tex" without classes gives
    // "(*.tex)".
    if (rm.rm_strFileMask.Length() > 0 && rm.rm_strClasses.Length() > 0) str += ";";
    str += Str(rm.rm_strClasses);
  }
  return CString((str + ")").c_str());
}

// Looked up on each call because the control pointer is valid only while the host exists. The cast
// gives null for a control that does not implement the list operations, so callers must test the
// result.
CFileBrowseListOps *CFileBrowserDlg::GetList() {
  if (fbd_pibcList == nullptr || GetHost() == nullptr) return nullptr;
  return dynamic_cast<CFileBrowseListOps *>(guiGetControl(fbd_pibcList));
}

// Works in a fixed order: controls, their contents, event connections, and last the first mask and
// the start path. Changes that these last steps signal thus find the handlers already connected.
BOOL CFileBrowserDlg::CreateControls() {
  if (GetHost() == nullptr) return FALSE;
  const SLONG aslLabel[4] = {2, 0, FromFar(0), 18};
  CreateControl(IDENT("Control.Label"), aslLabel, IDENT(PATH_LABEL));
  const SLONG aslList[4] = {0, 18, FromFar(0), FromFar(44)};
  fbd_pibcList = CreateControl(IDENT(fbd_bResourceList ? "Control.ResourceBrowseList" : "Control.ResourceBrowseListSystem"),
                               aslList, IDENT(BROWSE_LIST));
  const SLONG aslName[4] = {2, FromFar(43), FromFar(82), FromFar(23)};
  fbd_pibcNameBox = CreateControl(IDENT("Control.TextBox_Labeled_SL"), aslName, IDENT(NAME_BOX));
  const SLONG aslMasks[4] = {2, FromFar(21), FromFar(82), FromFar(1)};
  fbd_pibcMaskDropDown = CreateControl(IDENT("Control.DropDown"), aslMasks, IDENT(MASK_DROP_DOWN));
  const SLONG aslOpen[4] = {FromFar(80), FromFar(43), FromFar(2), FromFar(23)};
  fbd_pibcOpenButton = CreateControl(IDENT("Control.Button"), aslOpen, IDENT(OPEN_BUTTON));
  const SLONG aslCancel[4] = {FromFar(80), FromFar(21), FromFar(2), FromFar(1)};
  fbd_pibcCancelButton = CreateControl(IDENT("Control.Button"), aslCancel, IDENT(CANCEL_BUTTON));

  CFileBrowseListOps *pfblo = GetList();
  if (pfblo == nullptr) {
    // Without the list nothing can be chosen; the dialog still ends by Cancel, Escape or its close box.
    DBG_CODEGUARD_ONCE();
  } else {
    pfblo->SetMultiSelect(fbd_bMulti);
  }
  if (fbd_pibcNameBox != nullptr) {
    guiEditSetValueText(fbd_pibcNameBox, CString(""));
    guiEditSetLabel(fbd_pibcNameBox, CString(fbd_ulPurpose == RBP_INSTALL_RESOURCES ? "Directory:" : "File name:"));
    CreateSimpleEvent(fbd_pibcNameBox, IDENT("Execute event"), static_cast<FDialogMethod>(&CFileBrowserDlg::OnNameExecute));
  }
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(guiGetControl(fbd_pibcMaskDropDown));
  if (pddc != nullptr) {
    for (INDEX i = 0; i < fbd_armMasks.Count(); i++) {
      // The member's value is its index in fbd_armMasks, which OnMaskChanged reads back; its
      // identifier counts along, "Member 0" being the first mask.
      pddc->AddMember(guiGetFileBrowserMaskText(fbd_armMasks[i]), i, IDENT(strPrintF("Member %1", i).ConstData()), 0);
    }
  }
  if (fbd_pibcOpenButton != nullptr) guiGetControl(fbd_pibcOpenButton)->SetCaption(CString(guiGetFileBrowserButtonCaption(fbd_ulPurpose)));
  if (fbd_pibcCancelButton != nullptr) guiGetControl(fbd_pibcCancelButton)->SetCaption(CString("Cancel"));

  if (fbd_pibcList != nullptr) {
    CreateSimpleEvent(fbd_pibcList, IDENT("Path changed"), static_cast<FDialogMethod>(&CFileBrowserDlg::OnPathChanged));
    CreateSimpleEvent(fbd_pibcList, IDENT("Selection changed"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnSelectionChanged));
    // The name box shows the focused item, so a moved focus refreshes it just as a changed
    // selection does.
    CreateSimpleEvent(fbd_pibcList, IDENT("Focus changed"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnSelectionChanged));
    CreateSimpleEvent(fbd_pibcList, IDENT("Event.Activate"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnListActivated));
    CreateSimpleEvent(fbd_pibcList, IDENT("Event.Deactivate"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnListDeactivated));
    CreateSimpleEvent(fbd_pibcList, IDENT("File execute event"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnFileExecute));
  }
  if (pddc != nullptr) {
    CreateSimpleEvent(fbd_pibcMaskDropDown, IDENT("Value change"), static_cast<FDialogMethod>(&CFileBrowserDlg::OnMaskChanged));
  }
  if (fbd_pibcOpenButton != nullptr) {
    CreateSimpleEvent(fbd_pibcOpenButton, IDENT("Execute event"), static_cast<FDialogMethod>(&CFileBrowserDlg::OnOpenButton));
  }
  if (fbd_pibcCancelButton != nullptr) {
    CreateSimpleEvent(fbd_pibcCancelButton, IDENT("Execute event"),
                      static_cast<FDialogMethod>(&CFileBrowserDlg::OnCancelButton));
  }

  if (pddc != nullptr && fbd_armMasks.Count() > 0) pddc->SelectMember(IDENT("Member 0"), FALSE, TRUE);
  if (pfblo != nullptr) {
    // Sub-folder and mode are set before any path, since OnSelectionChanged asks the list for its
    // mode to decide what the name box shows.
    pfblo->SetSubFolderName(fbd_strSubFolder);
    pfblo->SetDirectoryMode(fbd_bDirectoryMode);
    // There are three ways to start: the state stored for this caller, the inside of a module file
    // ("Game/Core.module" is opened as "Game/Core.module|"), or the start path's folder with its
    // item focused.
    if (!fbd_bUseStartPath) {
      pfblo->RestoreState(fbd_idInstance);
    } else if (EndsWithNoCase(Str(fbd_strStartPath), ".module")) {
      pfblo->SetPath(CString((Str(fbd_strStartPath) + "|").c_str()));
    } else {
      pfblo->SetPath(strFileDir(fbd_strStartPath.ConstData()));
      pfblo->SelectPath(fbd_strStartPath);
    }
    guiSetFocusedControl(guiGetControl(fbd_pibcList));
  }
  return TRUE;
}

INDEX CFileBrowserDlg::OnPathChanged(CGuiObject *) {
  CBaseControl *pbcLabel = GetControl(IDENT(PATH_LABEL), TRUE, FALSE);
  CFileBrowseListOps *pfblo = GetList();
  if (pbcLabel == nullptr || pfblo == nullptr) return FALSE;
  pbcLabel->SetCaption(CString((Str(pfblo->GetDisplayPath(pfblo->GetPath())) + Str(pfblo->GetFilterText())).c_str()));
  return TRUE;
}

INDEX CFileBrowserDlg::OnSelectionChanged(CGuiObject *) {
  CFileBrowseListOps *pfblo = GetList();
  if (pfblo == nullptr || fbd_pibcNameBox == nullptr) return FALSE;
  CString strName;
  if (pfblo->IsDirectoryMode()) {
    const CString strFolder = pfblo->GetPath();
    // At a root the name stays empty, which clears the box.
    if (!pfblo->IsRootPath(strFolder)) {
      strName = strFolder;
      // With the folder "Art/" and the sub-folder "Props" the box shows "Art/Props/".
      if (fbd_strSubFolder.Length() > 0) strName = strPrintF("%1%2/", strName, fbd_strSubFolder);
      if (pfblo->GetPathKind(strName) == 1) strName = pfblo->GetDisplayPath(strName);
    }
  } else {
    CStaticStackArray<VirtualResource> avr;
    pfblo->GetSelection(avr);
    const CString strFocused = pfblo->GetFocusedPath();
    // Several selected items or a focused folder leave the name empty. For several items the box
    // has no say anyway, as guiValidateBrowserName then goes by the selection.
    if (avr.Count() <= 1 && strFocused.Length() > 0 && !pfblo->IsBrowsableDirectory(strFocused)) {
      strName = pfblo->GetItemName(strFocused);
    }
  }
  guiEditSetValueText(fbd_pibcNameBox, strName);
  return TRUE;
}

INDEX CFileBrowserDlg::OnMaskChanged(CGuiObject *) {
  CDropDownControl *pddc = dynamic_cast<CDropDownControl *>(guiGetControl(fbd_pibcMaskDropDown));
  CFileBrowseListOps *pfblo = GetList();
  if (pddc == nullptr || pfblo == nullptr) return FALSE;
  const INDEX iMember = pddc->FindMember(pddc->ddc_idSelected);
  if (iMember < 0) return FALSE;
  // The stored value, not the member's position, selects the mask; it is checked against the array
  // before use.
  const INDEX iMask = pddc->ddc_addmMembers[iMember].ddm_iValue;
  if (iMask < 0 || iMask >= fbd_armMasks.Count()) return FALSE;
  pfblo->SetMask(fbd_armMasks[iMask]);
  return TRUE;
}

INDEX CFileBrowserDlg::OnListActivated(CGuiObject *) {
  // Enter belongs to the list while it is active: it executes the focused file.
  DisableAccept();
  return 0;
}

INDEX CFileBrowserDlg::OnListDeactivated(CGuiObject *) {
  // Undoes OnListActivated, so that accepting works again once the list is left.
  EnableAccept();
  return 0;
}

// Does nothing but answer 1; the typed name is read by Validate when the dialog is accepted.
INDEX CFileBrowserDlg::OnNameExecute(CGuiObject *) { return 1; }

INDEX CFileBrowserDlg::OnOpenButton(CGuiObject *) {
  Accept();
  return 1;
}

INDEX CFileBrowserDlg::OnCancelButton(CGuiObject *) {
  Reject();
  return 1;
}

// On FALSE the result fields stay as they were, though the list may have moved or taken a new
// filter.
BOOL CFileBrowserDlg::Validate() {
  CFileBrowseListOps *pfblo = GetList();
  if (pfblo == nullptr || fbd_pibcNameBox == nullptr) return FALSE;
  CString strChosen;
  if (!guiValidateBrowserName(*pfblo, guiEditGetEnteredText(fbd_pibcNameBox), fbd_bSave, strChosen)) return FALSE;
  fbd_strChosen = strChosen;
  fbd_avrSelection.Clear();
  // An empty name means that the selection is the answer. It is fetched now because the list
  // cannot be asked once the host is gone.
  if (strChosen.Length() == 0) pfblo->GetSelection(fbd_avrSelection);
  fbd_bResult = TRUE;
  return TRUE;
}

void CFileBrowserDlg::StoreState() {
  if (CFileBrowseListOps *pfblo = GetList()) pfblo->StoreState(fbd_idInstance);
  guiSaveAllPreferences();
}

BOOL CFileBrowserDlg::OnAccept() {
  // Validating comes first because it may move the list; the state stored afterwards then holds
  // the new folder. It is stored even when the name is refused and the dialog stays open.
  const BOOL bOk = Validate();
  StoreState();
  return bOk;
}

INDEX CFileBrowserDlg::OnFileExecute(CGuiObject *) {
  // Stands in for OnAccept, because accepting is disabled while the list is active. Unlike there,
  // a refused name returns before the state is stored.
  if (!Validate()) return 1;
  StoreState();
  // The activation is the answer: the dialog closes without a reject pass.
  dlg_pdi->di_bAnswered = TRUE;
  Close();
  return 1;
}

BOOL CFileBrowserDlg::OnReject() {
  // Cancelling discards the answer but still stores the folder and view for the next run.
  fbd_bResult = FALSE;
  StoreState();
  return TRUE;
}

namespace {

// The last component of a path: the folder name the install purpose chooses into.
CString LastComponent(const std::string &strPath) {
  const size_t iSlash = strPath.find_last_of('/');
  return CString((iSlash == std::string::npos ? strPath : strPath.substr(iSlash + 1)).c_str());
}

} // namespace

BOOL guiShowFileBrowser(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                        const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                        BOOL bUseStartPath, BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth, FLOAT fHeight) {
  std::string strStart = Str(strStartPath);
  CString strSubFolder;
  if (ulPurpose == RBP_INSTALL_RESOURCES) {
    // The closing slash must go first, or the last component would be empty. "Art/Props/" becomes
    // "Art/Props", which splits into the sub-folder "Props" and the start path "Art/".
    if (!strStart.empty() && strStart.back() == '/') strStart.pop_back();
    strSubFolder = LastComponent(strStart);
    strStart.resize(strStart.size() - size_t(strSubFolder.Length()));
  }
  CFileBrowserDlg *pfbd = memNew<CFileBrowserDlg>();
  // This reference is held across the modal run and given up by the Release at the end, so the
  // answer has to be read out before that call.
  CSmartObject::AddRef(pfbd);
  pfbd->fbd_ulPurpose = ulPurpose;
  for (INDEX i = 0; i < arm.Count(); i++) pfbd->fbd_armMasks.Push(arm[i]);
  pfbd->fbd_bMulti = ulPurpose == RBP_OPEN_RESOURCES || ulPurpose == RBP_CONVERT_RESOURCES;
  pfbd->fbd_bSave = ulPurpose == RBP_SAVE_RESOURCE;
  pfbd->fbd_idInstance = idInstance;
  pfbd->fbd_strStartPath = strStart.c_str();
  pfbd->fbd_bUseStartPath = bUseStartPath;
  pfbd->fbd_bResourceList = bResourceList;
  pfbd->fbd_bDirectoryMode = bDirectoryMode;
  pfbd->fbd_strSubFolder = strSubFolder;

  Box2l box;
  guiGetCenteredBox(box, INDEX(fWidth), INDEX(fHeight));
  // The far corner is set again from the near one, so the box has exactly the requested size in
  // whole pixels.
  box.x1 = box.x0 + INDEX(fWidth);
  box.y1 = box.y0 + INDEX(fHeight);
  const CString strTitle(strCaption == nullptr ? "" : strCaption);
  BOOL bResult = FALSE;
  if (pfbd->Create(CGNodeRect(box), strTitle, IDENT(), CDL_CREATION_FLAGS, IDENT("Panel.Base"), nullptr) != nullptr) {
    pfbd->Activate();
    // The field starts as TRUE in the class. Reset here, it is TRUE after the run only if Validate
    // accepted something, so any other way of closing counts as cancelled.
    pfbd->fbd_bResult = FALSE;
    pfbd->DoModalListed();
    bResult = pfbd->fbd_bResult;
  }
  if (bResult) {
    // A single name gets its default extension before it is split into file and resource. Answers
    // are appended: what avrChosen already held stays, and on cancel it is not touched.
    if (pfbd->fbd_strChosen.Length() > 0) {
      CString strFile, strResource;
      resSplitResourcePath(guiAddDefaultExtension(pfbd->fbd_strChosen, pfbd->fbd_armMasks), strFile, strResource);
      avrChosen.Push(VirtualResource(strFile, strResource));
    } else {
      for (INDEX i = 0; i < pfbd->fbd_avrSelection.Count(); i++) avrChosen.Push(pfbd->fbd_avrSelection[i]);
    }
  }
  CSmartObject::Release(pfbd);
  return bResult;
}

namespace {

// guiBrowseFiles reaches the dialog through this registered function; removing the service sets it
// back to null.
void InstallFileBrowser() { guiSetBrowseFilesFunction(&guiShowFileBrowser); }
void RemoveFileBrowser() { guiSetBrowseFilesFunction(nullptr); }

} // namespace

SVC_DECLARE_SERVICE(FileBrowser, EngineGUI, 1, 100, SST_AUTOMATIC, InstallFileBrowser, RemoveFileBrowser);
