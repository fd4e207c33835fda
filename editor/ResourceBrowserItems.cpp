/*
 * Gives the resource browser's rows and cells their behaviour: measuring, painting, sorting, info
 * tips and what executing a row does. A row works from its stored path: folder-like rows and
 * module files go back to the browser through Browse, while other files send it an event. Sorting
 * goes from row to cell, as the row first settles the parent row and folders and only then asks
 * the two cells of the column. The row and its preview cell both read the view mode and thumbnail
 * style through the list that owns the row, so a row outside a browser falls back to plain list
 * behaviour.
 */
#include "editor/ResourceBrowserItems.h"

#include "core/base/Console.h"
#include "core/base/Date.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceStock.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserPreferences.h"
#include "editor/ThumbnailCache.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/Texture.h"
#include "gui/augments/InfoTips.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/PaintingPrimitives.h"
#include "core/platform/KeyTable.h"
#include "gui/core/CommandRouter.h"

#include <algorithm>
#include <cstring>
#include <string>

MD_MODULE("EngineGui");

// The second name in each registration is the direct C++ base class from the header; the two have
// to change together.
MD_BEGIN_CLASS(CSizeSubItem, CStringSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDateSubItem, CStringSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CIconSubItem, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CFilePreviewSubItem, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CTexturePreviewSubItem, CFilePreviewSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDirectoryPreviewSubItem, CFilePreviewSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CParentPreviewSubItem, CFilePreviewSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseItem, CListControlItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseDriveItem, CResourceBrowseItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseDirectoryItem, CResourceBrowseItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseParentItem, CResourceBrowseItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseFileItem, CResourceBrowseItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceBrowseTextureItem, CResourceBrowseItem, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CResourceListItem, CListControlItem, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const FONT = "Font.Default_Normal";

BOOL EndsWithNoCase(const CString &str, const char *strEnd) {
  const INDEX ct = str.Length(), ctEnd = INDEX(std::strlen(strEnd));
  // The length test comes first, so the pointer cannot start before the text. For "a.scm" and
  // ".scm" the comparison starts at offset 5 - 4 = 1.
  return ct >= ctEnd && strCompareNoCase(str.ConstData() + ct - ctEnd, strEnd) == 0;
}

// An empty handle gives null, which callers must check. The cast relies on the actual object
// behind a texture being a texture too.
CTexture *ActualTexture(const Ptr<CTexture> &ptx) {
  CTexture *ptex = ptx.Get();
  if (ptex == nullptr) return nullptr;
  return static_cast<CTexture *>(ptex->GetActualObject());
}

// Fills the current draw port with the vertical two-colour blend, blended over what is there.
void FillBlended(CDrawPort *pdp, COLOR colTop, COLOR colBottom) {
  gfuBeginDrawPort(pdp, TRUE);
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuFillRectangleF(GFU_FILL_TOP_TO_BOTTOM, colTop, colBottom);
  // The blend type is set back to opaque before the draw port is popped, so drawing that follows
  // does not inherit the blend.
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuPopDrawPort();
}

// The cast also yields null for a null row or a row of another class, and both count as having no
// preview.
BOOL IsFileRowWithPreview(CListControlItem *plci) {
  CResourceBrowseItem *prbi = dynamic_cast<CResourceBrowseItem *>(plci);
  return prbi != nullptr && prbi->HasPreview();
}

} // namespace

// ---- Cells ------------------------------------------------------------------------------------------------

void CSizeSubItem::SetSize(SQUAD sqSize) {
  // The number is kept beside its text because sorting needs it: as text, "1000" would come before
  // "900".
  szs_sqSize = sqSize;
  ssi_strText = strPrintF("%1", sqSize);
}

INDEX CSizeSubItem::Compare(CListControlSubItem *plcsOther, BOOL bAscending) {
  INDEX iTypes = 0;
  // CompareTypes goes first, and when it settles the order its answer is final. The static_cast
  // further down relies on both cells being size cells once this has passed.
  if (CompareTypes(plcsOther, iTypes, bAscending)) return iTypes;
  if (plcsOther == nullptr) return 0;
  // Compared, not subtracted: the difference of two 64-bit sizes does not fit the answer.
  const SQUAD sqOther = static_cast<CSizeSubItem *>(plcsOther)->szs_sqSize;
  const INDEX i = szs_sqSize < sqOther ? -1 : (szs_sqSize > sqOther ? 1 : 0);
  // Only the sign depends on the direction: sizes 5 and 9 give -1 ascending and 1 descending.
  return bAscending ? i : -i;
}

