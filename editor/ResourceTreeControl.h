#pragma once
// The resource tree ("Control.ResourceTree", and "_MS", "Control.ResourceList", "_MS", which all make the
// same control): a tree grid that shows one directory at a time as a flat list of rows. It walks the mounted
// file system, the resource stock ("$Stock/", one directory per class) and a single "Virtual" entry.
// Expanding a directory row does not open it in place: the row's path becomes the listed path, the rows are
// made anew for it, and a ".." row leads back up.
//
// Events, each with the control as sender: "Path changed" after every change of the listed path (twice when
// a row is entered), "File selection changed" when a file or stock resource row joins or leaves the
// selection, "File execute event" when such a row is double-clicked. A file row's record holds the file's
// engine path (and a stock resource's name). GUI thread only.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "gui/advanced/TreeGridControl.h"

enum ResourceNodeType : INDEX {
  RNT_ROOT = 0,
  RNT_SYSTEM_DIRECTORY = 1,
  RNT_SYSTEM_FILE = 2,
  RNT_ARCHIVE_DIRECTORY = 3,
  RNT_ARCHIVE_FILE = 4,
  RNT_STOCK_ROOT = 5,
  RNT_STOCK_DIRECTORY = 6,
  RNT_STOCK_FILE = 7,
  RNT_VIRTUAL_DIRECTORY = 8,
  RNT_VIRTUAL_FILE = 9,
};
MD_DECLARE_ENUM(ResourceNodeType);

// One listed entry before it becomes a row.
struct VirtualFile {
  MD_DECLARE_STRUCT(VirtualFile)
public:
  CString vf_strVirtualPath;      // directories and stock resources end with "/"
  CString vf_strDisplayName;      // the name cell's text
  CString vf_strResourceFileName; // the file a system file or stock resource stands for; else empty
  CString vf_strResourceName;     // a stock resource's name; else empty
  IDENT vf_idIcon;
  BOOL vf_bExpandable = FALSE;
};

// The record behind a row, owned by the row.
struct CResourceNode {
  MD_DECLARE_STRUCT(CResourceNode)
public:
  ResourceNodeType rn_rntType = RNT_ROOT;
  CString rn_strVirtualPath;
  CString rn_strResourceFileName;
  CString rn_strResourceName;

  CResourceNode() = default;
  CResourceNode(ResourceNodeType rnt, const CString &strPath, const CString &strFile, const CString &strName)
      : rn_rntType(rnt), rn_strVirtualPath(strPath), rn_strResourceFileName(strFile), rn_strResourceName(strName) {}
  virtual ~CResourceNode() = default;
};

class CResourceTreeControl : public CTreeGridControl {
  MD_DECLARE_CLASS(CResourceTreeControl)
public:
  CResourceNode rtc_rnRoot;                         // kind and path of the listed directory
  CStaticStackArray<CString> rtc_astrMaskExt;       // file masks; empty lists every file
  CStaticStackArray<CString> rtc_astrMaskDataTypes; // stock classes ("*" any); empty lists none
  CString rtc_strCurrentPath;                       // the path last set

  CResourceTreeControl();
  ~CResourceTreeControl() override;

  IDENT GetControlIdent() override { return IDENT("Control.ResourceTree"); }

  // Lists a path: "" the top, "$Stock/..." the stock, any other path a directory of the file system.
  void SetPath(const CString &strPath);

  // The record of a row; null for none.
  CResourceNode *GetRowRecord(CTreeGridNode *ptgn);

  void CreateColumns() override;
  void FillTree() override;
  void FillNode(CTreeGridNode *ptgn) override;
  void ReleaseNodeData(CTreeGridNode *ptgn) override;
  BOOL OnNodeExecute(CTreeGridNode *ptgn, TreeGridNodeExecuteType tgnet) override;
  void OnNodeSelected(CTreeGridNode *ptgn) override;
  void OnNodeDeselected(CTreeGridNode *ptgn) override;

  // Enters the path recorded by FillNode; the scheduled action that runs after the expansion calls it.
  void EnterPendingPath();

private:
  void AddRows(const CResourceNode &rnParent);
  void AddRowsOf(ResourceNodeType rnt);
  void SetRowRecord(CTreeGridNode *ptgn, CResourceNode *prn);
  void OnFileRowSelection(CTreeGridNode *ptgn);

  // The row's word is 32 bits wide: it holds a slot number of this table, not the record's address.
  CStaticStackArray<CResourceNode *> rtc_aprnRows;
  CStaticStackArray<INDEX> rtc_aiFreeSlots;
  CString rtc_strPendingPath;
  BOOL rtc_bEnterPending = FALSE;
};

// The control of a GUI object or interface; null for anything else.
CResourceTreeControl *edGetResourceTreeControl(IGuiObject *pgoi);

// The four object kinds; the default style registers their control types on "Control.TreeGrid".
void edRegisterResourceTreeControlKinds();
