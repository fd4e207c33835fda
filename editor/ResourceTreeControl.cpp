/*
 * Shows one directory at a time as a flat list of rows: folders and files from the file system, or
 * loaded resources grouped by type under "$Stock/". SetPath stores the path as the root node and
 * rebuilds; AddRows then fills a shared listing buffer, one group at a time, and AddRowsOf turns
 * each group into tree rows with a CResourceNode record. Expanding a row adds no children:
 * FillNode notes the path to go to, and a scheduled callback later calls SetPath with it. Row
 * records belong to the control and are reached through a slot number kept in each tree node.
 */
#include "editor/ResourceTreeControl.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceStock.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/ResourceMasks.h"
#include "gui/core/ScheduledActions.h"

#include <cstdint>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ResourceNodeType)
  MD_VALUE(RNT_ROOT)
  MD_VALUE(RNT_SYSTEM_DIRECTORY)
  MD_VALUE(RNT_SYSTEM_FILE)
  MD_VALUE(RNT_ARCHIVE_DIRECTORY)
  MD_VALUE(RNT_ARCHIVE_FILE)
  MD_VALUE(RNT_STOCK_ROOT)
  MD_VALUE(RNT_STOCK_DIRECTORY)
  MD_VALUE(RNT_STOCK_FILE)
  MD_VALUE(RNT_VIRTUAL_DIRECTORY)
  MD_VALUE(RNT_VIRTUAL_FILE)
MD_END_ENUM();

MD_BEGIN_CLASS(VirtualFile, void, 1, MDO_CREATABLE)
  MD_MEMBER(vf_strVirtualPath, "1")
  MD_MEMBER(vf_strDisplayName, "2")
  MD_MEMBER(vf_strResourceFileName, "3")
  MD_MEMBER(vf_strResourceName, "4")
  MD_MEMBER(vf_idIcon, "5")
  MD_MEMBER(vf_bExpandable, "6").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CResourceNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(rn_rntType, "1")
  MD_MEMBER(rn_strVirtualPath, "2")
  MD_MEMBER(rn_strResourceFileName, "3")
  MD_MEMBER(rn_strResourceName, "4")
MD_END_CLASS();

// Only the root and the two mask lists are described to the type system; the row records, free
// slots and pending path are working state of the live control.
MD_BEGIN_CLASS(CResourceTreeControl, CTreeGridControl, 1, MDO_CREATABLE)
  MD_MEMBER(rtc_rnRoot, "1")
  MD_MEMBER(rtc_astrMaskExt, "3")
  MD_MEMBER(rtc_astrMaskDataTypes, "4")
MD_END_CLASS();

namespace {

const char *const STOCK_ROOT = "$Stock/";
const char *const COLUMN_NAME = "Column resource name";
const char *const COLUMN_SIZE = "Column resource size";

// Shared by every resource tree: listings run one at a time on the GUI thread, and the buffer's records are
// kept for the next listing.
struct CListing {
  // The array only grows, and l_ctUsed tells how much of it is current. After a listing of 300
  // entries and then one of 5, the array still holds 300 records, so readers must stop at l_ctUsed
  // and not at Count().
  CStaticStackArray<VirtualFile> l_avfEntries;
  INDEX l_ctUsed = 0;
  IDENT l_idDirectory, l_idFile, l_idStock, l_idStockFile, l_idVirtual;

