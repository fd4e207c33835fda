#include "installer/pages/FolderChooser.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/platform/DriveTable.h"
#include "core/platform/ShellLink.h"
#include "core/meta/Registration.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

#include <algorithm>
#include <vector>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsFolderChooserDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr SLONG GLUED = 300000; // a legacy value above 200000 is glued at 300000 minus it from the far edge
constexpr SLONG ROW_TOP = 62;
constexpr SLONG ROW_PITCH = 24;
constexpr SLONG ROW_HEIGHT = 22;

std::vector<CInsFolderChooserDlg *> &RunningChoosers() {
  static std::vector<CInsFolderChooserDlg *> s_apfcd;
  return s_apfcd;
}

BOOL IsDriveList(const CString &strFolder) { return strFolder == "$/"; }

// Folders below the root directory have relative engine paths too; the chooser keeps absolute ones, which
// stay the same folder whatever the root is.
CString AbsoluteFolder(const CString &strFolder) {
  if (strFolder.GetChar(0) == '$') return strFolder;
  return "$" + sysHostPathToDrivePath(filGetSystemPath(strFolder));
}

// What a subfolder's button shows: its own name, or the drive's letter and colon.
CString EntryCaption(const CString &strEntry) {
  CString str = strEntry;
  while (strHasSuffix(str, "/")) str.TrimRight(1);
  if (str.GetChar(0) == '$' && str.Length() == 3) return strMid(str, 1, 2);
  const INDEX iSlash = strFindCharReverse(str, '/');
  return iSlash < 0 ? str : strMid(str, iSlash + 1, str.Length());
}

// The lock and the visibility change only when the state does: disabling a disabled node, or showing a
// shown one, is a fault that the toolkit reports.
void SetEnabled(IBaseControl *pibc, BOOL bEnabled) {
  CGuiNode *pgn = pibc == nullptr ? nullptr : pibc->GetNode();
  if (pgn == nullptr || guiIsNodeEnabled(pgn) == bEnabled) return;
  if (bEnabled) {
    guiEnableNode(pgn);
  } else {
    guiDisableNode(pgn);
  }
}

void SetControlCaption(IBaseControl *pibc, const CString &strCaption) {
  CBaseControl *pbc = guiGetControl(pibc);
  if (pbc != nullptr) pbc->SetCaption(strCaption);
}

} // namespace

CStaticStackArray<CString> insListSubfolders(const CString &strFolder) {
  const CStaticStackArray<CString> astrListed = filFindFiles(strFolder, "*");
  std::vector<CString> astrFolders;
  for (const CString &str : astrListed) {
    if (strHasSuffix(str, "/")) astrFolders.push_back(AbsoluteFolder(str));
  }
  // The drives keep their letters' order.
  if (!IsDriveList(strFolder)) {
    std::stable_sort(astrFolders.begin(), astrFolders.end(),
                     [](const CString &str1, const CString &str2) { return strCompareNoCase(str1, str2) < 0; });
  }
  CStaticStackArray<CString> astrResult;
  for (const CString &str : astrFolders) astrResult.Push(str);
  return astrResult;
}

CString insParentFolder(const CString &strFolder) {
  if (IsDriveList(strFolder)) return strFolder;
  CString strParent = filGetParentDir(strFolder);
  // The empty path is the root directory, a folder like any other.
  strParent = AbsoluteFolder(strParent);
  if (strParent == AbsoluteFolder(strFolder)) return "$/";
  if (!strHasSuffix(strParent, "/")) strParent += "/";
  return strParent;
}

CString insExistingFolder(const CString &strStart) {
  if (strStart.IsEmpty()) return "$/";
  CString strFolder = AbsoluteFolder(strStart);
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  for (INDEX i = 0; i < 256 && !IsDriveList(strFolder); i++) {
    if (filIsDirectory(strFolder)) return strFolder;
    strFolder = insParentFolder(strFolder);
  }
  return "$/";
}

CInsFolderChooserDlg::CInsFolderChooserDlg() { fcd_astrEntries.ssa_ctGrowStep = 16; }

CInsFolderChooserDlg::~CInsFolderChooserDlg() = default;

