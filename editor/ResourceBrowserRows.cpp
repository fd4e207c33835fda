// The resource browser's rows: a parent, drive, directory or file row with its cells and preview pictures.

#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserInternal.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/ObjectClipboard.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceStock.h"
#include "core/base/Exception.h"
#include "core/base/Date.h"
#include "core/platform/KeyTable.h"
#include "core/platform/KeyboardState.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "editor/ThumbnailCache.h"
#include "gui/augments/InfoTipAugment.h"
#include "gui/controls/DropDownControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/DataDrag.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

// ---- Rows ---------------------------------------------------------------------------------------------------

namespace {

// The eight cells, by column: cells not given are plain empty ones.
void AddCells(CResourceBrowseItem *prbi, CListControlSubItem *aplcs[8]) {
  for (INDEX i = 0; i < 8; i++) {
    if (aplcs[i] != nullptr) prbi->AddSubItem(i, aplcs[i]);
    else prbi->AddEmptySubItem(i);
  }
}

CStringSubItem *TextCell(const CString &str) {
  CStringSubItem *pssi = memNew<CStringSubItem>();
  pssi->ssi_strText = str;
  return pssi;
}

CIconSubItem *IconCell(IDENT idIcon) {
  CIconSubItem *pics = memNew<CIconSubItem>();
  pics->ics_idIcon = idIcon;
  return pics;
}

template <class T> T *PictureCell(const Ptr<CTexture> &ptx) {
  T *pfps = memNew<T>();
  pfps->fps_ptrTexture = ptx;
  return pfps;
}

// What a file row shows of its file: size (-1 when found nowhere), the read-only mark, the time when it could
// be read.
struct CFileFacts {
  SQUAD ff_sqSize = -1;
  BOOL ff_bReadOnly = FALSE;
  BOOL ff_bTime = FALSE;
  Time ff_tmChanged;
};

// A file on the disk is asked one question of the host, in the file layer's order (the disk first unless
// archives are preferred and hold it): a listing of many thousand files would otherwise resolve each path's
// case and ask three questions of each.
CFileFacts ReadFileFacts(const CString &strFile) {
  CFileFacts ff;
  if (!fil_bPreferZips || !filFileExistsInArchives(strFile)) {
    if (filGetDiskFileFacts(strFile, ff.ff_sqSize, ff.ff_bReadOnly, ff.ff_tmChanged)) {
      ff.ff_bTime = TRUE;
      return ff;
    }
  }
  ff.ff_sqSize = filGetFileSize(strFile);
  if (ff.ff_sqSize < 0) return ff;
  ff.ff_bReadOnly = filIsReadOnly(strFile);
  try {
    ff.ff_tmChanged = filGetFileTime_t(strFile);
    ff.ff_bTime = TRUE;
  } catch (const CException &) {
    // The file went between the two questions: the date stays empty, as for a missing file.
  }
  return ff;
}

enum { FILE_PREVIEW = 0, DIRECTORY_PREVIEW = 1, PARENT_PREVIEW = 2 };
const char *const PREVIEW_PICTURES[3] = {
    "Content/TelmoraEditor2/Gui/Default/FilePreview.tga",
    "Content/TelmoraEditor2/Gui/Default/DirectoryPreview.tga",
    "Content/TelmoraEditor2/Gui/Default/ParentDirectoryPreview.tga",
};

} // namespace

Ptr<CTexture> CResourceBrowserControl::PreviewPicture(INDEX iPicture) {
  if (!rbc_abPreviewTried[iPicture]) {
    rbc_abPreviewTried[iPicture] = TRUE;
    CFilePreviewSubItem fps;
    fps.SetTexturePath(CString(PREVIEW_PICTURES[iPicture]));
    rbc_aptxPreviews[iPicture] = fps.fps_ptrTexture;
  }
  return rbc_aptxPreviews[iPicture];
}

// A folder-like row (the parent, a drive, a folder): its picture, icon and name, and "<DIR>" right-aligned in
// the size column.
void CResourceBrowserControl::AddFolderRow(CResourceBrowseItem *prbi, CListControlSubItem *plcsPicture, IDENT idIcon,
                                           const CString &strName) {
  CListControlSubItem *aplcs[8] = {plcsPicture, IconCell(idIcon), TextCell(strName), nullptr,
                                   TextCell(CString("<DIR>")), nullptr, nullptr, nullptr};
  static_cast<CStringSubItem *>(aplcs[4])->ssi_eAlign = 2;
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}