  void Empty() { l_ctUsed = 0; }
  VirtualFile &Next() {
    if (l_ctUsed == l_avfEntries.Count()) l_avfEntries.Push(VirtualFile());
    VirtualFile &vf = l_avfEntries[l_ctUsed++];
    // A reused record still holds the texts of an earlier listing. Blanking it keeps an old
    // resource name or file name from showing up in an entry that sets only some of the fields.
    vf = VirtualFile();
    return vf;
  }
  void Add(const CString &strPath, const CString &strDisplay, IDENT idIcon, BOOL bExpandable) {
    VirtualFile &vf = Next();
    vf.vf_strVirtualPath = strPath;
    vf.vf_strDisplayName = strDisplay;
    vf.vf_idIcon = idIcon;
    vf.vf_bExpandable = bExpandable;
  }
};

CListing &Listing() {
  static CListing s_l;
  return s_l;
}

BOOL IsStockPath(const CString &strPath) { return strHasPrefix(strPath, STOCK_ROOT); }

// These are the two file types AddRows gives to rows. Directory rows, the ".." row among them,
// fail this test and so send no file events.
BOOL IsFileRow(ResourceNodeType rnt) { return rnt == RNT_SYSTEM_FILE || rnt == RNT_STOCK_FILE; }

// The entries of a directory; one that cannot be listed lists nothing (its ".." row stays).
CStaticStackArray<CString> ListDirectory(const CString &strPath) {
  try {
    return filFindFiles(strPath, "*");
  } catch (const CException &ex) {
    conWarning("Can't list %1: %2\n", strPath, CString(ex.GetMessage()));
    return CStaticStackArray<CString>();
  }
}

// The last component of a listed path, without its trailing "/".
CString LastName(const CString &strPath) {
  CString str = strPath;
  if (strHasSuffix(str, "/")) str.TrimRight(1);
  // "Content/Textures/" was cut to "Content/Textures" above, so the part after the last slash is
  // "Textures". Without that cut the result would be empty.
  return strMid(str, strFindCharReverse(str, '/') + 1, str.Length());
}

void ListSystemDirectories(const CString &strPath) {
  CListing &l = Listing();
  // The root has no parent and gets no ".." row. The row keeps the unresolved path, such as
  // "Content/Textures/../", and EnteredPath works out the target when the row is entered.
  if (!strPath.IsEmpty()) l.Add(strPath + "../", "..", l.l_idDirectory, TRUE);
  const CStaticStackArray<CString> astrEntries = ListDirectory(strPath);
  for (const CString &strEntry : astrEntries) {
    // A trailing "/" is what marks a directory in the listing; ListSystemFiles takes the entries
    // without one.
    if (!strHasSuffix(strEntry, "/")) continue;
    l.Add(strEntry, LastName(strEntry), l.l_idDirectory, TRUE);
  }
}

// Works by depth: the empty path gives the single "Stock" row, "$Stock/" gives ".." and a row for
// each resource type in use, and a type's own path gives just "..", since its resources come from
// ListStockResources.
void ListStockDirectories(const CString &strPath) {
  CListing &l = Listing();
  if (strPath.IsEmpty()) {
    l.Add(STOCK_ROOT, "Stock", l.l_idStock, TRUE);
    return;
  }
  l.Add(strPath + "../", "..", l.l_idStock, TRUE);
  if (!strPath.EqualsNoCase(STOCK_ROOT)) return;
  for (CDataType *pdt : resGetResourceTypesInUse()) {
    const CString strClass = pdt->GetNameText();
    l.Add(strPath + strClass + "/", strClass, l.l_idStock, TRUE);
  }
}

void ListVirtual(const CString &strPath) {
  CListing &l = Listing();
  if (strPath.IsEmpty()) l.Add("$Virtual/", "Virtual", l.l_idVirtual, FALSE);
}

void ListSystemFiles(const CString &strPath, const CStaticStackArray<CString> &astrMasks) {
  CListing &l = Listing();
  const CStaticStackArray<CString> astrEntries = ListDirectory(strPath);
  for (const CString &strEntry : astrEntries) {
    if (strHasSuffix(strEntry, "/")) continue;
    // Masks apply to files alone, so folders stay visible and can be entered whatever the filter
    // is.
    if (guiFailsMaskFilter(strFileNameWithExt(strEntry), astrMasks)) continue;
    l.Add(strEntry, strFileNameWithExt(strEntry), l.l_idFile, FALSE);
    // Add takes no resource file name, so it is set on the record just added, which is the last
    // used one.
    l.l_avfEntries[l.l_ctUsed - 1].vf_strResourceFileName = strEntry;
  }
}

void ListStockResources(const CString &strPath, const CStaticStackArray<CString> &astrClasses) {
  if (strPath.IsEmpty() || strPath.EqualsNoCase(STOCK_ROOT)) return;
  // For "$Stock/CTexture/" this drops the 7 characters of "$Stock/" and leaves "CTexture/"; the
  // cut at the slash below then leaves "CTexture".
  CString strClass = strMid(strPath, CString(STOCK_ROOT).Length(), strPath.Length());
  const INDEX iSlash = strFindChar(strClass, '/');
  if (iSlash >= 0) strClass = strLeft(strClass, iSlash);
  // The filter is decided once for the whole class, before its resources are walked.
  if (guiFailsClassFilter(strClass, astrClasses)) return;
  CListing &l = Listing();
  for (CDataType *pdt : resGetResourceTypesInUse()) {
    if (strCompare(pdt->GetNameText(), strClass) != 0) continue;
    for (CResource *prs : resGetResourcesOfType(pdt)) {
      const CString strFile = prs->GetFileName();
      CString strCount;
      strCount.PrintF(" (%1)", INDEX(prs->so_slReferences));
      // The display text reads like "Name [File] (3)", where the last number is the reference
      // count at the time of listing; it does not follow later changes until the next rebuild.
      l.Add(strPath + prs->GetName() + "/", prs->GetName() + " [" + strFile + "]" + strCount, l.l_idStockFile,
            FALSE);
      VirtualFile &vf = l.l_avfEntries[l.l_ctUsed - 1];
      vf.vf_strResourceFileName = strFile;
      vf.vf_strResourceName = prs->GetName();
    }
  }
}

// The path that entering a row lists: the row's own path, or for a ".." row its path two levels up.
CString EnteredPath(const CString &strRowPath) {
  // Entering "Content/Textures/../" goes: trimmed to "Content/Textures/..", split into head
  // "Content/Textures/" and tail "..", head cut back to "Content/". For "$Stock/../" the head
  // "$Stock" has no slash left, so the result is the empty root path.
  CString strP = strRowPath;
  if (strP.Length() > 0) strP.TrimRight(1);
  const INDEX i = strFindCharReverse(strP, '/');
  if (i < 0) return strRowPath;
  CString strHead = strLeft(strP, i + 1);
  const CString strTail = strMid(strP, i + 1, strP.Length());
  if (!strTail.EqualsNoCase("..")) return strRowPath;
  strHead.TrimRight(1);
  const INDEX j = strFindCharReverse(strHead, '/');
  if (j < 0) return "";
  return strLeft(strHead, j) + "/";
}

INDEX EnterPendingPathOf(void *pArgument) {
  // The argument is the control's handle and not its address, so the control is looked up afresh
  // when the callback runs, and its class is checked before the cast.
  CObject *po = hdlGetObject(ULONG(reinterpret_cast<uintptr_t>(pArgument)));
  // A control on its way out lists nothing more.
  if (guiIsOfClass(po, CResourceTreeControl::mdGetStaticType()) &&
      !CGuiObject::IsTerminating(static_cast<CGuiObject *>(po))) {
    static_cast<CResourceTreeControl *>(po)->EnterPendingPath();
  }
  return 1;
}

CGuiObject *CreateResourceTree() { return memNew<CResourceTreeControl>(); }
// The interface is the plain IBaseControl; edGetResourceTreeControl gets from it to the tree
// itself.
IGuiObject *CreateResourceTreeInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

const char *const RESOURCE_TREE_KINDS[] = {"Control.ResourceTree", "Control.ResourceTree_MS",
                                           "Control.ResourceList", "Control.ResourceList_MS"};

} // namespace

