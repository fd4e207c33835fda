#pragma once
// The rows and cells of the resource browser. A row is one entry of the folder shown: a drive, a folder, the
// ".." row, or a file (or a resource inside a file); every row holds eight cells in the browser's column
// order (preview, small icon, name, extension, size, file name, information, date). Rows order ".." first
// and folders before files whatever the column and direction; rows that come from an archive only are tinted.
// The cells are plain list cells, so other lists may use them too.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/resources/SmartObject.h"
#include "gui/controls/ListControl.h"
#include "gui/controls/StringSubItem.h"

class CResource;
class CResourceBrowserControl;
class CTexture;
class CThumbnail;

// ---- Cells ------------------------------------------------------------------------------------------------

// A byte count, right-aligned; -1 for a file whose size could not be read. Sizes are 64-bit throughout: a
// file past 2 GB sorts and prints as it is.
class CSizeSubItem : public CStringSubItem {
  MD_DECLARE_CLASS(CSizeSubItem)
public:
  SQUAD szs_sqSize = -1;

  CSizeSubItem() { ssi_eAlign = 2; }
  void SetSize(SQUAD sqSize);
  INDEX Compare(CListControlSubItem *plcsOther, BOOL bAscending) override;
};

// A modification time, centred.
class CDateSubItem : public CStringSubItem {
  MD_DECLARE_CLASS(CDateSubItem)
public:
  Time dts_tTime;

  CDateSubItem() { ssi_eAlign = 1; }
  void SetTime(Time tm);
  INDEX Compare(CListControlSubItem *plcsOther, BOOL bAscending) override;
};

// A registered icon centred in the cell.
class CIconSubItem : public CListControlSubItem {
  MD_DECLARE_CLASS(CIconSubItem)
public:
  IDENT ics_idIcon;

  SLONG GetHeight() override;
  SLONG GetWidth() override;
  BOOL Paint(CDrawPort *pdp) override;
};

// A picture scaled down (never up) to fit the cell and centred; pictures with alpha over a light gradient.
class CFilePreviewSubItem : public CListControlSubItem {
  MD_DECLARE_CLASS(CFilePreviewSubItem)
public:
  Ptr<CTexture> fps_ptrTexture;
  BOOL fps_bHasPreview = FALSE;

  // The texture at an engine path; a texture that fails to load leaves the cell empty (logged).
  void SetTexturePath(const CString &strPath);
  // The thumbnail's picture (a counted reference: the thumbnail may go with its folder later).
  void SetTexture(CThumbnail *ptbn);
  SLONG GetHeight() override;
  SLONG GetWidth() override;
  BOOL Paint(CDrawPort *pdp) override;
  BOOL HasPreview() const { return fps_bHasPreview; }
};

class CTexturePreviewSubItem : public CFilePreviewSubItem {
  MD_DECLARE_CLASS(CTexturePreviewSubItem)
};
class CDirectoryPreviewSubItem : public CFilePreviewSubItem {
  MD_DECLARE_CLASS(CDirectoryPreviewSubItem)
};
class CParentPreviewSubItem : public CFilePreviewSubItem {
  MD_DECLARE_CLASS(CParentPreviewSubItem)
};

// The box a picture of the size takes in a cell of the size: scaled by the smaller ratio, at most 1, and
// centred. An empty picture or cell gives an empty box.
Box2l rbiFitPicture(SLONG slPictureW, SLONG slPictureH, SLONG slCellW, SLONG slCellH);

// ---- Rows -------------------------------------------------------------------------------------------------

class CResourceBrowseItem : public CListControlItem {
  MD_DECLARE_CLASS(CResourceBrowseItem)
public:
  CString rbi_strPath;
  BOOL rbi_bFromArchive = FALSE;
  Ptr<CResource> rbi_ptrResource;

  // Stores the path and notes whether the entry comes from a mounted archive (only there, or also on disk
  // while archives are preferred).
  void SetPath(const CString &strPath);
  CResourceBrowserControl *GetBrowser() const;
  // Folder-like rows (drives, folders, "..") sort above files.
  virtual BOOL IsDirectoryRow() const { return FALSE; }
  virtual BOOL IsParentRow() const { return FALSE; }
  BOOL HasPreview() const;
  // Whether a cell has a preview, found once: a row's cells do not change after it is built, and sorting asks
  // for every comparison.
  mutable INDEX rbi_iHasPreview = -1;
  // The source files of the row's resource; a resource that fails to load is logged and adds nothing.
  void GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag);

  INDEX HasInfoTip() override;
  INDEX CreateInfoTip() override;
  BOOL Paint(CDrawPort *pdp) override;
  ListViewMode GetViewMode() override;
  INDEX Compare(CListControlItem *plciOther, INDEX iColumn) override;
};

class CResourceBrowseDriveItem : public CResourceBrowseItem {
  MD_DECLARE_CLASS(CResourceBrowseDriveItem)
public:
  CResourceBrowseDriveItem() { lci_bFilterable = FALSE; }
  BOOL IsDirectoryRow() const override { return TRUE; }
  INDEX OnExecute() override;
  INDEX VetoSelect() override { return 1; }
};

class CResourceBrowseDirectoryItem : public CResourceBrowseItem {
  MD_DECLARE_CLASS(CResourceBrowseDirectoryItem)
public:
  CResourceBrowseDirectoryItem() { lci_bFilterable = FALSE; }
  BOOL IsDirectoryRow() const override { return TRUE; }
  INDEX OnExecute() override;
};

class CResourceBrowseParentItem : public CResourceBrowseItem {
  MD_DECLARE_CLASS(CResourceBrowseParentItem)
public:
  CResourceBrowseParentItem() { lci_bFilterable = FALSE; }
  BOOL IsDirectoryRow() const override { return TRUE; }
  BOOL IsParentRow() const override { return TRUE; }
  INDEX OnExecute() override;
  INDEX VetoSelect() override { return 1; }
};

class CResourceBrowseFileItem : public CResourceBrowseItem {
  MD_DECLARE_CLASS(CResourceBrowseFileItem)
public:
  INDEX OnExecute() override;
};

class CResourceBrowseTextureItem : public CResourceBrowseItem {
  MD_DECLARE_CLASS(CResourceBrowseTextureItem)
public:
  INDEX OnExecute() override;
};

// A row for an object held by handle elsewhere (its list keeps the object's handle as the row's user data).
class CResourceListItem : public CListControlItem {
  MD_DECLARE_CLASS(CResourceListItem)
};

// The texts of a file row: the item name cut before its last ".", the extension without its dot (empty for
// an entry inside a file), and the two joined again.
struct CBrowseFileTexts {
  CString bft_strName;
  CString bft_strExtension;
  CString bft_strFileName;
};
CBrowseFileTexts rbiGetFileTexts(const CString &strPath, const CString &strItemName);
// The browser's row order of two rows that have a preview or not under the user's sorting style; installed
// as the tie-break of text cells.
INDEX rbiPreviewRowOrder(CListControlItem *plciA, CListControlItem *plciB);