BOOL CInsFolderChooserDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  const SLONG aslFolder[4] = {10, 8, GLUED - 10, 28};
  fcd_pibcFolder = CreateControl(IDENT("Control.Label"), aslFolder, IDENT());

  const FDialogMethod pfButton = static_cast<FDialogMethod>(&CInsFolderChooserDlg::OnButton);
  const SLONG aslUp[4] = {10, 34, 90, 56};
  fcd_pibcUp = CreateControlEx("Control.Button", "", aslUp, strTranslate("VODOInstaller.FolderChooser.Up=&Up"),
                               "Execute event", pfButton);
  const SLONG aslPrevious[4] = {96, 34, 136, 56};
  fcd_pibcPrevious = CreateControlEx("Control.Button", "", aslPrevious, "<", "Execute event", pfButton);
  const SLONG aslNext[4] = {142, 34, 182, 56};
  fcd_pibcNext = CreateControlEx("Control.Button", "", aslNext, ">", "Execute event", pfButton);
  for (INDEX i = 0; i < ROWS; i++) {
    const SLONG slTop = ROW_TOP + ROW_PITCH * i;
    const SLONG aslRow[4] = {10, slTop, GLUED - 10, slTop + ROW_HEIGHT};
    fcd_apibcRows[i] = CreateControlEx("Control.Button", "", aslRow, "", "Execute event", pfButton);
  }
  const SLONG aslOK[4] = {GLUED - 176, GLUED - 32, GLUED - 96, GLUED - 10};
  fcd_pibcOK = CreateControlEx("Control.Button", "", aslOK, strTranslate("VODOInstaller.ButtonOk=&Ok"),
                               "Execute event", pfButton);
  const SLONG aslCancel[4] = {GLUED - 88, GLUED - 32, GLUED - 8, GLUED - 10};
  fcd_pibcCancel = CreateControlEx("Control.Button", "", aslCancel,
                                   strTranslate("VODOInstaller.ButtonCancel=Cancel"), "Execute event", pfButton);
  // Without buttons nothing could be chosen; the chooser is not made at all then.
  if (fcd_pibcOK == nullptr || fcd_pibcCancel == nullptr) return FALSE;
  ShowFolder(fcd_strFolder);
  return TRUE;
}

BOOL CInsFolderChooserDlg::OnAccept() {
  // The drive list is no folder to install to.
  if (IsDriveList(fcd_strFolder)) return FALSE;
  fcd_bChosen = TRUE;
  return TRUE;
}

BOOL CInsFolderChooserDlg::OnReject() {
  fcd_bChosen = FALSE;
  return TRUE;
}

void CInsFolderChooserDlg::ShowFolder(const CString &strFolder) {
  fcd_strFolder = strFolder;
  fcd_astrEntries = insListSubfolders(strFolder);
  fcd_iFirst = 0;
  UpdateControls();
}

void CInsFolderChooserDlg::UpdateControls() {
  const BOOL bDrives = IsDriveList(fcd_strFolder);
  SetControlCaption(fcd_pibcFolder, bDrives ? CString(strTranslate("VODOInstaller.FolderChooser.Drives=Drives"))
                                     : sysGetWindowsPath(filGetSystemPath(fcd_strFolder)));
  for (INDEX i = 0; i < ROWS; i++) {
    CGuiNode *pgn = fcd_apibcRows[i] == nullptr ? nullptr : fcd_apibcRows[i]->GetNode();
    if (pgn == nullptr) continue;
    const INDEX iEntry = fcd_iFirst + i;
    if (iEntry < fcd_astrEntries.Count()) {
      SetControlCaption(fcd_apibcRows[i], EntryCaption(fcd_astrEntries[iEntry]));
      if (guiIsNodeHidden(pgn)) guiShowNodeLegacy(pgn);
    } else {
      SetControlCaption(fcd_apibcRows[i], "");
      if (!guiIsNodeHidden(pgn)) guiHideNodeLegacy(pgn);
    }
  }
  SetEnabled(fcd_pibcUp, !bDrives);
  SetEnabled(fcd_pibcPrevious, fcd_iFirst > 0);
  SetEnabled(fcd_pibcNext, fcd_iFirst + ROWS < fcd_astrEntries.Count());
  SetEnabled(fcd_pibcOK, !bDrives);
  Invalidate();
}