CResourceTreeControl::CResourceTreeControl() {
  rtc_astrMaskExt.ssa_ctGrowStep = 16;
  rtc_astrMaskDataTypes.ssa_ctGrowStep = 16;
  // No expand icons, and nothing opens by itself: entering a row replaces every row, the entered one too.
  tgc_ulFlags &= ~ULONG(TGF_USE_EXPAND_ICON | TGF_AUTO_EXPAND);
}

CResourceTreeControl::~CResourceTreeControl() {
  // Rows of a control that never terminated are freed by the tree grid without calling back here.
  for (CResourceNode *prn : rtc_aprnRows) {
    // Released slots stay null until SetRowRecord uses them again.
    if (prn != nullptr) memDelete(prn);
  }
  rtc_aprnRows.Clear();
}

void CResourceTreeControl::SetPath(const CString &strPath) {
  rtc_strCurrentPath = strPath;
  ResourceNodeType rnt = RNT_SYSTEM_DIRECTORY;
  if (strPath.IsEmpty()) rnt = RNT_ROOT;
  else if (IsStockPath(strPath)) rnt = RNT_STOCK_DIRECTORY;
  // FillTree lists whatever rtc_rnRoot holds, so the new root has to be in place before Rebuild.
  rtc_rnRoot = CResourceNode(rnt, strPath, "", "");
  Rebuild();
  guiSendEvent(this, IDENT("Path changed"));
}

