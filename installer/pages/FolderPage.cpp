#include "installer/pages/FolderPage.h"

#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/ShellLink.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "gui/core/NodeInterface.h"
#include "installer/InstallerInstance.h"
#include "installer/InstallerMessageBox.h"
#include "installer/pages/FolderChooser.h"
#include "installer/pages/FolderPaths.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgFolder, CInsDlgCommon, 1, MDO_CREATABLE)
  MD_MEMBER(dlg_sqSpaceRequired, "1")
MD_END_CLASS();

namespace {

constexpr SLONG GLUED = 300000; // a legacy value above 200000 is glued at 300000 minus it from the far edge

void ShowWarning(const CString &strText) {
  CStaticStackArray<CString> astrButtons;
  astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
  insShowMessageBox("", strText, IDENT("Icon.Warning"), astrButtons, 0, 0);
}

// The text box's value, in the system notation the user reads and types; what the user typed is its text
// until the page takes it.
void SetBoxText(IBaseControl *pibc, const CString &strText) {
  if (CEditControl *pec = guiGetEditControl(pibc)) pec->SetValueText(strText);
}
CString GetBoxText(IBaseControl *pibc) {
  CEditControl *pec = guiGetEditControl(pibc);
  return pec != nullptr ? pec->GetText() : CString();
}

ICaptionAugment *CaptionOf(IBaseControl *pibc) {
  CBaseControl *pbc = guiGetControl(pibc);
  return pbc == nullptr ? nullptr : ICaptionAugment::Find(pbc);
}

} // namespace

BOOL CInsDlgFolder::BuildControls() {
  if (!CInsDlgCommon::BuildControls()) return FALSE;
  const CString strLabel1 = dlg_pinInstance != nullptr ? dlg_pinInstance->ExpandVariables(GetKey("Label1")) : CString();
  const CString strLabel2 = dlg_pinInstance != nullptr ? dlg_pinInstance->ExpandVariables(GetKey("Label2")) : CString();

  // The folder picture at its own size.
  const SLONG aslImage[4] = {40, 15, 40, 15};
  IBaseControl *pibcImage = CreateControl(IDENT("Control.Image"), aslImage, IDENT());
  if (pibcImage != nullptr) {
    guiSetRelativeRect(pibcImage->GetNode(), CGNodeRect(CGNCFixed(40), CGNCFixed(15), CGNCAuto(), CGNCAuto()));
    guiGetControl(pibcImage)->SetImage(IDENT(), IDENT("InstallerImage.Folder"));
  }

  const SLONG aslLabel1[4] = {72, 26, GLUED - 10, 41};
  dlg_pibcLabel1 = CreateControl(IDENT("Control.Label"), aslLabel1, IDENT());
  guiControlSetCaption(dlg_pibcLabel1, strLabel1);
  const SLONG aslLabel2[4] = {40, 57, GLUED - 10, 87};
  dlg_pibcLabel2 = CreateControl(IDENT("Control.Label"), aslLabel2, IDENT());
  guiControlSetCaption(dlg_pibcLabel2, strLabel2);
  if (ICaptionAugment *pica = CaptionOf(dlg_pibcLabel2)) {
    pica->SetTextFlag4(TRUE);
    pica->SetTextFlag16(TRUE);
  }
  const SLONG aslFolder[4] = {40, 100, GLUED - 120, 120};
  // The box is one line high: the multi-line style's scroll bars would cover the whole of it, so the
  // single-line style, which scrolls its text with the cursor, holds the folder.
  dlg_pibcFolder = CreateControl(IDENT("Control.TextBox_SL"), aslFolder, IDENT());
  const SLONG aslBrowse[4] = {GLUED - 100, 100, GLUED - 20, 122};
  dlg_pibcBrowse = CreateControlEx("Control.Button", "", aslBrowse, strTranslate("VODOInstaller.Button.Browse=Browse"),
                                   "Execute event", static_cast<FDialogMethod>(&CInsDlgFolder::Browse));
  const SLONG aslRequired[4] = {40, GLUED - 45, GLUED - 10, GLUED - 30};
  dlg_pibcSpaceRequired = CreateControl(IDENT("Control.Label"), aslRequired, IDENT());
  const SLONG aslAvailable[4] = {40, GLUED - 25, GLUED - 10, GLUED - 10};
  dlg_pibcSpaceAvailable = CreateControl(IDENT("Control.Label"), aslAvailable, IDENT());

  dlg_strFolder = "<no folder>";
  SetBoxText(dlg_pibcFolder, dlg_strFolder);
  dlg_sqSpaceRequired = insParseRequiredSpace(dlg_pinInstance != nullptr ? dlg_pinInstance->GetVariable("RequiredSpace")
                                                                        : CString());
  guiControlSetCaption(dlg_pibcSpaceRequired,
                       strPrintF(strTranslate("VODOInstaller.SpaceRequired=Space required: %1MB"),
                                 insFormatMegabytes(dlg_sqSpaceRequired)));
  UpdateSpaceInfo(dlg_pinInstance != nullptr ? dlg_pinInstance->ExpandVariables(dlg_pinInstance->GetVariable("DestinationFolder"))
                                             : CString());
  return TRUE;
}