void CResourceBrowserControl::AddParentItem(const CString &strPath) {
  CResourceBrowseParentItem *prbi = memNew<CResourceBrowseParentItem>();
  prbi->SetPath(strPath);
  AddFolderRow(prbi, PictureCell<CParentPreviewSubItem>(PreviewPicture(PARENT_PREVIEW)),
               guiGetBrowserDirectoryIcon(strPath, FALSE), CString(".."));
}

void CResourceBrowserControl::AddDriveItem(const CString &strPath) {
  CResourceBrowseDriveItem *prbi = memNew<CResourceBrowseDriveItem>();
  prbi->SetPath(strPath);
  AddFolderRow(prbi, PictureCell<CDirectoryPreviewSubItem>(PreviewPicture(DIRECTORY_PREVIEW)), IDENT("DrivesIcon"),
               guiGetBrowserItemName(strPath));
}

void CResourceBrowserControl::AddDirectoryItem(const CString &strPath) {
  CResourceBrowseDirectoryItem *prbi = memNew<CResourceBrowseDirectoryItem>();
  prbi->SetPath(strPath);
  IDENT idIcon;
  switch (guiGetBrowserPathKind(strPath)) {
  case BPK_DISK: idIcon = IDENT("DirectoryIcon"); break;
  case BPK_CUSTOMTREE: idIcon = guiGetBrowserDirectoryIcon(strPath, FALSE); break;
  default: break;
  }
  AddFolderRow(prbi, PictureCell<CDirectoryPreviewSubItem>(PreviewPicture(DIRECTORY_PREVIEW)), idIcon,
               guiGetBrowserItemName(strPath));
}

void CResourceBrowserControl::AddFileItem(const CString &strPath) {
  static const IDENT s_idFileIcon("Icon.BlankFile");
  static const IDENT s_idReadOnlyIcon("Icon.InvalidFile");
  CResourceBrowseFileItem *prbi = memNew<CResourceBrowseFileItem>();
  prbi->SetPath(strPath);
  CBrowseFileTexts bft = rbiGetFileTexts(strPath, guiGetBrowserItemName(strPath));
  CFilePreviewSubItem *pfps = nullptr;
  CThumbnail *ptbn = guiGetThumbnail(strPath);
  if (ptbn != nullptr) {
    pfps = memNew<CTexturePreviewSubItem>();
    pfps->SetTexture(ptbn);
    pfps->fps_bHasPreview = TRUE;
    if (ptbn->tbn_strUserName.Length() > 0) bft.bft_strName = ptbn->tbn_strUserName;
  } else {
    pfps = PictureCell<CFilePreviewSubItem>(PreviewPicture(FILE_PREVIEW));
  }
  // The texts already hold the file name of the item's own name; only a thumbnail's name makes another.
  if (ptbn != nullptr && ptbn->tbn_strUserName.Length() > 0) {
    bft.bft_strFileName = bft.bft_strExtension.Length() > 0
                              ? rbcText(rbcStr(bft.bft_strName) + "." + rbcStr(bft.bft_strExtension))
                              : bft.bft_strName;
  }
  // A plain file's path is its file part as it is; only a resource path is split.
  const bool bResourcePath = std::strchr(strPath.ConstData(), '|') != nullptr;
  CString strFile, strName;
  if (bResourcePath) resSplitResourcePath(strPath, strFile, strName);
  const CFileFacts ff = ReadFileFacts(bResourcePath ? strFile : strPath);
  CSizeSubItem *pszs = memNew<CSizeSubItem>();
  pszs->SetSize(ff.ff_sqSize);
  CListControlSubItem *plcsDate = nullptr;
  if (ff.ff_bTime) {
    CDateSubItem *pdts = memNew<CDateSubItem>();
    pdts->SetTime(ff.ff_tmChanged);
    plcsDate = pdts;
  }
  CListControlSubItem *aplcs[8] = {pfps,
                                   IconCell(ff.ff_bReadOnly ? s_idReadOnlyIcon : s_idFileIcon),
                                   TextCell(bft.bft_strName),
                                   TextCell(bft.bft_strExtension),
                                   pszs,
                                   TextCell(bft.bft_strFileName),
                                   nullptr,
                                   plcsDate};
  AddCells(prbi, aplcs);
  AddItem(prbi, FALSE, FALSE);
}