// The node stores slot index plus one, so 0 means no record: value 1 is rtc_aprnRows[0]. Callers
// must expect null, for a node without a record as well as for a number out of range.
CResourceNode *CResourceTreeControl::GetRowRecord(CTreeGridNode *ptgn) {
  if (ptgn == nullptr) return nullptr;
  const ULONG ulSlot = ptgn->tgn_ulUserData;
  if (ulSlot == 0 || INDEX(ulSlot) > rtc_aprnRows.Count()) return nullptr;
  return rtc_aprnRows[INDEX(ulSlot) - 1];
}

// Takes ownership of the record. The node must not have one yet, because its old slot would stay
// occupied. Freed slots are used before the array grows, which keeps it near the largest number of
// rows shown at once.
void CResourceTreeControl::SetRowRecord(CTreeGridNode *ptgn, CResourceNode *prn) {
  INDEX iSlot = -1;
  if (rtc_aiFreeSlots.Count() > 0) {
    iSlot = rtc_aiFreeSlots[rtc_aiFreeSlots.Count() - 1];
    rtc_aiFreeSlots.Delete(rtc_aiFreeSlots.Count() - 1);
  } else {
    rtc_aprnRows.Push(nullptr);
    iSlot = rtc_aprnRows.Count() - 1;
  }
  rtc_aprnRows[iSlot] = prn;
  SetNodeData(ptgn, ULONG(iSlot + 1));
}

void CResourceTreeControl::CreateColumns() {
  // The column identifiers are the keys AddRowsOf uses to set values, so both must use the same
  // constants.
  AddColumn("Name", IDENT(), 0.7f, IDENT(COLUMN_NAME));
  AddColumn("Size", IDENT(), 0.3f, IDENT(COLUMN_SIZE));
}

void CResourceTreeControl::FillTree() { AddRows(rtc_rnRoot); }

// The icons are set first because the listing functions copy them into the entries. Each group
// must empty the buffer, list and be turned into rows before the next one starts, as all share the
// buffer. The order of the groups is the order of the rows: folders, stock, virtual, then files. A
// parent of a type not tested here gives no rows.
void CResourceTreeControl::AddRows(const CResourceNode &rnParent) {
  CListing &l = Listing();
  l.l_idDirectory = IDENT("DirectoryIcon");
  l.l_idFile = IDENT("Icon.BlankFile");
  l.l_idStock = IDENT("StockIcon");
  l.l_idStockFile = IDENT("Icon.BlankFile");
  l.l_idVirtual = IDENT("VirtualTreeIcon");
  const ResourceNodeType rnt = rnParent.rn_rntType;
  const CString &strPath = rnParent.rn_strVirtualPath;
  const BOOL bRoot = rnt == RNT_ROOT;
  if (bRoot || rnt == RNT_SYSTEM_DIRECTORY) {
    l.Empty();
    ListSystemDirectories(strPath);
    AddRowsOf(RNT_SYSTEM_DIRECTORY);
  }
  if (bRoot || rnt == RNT_STOCK_DIRECTORY) {
    l.Empty();
    ListStockDirectories(strPath);
    AddRowsOf(RNT_STOCK_DIRECTORY);
  }
  if (bRoot || rnt == RNT_VIRTUAL_DIRECTORY) {
    l.Empty();
    ListVirtual(strPath);
    AddRowsOf(RNT_VIRTUAL_DIRECTORY);
  }
  if (bRoot || rnt == RNT_SYSTEM_DIRECTORY) {
    l.Empty();
    ListSystemFiles(strPath, rtc_astrMaskExt);
    AddRowsOf(RNT_SYSTEM_FILE);
  }
  if (rnt == RNT_STOCK_DIRECTORY) {
    l.Empty();
    ListStockResources(strPath, rtc_astrMaskDataTypes);
    AddRowsOf(RNT_STOCK_FILE);
  }
}

void CResourceTreeControl::AddRowsOf(ResourceNodeType rnt) {
  CListing &l = Listing();
  for (INDEX i = 0; i < l.l_ctUsed; i++) {
    const VirtualFile &vf = l.l_avfEntries[i];
    // Every row is added without a parent. The expandable flag decides whether the row can be
    // entered, which for this control takes the place of opening it.
    CTreeGridNode *ptgn = AddNode(nullptr, vf.vf_bExpandable, FALSE, FALSE, IDENT());
    if (ptgn == nullptr) continue;
    SetTextValue(ptgn, IDENT(COLUMN_NAME), vf.vf_strDisplayName, vf.vf_idIcon);
    SetRowRecord(ptgn, memNew<CResourceNode>(rnt, vf.vf_strVirtualPath, vf.vf_strResourceFileName,
                                             vf.vf_strResourceName));
  }
}