void CDateSubItem::SetTime(Time tm) {
  // Compare works on this value and not on the text, so the format of the date has no effect on
  // the order.
  dts_tTime = tm;
  ssi_strText = timTimeToString(tm);
}

INDEX CDateSubItem::Compare(CListControlSubItem *plcsOther, BOOL bAscending) {
  INDEX iTypes = 0;
  if (CompareTypes(plcsOther, iTypes, bAscending)) return iTypes;
  if (plcsOther == nullptr) return 0;
  const Time tmOther = static_cast<CDateSubItem *>(plcsOther)->dts_tTime;
  // Needs only the less-than operator, used both ways round; two times of which neither is smaller
  // are equal.
  const INDEX i = dts_tTime < tmOther ? -1 : (tmOther < dts_tTime ? 1 : 0);
  return bAscending ? i : -i;
}

SLONG CIconSubItem::GetHeight() { return guiGetIconHeight(ics_idIcon); }
SLONG CIconSubItem::GetWidth() { return guiGetIconWidth(ics_idIcon); }

BOOL CIconSubItem::Paint(CDrawPort *pdp) {
  // A cell without an icon counts as painted.
  if (ics_idIcon == IDENT()) return TRUE;
  const SLONG w = lcs_boxCell.GetWidth(), h = lcs_boxCell.GetHeight();
  // The halves are taken in whole pixels and then moved by one: a 16 wide icon in a 20 wide cell
  // starts at 10 - 8 + 1 = 3.
  guiDrawIcon(pdp, w / 2 - GetWidth() / 2 + 1, h / 2 - GetHeight() / 2 + 1, ics_idIcon);
  return TRUE;
}

// A failed load is logged and drops the earlier picture, so the cell never shows the texture of
// another path. fps_bHasPreview is left alone here and in SetTexture, so it has to be set
// separately.
void CFilePreviewSubItem::SetTexturePath(const CString &strPath) {
  try {
    fps_ptrTexture = guiObtainTexture(strPath);
  } catch (const CException &ex) {
    conWarning("%1\n", CString(ex.GetMessage()));
    fps_ptrTexture = nullptr;
  }
}

void CFilePreviewSubItem::SetTexture(CThumbnail *ptbn) {
  // A null thumbnail clears the cell.
  fps_ptrTexture = ptbn != nullptr ? ptbn->tbn_ptxTexture : Ptr<CTexture>();
}

namespace {

// The preview cell's size by the list's layout: a picture that is no thumbnail keeps to an icon's size in
// the thumbnail styles, so folders and files without one line up under the thumbnails.
Vector2l PreviewSize(CFilePreviewSubItem &fps) {
  CListControlItem *plci = fps.lcs_pItem;
  CResourceBrowseItem *prbi = dynamic_cast<CResourceBrowseItem *>(plci);
  CResourceBrowserControl *prbc = prbi != nullptr ? prbi->GetBrowser() : nullptr;
  // A cell whose row is in no list is measured as in the details view.
  const ListViewMode eMode = plci != nullptr && plci->lci_pList != nullptr ? plci->lci_pList->lst_eViewMode : LVM_DETAILS;
  const BOOL bTexture = dynamic_cast<CTexturePreviewSubItem *>(&fps) != nullptr;
  // Under the thumbnail style a cell that is no texture preview is 16 by 16 in details and 60 by
  // 16 otherwise, whatever picture it holds. This must precede the tests below, which would give
  // such a cell 60 by 60 in the icon view.
  if (!bTexture && prbc != nullptr && prbc->rbc_bThumbnailStyle) return {eMode == LVM_DETAILS ? 16 : 60, 16};
  if (eMode == LVM_DETAILS) return {16, 16};
  if (eMode == LVM_ICON_PREFERRED && !bTexture) return {60, 60};
  // What is left takes the texture's own size, or no room at all while there is no texture.
  CTexture *ptx = ActualTexture(fps.fps_ptrTexture);
  if (ptx == nullptr) return {0, 0};
  return {ptx->GetWidth(), ptx->GetHeight()};
}

} // namespace

SLONG CFilePreviewSubItem::GetHeight() { return PreviewSize(*this).y; }
SLONG CFilePreviewSubItem::GetWidth() { return PreviewSize(*this).x; }