INDEX CInsFolderChooserDlg::OnButton(CGuiObject *pgoSender) {
  const auto Is = [pgoSender](IBaseControl *pibc) {
    return pibc != nullptr && pgoSender != nullptr && guiGetControl(pibc) == pgoSender;
  };
  if (Is(fcd_pibcOK)) {
    Accept();
  } else if (Is(fcd_pibcCancel)) {
    Reject();
  } else if (Is(fcd_pibcUp)) {
    ShowFolder(insParentFolder(fcd_strFolder));
  } else if (Is(fcd_pibcPrevious)) {
    fcd_iFirst = std::max<INDEX>(fcd_iFirst - ROWS, 0);
    UpdateControls();
  } else if (Is(fcd_pibcNext)) {
    if (fcd_iFirst + ROWS < fcd_astrEntries.Count()) fcd_iFirst += ROWS;
    UpdateControls();
  } else {
    for (INDEX i = 0; i < ROWS; i++) {
      if (!Is(fcd_apibcRows[i])) continue;
      const INDEX iEntry = fcd_iFirst + i;
      // The row's subfolder: copied, since showing it replaces the list.
      if (iEntry < fcd_astrEntries.Count()) ShowFolder(CString(fcd_astrEntries[iEntry]));
      break;
    }
  }
  return 1;
}

CInsFolderChooserDlg *insCreateFolderChooser(const CString &strStart, const CString &strTitle) {
  if (guiFindObjectKind(IDENT("Control.Button")) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  CInsFolderChooserDlg *pfcd = memNew<CInsFolderChooserDlg>();
  CSmartObject::AddRef(pfcd);
  pfcd->fcd_strTitle = strTitle;
  pfcd->fcd_strFolder = insExistingFolder(strStart);
  // A dialog of its own over the installer's window, as a message box is: its own window with a frame, a
  // title bar and the panels' background, modal, centred on the work panel (on the screen without one), so
  // that no control of the page underneath shows through it.
  Box2l box;
  guiGetCenteredBox(box, CInsFolderChooserDlg::WIDTH, CInsFolderChooserDlg::HEIGHT);
  const ULONG ulFlags = DCF_BORDER | DCF_FIXEDSIZE | DCF_TITLEBAR | DCF_MODAL;
  if (pfcd->Create(CGNodeRect(box), strTitle, IDENT(), ulFlags, IDENT("Panel.Base"), nullptr) == nullptr) {
    CSmartObject::Release(pfcd);
    return nullptr;
  }
  // The controls are laid out for a client area of WIDTH x HEIGHT: the frame and the title bar come on top.
  CGuiNode *pgnHost = pfcd->GetHost();
  const Box2l boxAbs = guiGetAbsoluteBox(pgnHost);
  const Box2l boxClient = guiGetClientBox(pgnHost);
  const SLONG slWidth = CInsFolderChooserDlg::WIDTH + boxAbs.GetWidth() - boxClient.GetWidth();
  const SLONG slHeight = CInsFolderChooserDlg::HEIGHT + boxAbs.GetHeight() - boxClient.GetHeight();
  Box2l boxWhole;
  guiGetCenteredBox(boxWhole, slWidth, slHeight);
  boxWhole.x1 = boxWhole.x0 + slWidth;
  boxWhole.y1 = boxWhole.y0 + slHeight;
  guiSetRelativeBox(pgnHost, boxWhole);
  return pfcd;
}

BOOL insChooseFolder(const CString &strStart, const CString &strTitle, CString &strFolder) {
  CInsFolderChooserDlg *pfcd = insCreateFolderChooser(strStart, strTitle);
  if (pfcd == nullptr) return FALSE;
  RunningChoosers().push_back(pfcd);
  pfcd->Activate();
  pfcd->DoModal();
  RunningChoosers().erase(std::find(RunningChoosers().begin(), RunningChoosers().end(), pfcd));
  const BOOL bChosen = pfcd->fcd_bChosen;
  if (bChosen) strFolder = pfcd->fcd_strFolder;
  // A run that ended otherwise than by its own buttons (the window going) leaves no host behind.
  if (pfcd->GetHost() != nullptr) pfcd->Destroy();
  CSmartObject::Release(pfcd);
  return bChosen;
}

CInsFolderChooserDlg *insGetRunningFolderChooser() {
  return RunningChoosers().empty() ? nullptr : RunningChoosers().back();
}