void CInsDlgFolder::UpdateSpaceInfo(const CString &strPath) {
  dlg_strFolder = insFolderWithSlash(strPath);
  // The Windows notation ("C:\Program Files\Game\"), as the user types it, not the host path behind it. A
  // destination of a tag file that is no folder on a drive (a network share, a name that no folder can hold)
  // is shown as written, so that Next names what is wrong with it, not with a path made of it.
  const BOOL bOnDrive = dlg_strFolder.GetChar(0) == '$';
  SetBoxText(dlg_pibcFolder, dlg_strFolder.IsEmpty() ? CString()
                             : bOnDrive              ? sysGetWindowsPath(filGetSystemPath(dlg_strFolder))
                                                     : strPath);
  // Such a text names no volume, so no space is shown for it, not even none.
  const SQUAD sqFree = bOnDrive ? filGetDiskFreeSpace(dlg_strFolder) : 0;
  guiControlSetCaption(dlg_pibcSpaceAvailable,
                       bOnDrive ? strPrintF(strTranslate("VODOInstaller.SpaceAvailable=Space available: %1MB"),
                                            insFormatMegabytes(sqFree))
                                : CString());
  if (ICaptionAugment *pica = CaptionOf(dlg_pibcSpaceAvailable)) {
    const BOOL bTooLittle = sqFree < dlg_sqSpaceRequired;
    pica->SetColor(IDENT(bTooLittle ? "Color.Red" : "Color.Black"));
    pica->SetFont(IDENT(bTooLittle ? "Font.Default_Bold" : "Font.Default_Normal"));
  }
  if (dlg_pinInstance != nullptr) dlg_pinInstance->SetVariable("DestinationFolder", dlg_strFolder);
}

BOOL CInsDlgFolder::TakeTypedFolder(CString &strError) {
  CString strFolder;
  if (!insCheckDestinationFolder(GetBoxText(dlg_pibcFolder), strFolder, strError)) {
    // The space line stands under the box: a text that names no folder has no free space to show, and the
    // figure of the folder kept would seem to be its.
    guiControlSetCaption(dlg_pibcSpaceAvailable, CString());
    return FALSE;
  }
  UpdateSpaceInfo(strFolder);
  return TRUE;
}

BOOL CInsDlgFolder::CanGoNext() {
  CString strError;
  if (!TakeTypedFolder(strError)) {
    ShowWarning(strError);
    return FALSE;
  }
  if (filGetDiskFreeSpace(dlg_strFolder) < dlg_sqSpaceRequired) {
    ShowWarning(strTranslate("VODOInstaller.NotEnoughSpace=There is not enough space to install there. Please free up "
                             "some disk space or choose another location."));
    return FALSE;
  }
  return TRUE;
}

BOOL CInsDlgFolder::OnGoBack() {
  // A text that cannot be the destination is left behind; "DestinationFolder" keeps the last good folder.
  CString strError;
  TakeTypedFolder(strError);
  return TRUE;
}

BOOL CInsDlgFolder::OnAccept() {
  // The box keeps the focus while Enter is handled, so no button would take the key: a folder typed and
  // confirmed goes on as with Next, when Next may be pressed.
  CBaseControl *pbcFolder = guiGetControl(dlg_pibcFolder);
  CBaseControl *pbcNext = guiGetControl(dlg_pibcNext);
  if (pbcFolder == nullptr || guiGetFocusedControl() != pbcFolder) return CInsDlgCommon::OnAccept();
  if (pbcNext != nullptr && guiIsNodeEnabled(pbcNext)) OnNext(pbcNext);
  return TRUE;
}

INDEX CInsDlgFolder::Browse(CGuiObject *) {
  CString strError;
  TakeTypedFolder(strError);
  CString strStart;
  CString strLeaf;
  insSplitFolderLeaf(dlg_strFolder, strStart, strLeaf);
  CString strChosen;
  if (insChooseFolder(strStart, strTranslate("VODOInstaller.DialogName.FolderBrowser=Destination folder"), strChosen)) {
    UpdateSpaceInfo(insJoinChosenFolder(strChosen, strLeaf));
  }
  return TRUE;
}