Box2l rbiFitPicture(SLONG slPictureW, SLONG slPictureH, SLONG slCellW, SLONG slCellH) {
  // Keeps the divisions below from dividing by zero.
  if (slPictureW <= 0 || slPictureH <= 0 || slCellW <= 0 || slCellH <= 0) return Box2l{0, 0, 0, 0};
  // A 200 by 100 picture in a 60 by 60 cell gets min(0.3, 0.6, 1) = 0.3, so it becomes 60 by 30
  // and lands at x 0, y 15. The 1.0 leaves a 16 by 16 picture at its size, placed at 22, 22.
  const DOUBLE dScale = std::min({DOUBLE(slCellW) / slPictureW, DOUBLE(slCellH) / slPictureH, 1.0});
  // Adding 0.5 rounds to the nearest pixel. A very flat picture can lose a side: 1000 by 1 in 60
  // by 60 scales by 0.06 and gets height 0, which Paint then skips.
  const SLONG w = SLONG(slPictureW * dScale + 0.5), h = SLONG(slPictureH * dScale + 0.5);
  const SLONG x = (slCellW - w) / 2, y = (slCellH - h) / 2;
  return Box2l{x, y, x + w, y + h};
}

BOOL CFilePreviewSubItem::Paint(CDrawPort *pdp) {
  CTexture *ptx = ActualTexture(fps_ptrTexture);
  if (ptx == nullptr) return TRUE;
  // A texture without texels (a failed or empty picture) has no size to scale: nothing is drawn.
  const Box2l box = rbiFitPicture(ptx->GetWidth(), ptx->GetHeight(), pdp->GetWidth(), pdp->GetHeight());
  if (box.GetWidth() <= 0 || box.GetHeight() <= 0) return TRUE;
  // The gradient covers the whole cell, not just the picture's box, and is drawn first so that it
  // shows through the transparent parts.
  if (ptx->HasAlpha()) FillBlended(pdp, 0xFFBFBFBF, 0xFFFFFFFF);
  gfuBeginDrawPort(pdp, TRUE);
  const COLOR acol[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  if (ptx->HasAlpha()) gfuSetBlendType(GFU_BT_TRANSLUCENT);
  gfuPutTexture(ptx, Box3f::FromCorners({FLOAT(box.x0), FLOAT(box.y0), 0.0f}, {FLOAT(box.x1), FLOAT(box.y1), 0.0f}),
                Box3f::FromCorners({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}), acol);
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuPopDrawPort();
  return TRUE;
}

// ---- Rows -------------------------------------------------------------------------------------------------

void CResourceBrowseItem::SetPath(const CString &strPath) {
  rbi_strPath = strPath;
  // Cleared before the early returns, so a row given a new path does not keep the mark of the old
  // one.
  rbi_bFromArchive = FALSE;
  if (guiGetBrowserPathKind(strPath) != BPK_DISK || strPath.Length() == 0) return;
  // An entry inside a file is as much from an archive as its file.
  CString strFile, strName;
  resSplitResourcePath(strPath, strFile, strName);
  // Only a file found in the archives can be marked; an empty file name or one starting with "$"
  // is not looked up.
  if (strFile.Length() == 0 || strFile.GetChar(0) == '$' || !filFileExistsInArchives(strFile)) return;
  // A file that is only in an archive is marked. One that is also on disk is marked only while
  // fil_bPreferZips is set.
  rbi_bFromArchive = !filFileExistsOnDisk(strFile) || fil_bPreferZips;
}

CResourceBrowserControl *CResourceBrowseItem::GetBrowser() const {
  // Null when the row is in no list or in a list that is not a resource browser, so callers have
  // to check.
  return dynamic_cast<CResourceBrowserControl *>(lci_pList);
}

BOOL CResourceBrowseItem::HasPreview() const {
  if (rbi_iHasPreview >= 0) return rbi_iHasPreview;
  // The answer is stored for good, so this must not be asked before the row has its cells: an
  // early call would fix it at 0.
  rbi_iHasPreview = 0;
  for (INDEX i = 0; i < lci_apSubItems.Count(); i++) {
    const CFilePreviewSubItem *pfps = dynamic_cast<const CFilePreviewSubItem *>(lci_apSubItems[i]);
    if (pfps != nullptr && pfps->HasPreview()) rbi_iHasPreview = 1;
  }
  return rbi_iHasPreview;
}

void CResourceBrowseItem::GetSourceFiles(CStaticStackArray<CString> &astrFiles, BOOL bFlag) {
  if (rbi_strPath.Length() == 0) return;
  try {
    CString strFile, strName;
    resSplitResourcePath(rbi_strPath, strFile, strName);
    // The row's own handle keeps the resource referenced after this call. If loading throws, the
    // handle keeps what it had and the array gains nothing.
    rbi_ptrResource = resObtainResource(nullptr, strFile, strName);
    if (rbi_ptrResource.Get() != nullptr) rbi_ptrResource->GetSourceFiles(astrFiles, bFlag);
  } catch (const CException &ex) {
    conWarning("%1\n", CString(ex.GetMessage()));
  }
}

INDEX CResourceBrowseItem::HasInfoTip() { return guiGetInfoTipsEnabled() ? 1 : 0; }

INDEX CResourceBrowseItem::CreateInfoTip() {
  if (lci_pList == nullptr) return 0;
  CString strFile, strName;
  resSplitResourcePath(rbi_strPath, strFile, strName);
  // The resource is loaded only for a path that is not browsable and whose file exists. For an
  // entry inside a file it is the containing file that is tested.
  const BOOL bFile = rbi_strPath.Length() > 0 && !guiIsBrowsableDirectory(rbi_strPath) && filFileExists(strFile) &&
                     !filIsDirectory(strFile);
  if (bFile) {
    try {
      Ptr<CResource> ptr = resObtainResource(nullptr, strFile, strName);
      CResource *prs = ptr.Get() != nullptr ? static_cast<CResource *>(ptr->GetActualObject()) : nullptr;
      if (prs != nullptr) {
        // The tip gets a plain pointer and the local handle ends with this block, so the row's
        // handle must hold the resource while the tip may use it.
        rbi_ptrResource = prs;
        guiShowNodeInfoTip(lci_pList, CMetaPointer(prs->mdGetDataType(), prs), nullptr);
        return 1;
      }
    } catch (const CException &ex) {
      conWarning("%1\n", CString(ex.GetMessage()));
    }
  }
  // Also reached when loading failed or gave nothing: the tip then shows the bare path, while a
  // folder shows its display name.
  const CString strText = guiIsBrowsableDirectory(rbi_strPath) ? guiGetBrowserPathDisplayName(rbi_strPath) : rbi_strPath;
  guiShowNodeInfoTip(lci_pList, strText, nullptr);
  return 1;
}

BOOL CResourceBrowseItem::Paint(CDrawPort *pdp) {
  // The tint goes down before the base class paints, so the row's contents lie on top of it.
  if (rbi_bFromArchive) FillBlended(pdp, 0x60DFDFDF, 0x60BFBFFF);
  return CListControlItem::Paint(pdp);
}

ListViewMode CResourceBrowseItem::GetViewMode() {
  const ListViewMode eList = CListControlItem::GetViewMode();
  CResourceBrowserControl *prbc = GetBrowser();
  if (prbc == nullptr || !prbc->rbc_bThumbnailStyle) return eList;
  // Under the thumbnail style folders and files without a preview keep the details layout, and
  // only rows with a preview follow the list's mode.
  if (IsDirectoryRow()) return LVM_DETAILS;
  return HasPreview() ? eList : LVM_DETAILS;
}

INDEX CResourceBrowseItem::Compare(CListControlItem *plciOther, INDEX iColumn) {
  CResourceBrowseItem *prbiOther = dynamic_cast<CResourceBrowseItem *>(plciOther);
  if (prbiOther == nullptr) return CListControlItem::Compare(plciOther, iColumn);
  // ".." and folders stay on top in either direction: this order is not reversed by a descending column.
  if (IsParentRow() != prbiOther->IsParentRow()) return IsParentRow() ? -1 : 1;
  if (IsDirectoryRow() != prbiOther->IsDirectoryRow()) return IsDirectoryRow() ? -1 : 1;
  // A column that either row lacks makes the two equal and also keeps the cell access below in
  // range.
  if (iColumn < 0 || iColumn >= lci_apSubItems.Count() || iColumn >= prbiOther->lci_apSubItems.Count()) return 0;
  const BOOL bAscending = lci_pList != nullptr && iColumn < lci_pList->lst_aColumns.Count()
                              ? lci_pList->lst_aColumns[iColumn].lcol_bAscending
                              : TRUE;
  // The cell applies the direction itself, so its answer must not be negated again here.
  return lci_apSubItems[iColumn]->Compare(prbiOther->lci_apSubItems[iColumn], bAscending);
}

INDEX CResourceBrowseDriveItem::OnExecute() {
  CResourceBrowserControl *prbc = GetBrowser();
  // In a list that is no browser there is nowhere to go, and 0 is returned with nothing done; the
  // other rows do the same.
  if (prbc == nullptr) return 0;
  prbc->Browse(rbi_strPath);
  return 1;
}

INDEX CResourceBrowseDirectoryItem::OnExecute() {
  CResourceBrowserControl *prbc = GetBrowser();
  if (prbc == nullptr) return 0;
  prbc->Browse(rbi_strPath);
  return 1;
}

INDEX CResourceBrowseParentItem::OnExecute() {
  CResourceBrowserControl *prbc = GetBrowser();
  if (prbc == nullptr) return 0;
  // The row's path must already be the folder to go to; no parent is worked out here.
  prbc->Browse(rbi_strPath);
  return 1;
}

INDEX CResourceBrowseFileItem::OnExecute() {
  CResourceBrowserControl *prbc = GetBrowser();
  if (prbc == nullptr) return 0;
  // With Ctrl held the row neither opens nor sends an event.
  if (guiGetModifierState() & KEY_MOD_CTRL) return 0;
  if (EndsWithNoCase(rbi_strPath, ".module") || EndsWithNoCase(rbi_strPath, ".scm")) {
    // The bar at the end makes the browser open the file as a folder of its entries: "a/b.scm"
    // becomes "a/b.scm|". The ending is matched without regard to case.
    prbc->Browse(CString((std::string(rbi_strPath.ConstData()) + "|").c_str()));
    return 1;
  }
  guiSendEvent(prbc, IDENT("File execute event"));
  return 1;
}

// Goes straight to the event, without the Ctrl test and the module case of the general file row.
INDEX CResourceBrowseTextureItem::OnExecute() {
  CResourceBrowserControl *prbc = GetBrowser();
  if (prbc == nullptr) return 0;
  guiSendEvent(prbc, IDENT("File execute event"));
  return 1;
}

// ---- Texts and order --------------------------------------------------------------------------------------

CBrowseFileTexts rbiGetFileTexts(const CString &strPath, const CString &strItemName) {
  CBrowseFileTexts bft;
  const std::string strItem = strItemName.ConstData();
  const size_t iDot = strItem.find_last_of('.');
  // Only the last dot cuts: "a.b.tga" gives "a.b", and a name without a dot stays whole.
  bft.bft_strName = CString((iDot == std::string::npos ? strItem : strItem.substr(0, iDot)).c_str());
  const std::string str = strPath.ConstData();
  if (str.find('|') == std::string::npos) {
    const size_t iSlash = str.find_last_of('/');
    const size_t iExt = str.find_last_of('.');
    // The dot must come after the last slash, otherwise it belongs to a folder: "dir.v2/readme"
    // has no extension.
    if (iExt != std::string::npos && (iSlash == std::string::npos || iExt > iSlash)) {
      bft.bft_strExtension = CString(str.substr(iExt + 1).c_str());
    }
  }
  bft.bft_strFileName = bft.bft_strName;
  // For "a/rock.tga" with the item name "rock.tga" the texts are "rock", "tga" and "rock.tga".
  // Without an extension no dot is added and the file name equals the name.
  if (bft.bft_strExtension.Length() > 0) {
    bft.bft_strFileName = CString((std::string(bft.bft_strName.ConstData()) + "." + bft.bft_strExtension.ConstData()).c_str());
  }
  return bft;
}

INDEX rbiPreviewRowOrder(CListControlItem *plciA, CListControlItem *plciB) {
  const CResourceBrowserPreferences *prbp = rbpPeekPreferences();
  // A style the profile holds that is none of the two orders is no order.
  if (prbp == nullptr) return 0;
  const IconSortingStyle iss = prbp->rbp_issIconsSortingStyle;
  if (iss != ISS_ICONS_BIGGER && iss != ISS_ICONS_SMALLER) return 0;
  const BOOL bA = IsFileRowWithPreview(plciA), bB = IsFileRowWithPreview(plciB);
  // Two rows of the same sort are left undecided, so this order only separates rows with a preview
  // from rows without.
  if (bA == bB) return 0;
  const INDEX iFront = bA ? -1 : 1;
  // If only the first row has a preview, the result is -1 for ISS_ICONS_BIGGER and 1 for
  // ISS_ICONS_SMALLER.
  return iss == ISS_ICONS_SMALLER ? -iFront : iFront;
}