void CResourceTreeControl::FillNode(CTreeGridNode *ptgn) {
  const CResourceNode *prn = GetRowRecord(ptgn);
  if (prn == nullptr) return;
  // The tree grid is still working on the row being expanded, and the rebuild deletes every row: it waits
  // until the expansion (and the click or key behind it) is over.
  rtc_strPendingPath = EnteredPath(prn->rn_strVirtualPath);
  // One callback is enough: entering another row before it runs only replaces the pending path, so
  // the last row entered wins.
  if (rtc_bEnterPending) return;
  rtc_bEnterPending = TRUE;
  guiScheduleCallback(&EnterPendingPathOf, reinterpret_cast<void *>(uintptr_t(hdlGetHandle(this))), nullptr,
                      SAO_AFTER);
}

void CResourceTreeControl::EnterPendingPath() {
  if (!rtc_bEnterPending) return;
  // Cleared before SetPath, so that a row entered while the rebuild or its event is being handled
  // can schedule a callback of its own.
  rtc_bEnterPending = FALSE;
  const CString strPath = rtc_strPendingPath;
  SetPath(strPath);
  rtc_strCurrentPath = strPath;
  guiSendEvent(this, IDENT("Path changed"));
}

// The slot number is read before the node's data is zeroed. Zeroing makes a second call for the
// same node do nothing, so the slot can't be put on the free list twice.
void CResourceTreeControl::ReleaseNodeData(CTreeGridNode *ptgn) {
  CResourceNode *prn = GetRowRecord(ptgn);
  if (prn == nullptr) return;
  const INDEX iSlot = INDEX(ptgn->tgn_ulUserData) - 1;
  rtc_aprnRows[iSlot] = nullptr;
  rtc_aiFreeSlots.Push(iSlot);
  ptgn->tgn_ulUserData = 0;
  memDelete(prn);
}

BOOL CResourceTreeControl::OnNodeExecute(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet) {
  const CResourceNode *prn = GetRowRecord(ptgn);
  // Any other way of executing a row, and any row that is not a file, returns FALSE without an
  // event.
  if (tgnet != TGNET_DOUBLE_CLICK || prn == nullptr || !IsFileRow(prn->rn_rntType)) return FALSE;
  guiSendEvent(this, IDENT("File execute event"));
  return TRUE;
}

// Selecting and deselecting send the same event, with no row attached, so a listener has to ask
// the control for its selection. Moving from one file to another can send it twice.
void CResourceTreeControl::OnFileRowSelection(CTreeGridNode *ptgn) {
  const CResourceNode *prn = GetRowRecord(ptgn);
  if (prn != nullptr && IsFileRow(prn->rn_rntType)) guiSendEvent(this, IDENT("File selection changed"));
}

void CResourceTreeControl::OnNodeSelected(CTreeGridNode *ptgn) { OnFileRowSelection(ptgn); }

void CResourceTreeControl::OnNodeDeselected(CTreeGridNode *ptgn) { OnFileRowSelection(ptgn); }

CResourceTreeControl *edGetResourceTreeControl(IGuiObject *pgoi) {
  if (pgoi == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CResourceTreeControl::mdGetStaticType()) ? static_cast<CResourceTreeControl *>(pgo)
                                                                     : nullptr;
}

void edRegisterResourceTreeControlKinds() {
  for (const char *strKind : RESOURCE_TREE_KINDS) {
    const IDENT idKind(strKind);
    // Kinds already registered are left alone, so calling this again changes nothing. All four
    // names create the same class.
    if (guiFindObjectKind(idKind) != nullptr) continue;
    guiRegisterObjectKind(idKind, IDENT("Control.TreeGrid"), &CreateResourceTree, &CreateResourceTreeInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
  }
}

// Before the default style (a later run level), which registers the control types of the kinds it finds.
SVC_DECLARE_SERVICE(ResourceTreeControl, EngineGUI, 1, 110, SST_AUTOMATIC, edRegisterResourceTreeControlKinds,
                    nullptr);
