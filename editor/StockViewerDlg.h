#pragma once
// The stock viewer: a developer dialog listing every file the resource stock holds with the resources each
// carries, one tab per recorded stock state (the files loaded since that state) and "Complete" (all files).
// Focusing a resource row shows that resource in a property view beside the tabs. The tabs are made when the
// dialog opens and are not refreshed while it stays open.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

#include <unordered_map>

class CMetaTreeControl;
class CResourceFile;
class CTreeGridControl;
class CTreeGridNode;
class ITabControl;

// The object the property view edits for one resource row.
struct CStockResource {
  MD_DECLARE_STRUCT(CStockResource)
public:
  Ptr<CResource> sr_mResource;
};

// The objects the property view shows: the focused row's CStockResource, or none. Not owned.
class CStockResourceListDataSource : public CDataSource {
public:
  CStaticStackArray<CStockResource *> srlds_apsrResources;

  INDEX GetObjectCount() override { return srlds_apsrResources.Count(); }
  CMetaPointer GetObject(INDEX i) override;
  // Emptying marks the source changed only when it held something; adding always does.
  void Clear();
  void Add(CStockResource *psr);
};

class CStockViewerDlg : public CDialog {
  MD_DECLARE_CLASS(CStockViewerDlg)
public:
  CMetaTreeControl *svd_pmtcPropertyView = nullptr; // the GUI owns it
  CStockResourceListDataSource svd_srldsSelection;
  CDynamicContainer<CStockResource> m_crhResources; // owned

  CStockViewerDlg();
  ~CStockViewerDlg() override;

  BOOL CreateControls() override;
  // A snapshot is a list of file paths; null for the complete listing.
  void AddStateTab(const CString &strCaption, ITabControl *pitc, const CStaticStackArray<CString> *pastrSnapshot);
  void FillStockTree(const CStaticStackArray<CString> *pastrSnapshot, CTreeGridControl *ptgc);
  void AddFileResources(CResourceFile *prf, CTreeGridControl *ptgc, CTreeGridNode *ptgnFile);
  static INDEX OnFocusChanged(void *pContext, CGuiObject *pgoSender);

private:
  // The references that the rows made so far hold, by resource.
  std::unordered_map<CResource *, INDEX> svd_mapHeldReferences;
  void AddResourceRows(const CStaticStackArray<Ptr<CResource>> &aprs, CTreeGridControl *ptgc,
                       CTreeGridNode *ptgnFile);
};

// "Command.RecordStockState": records the paths of the files in the stock as the next state.
INDEX guiRecordStockState(void *pContext);
// "Command.OpenStockViewer": opens the dialog, or closes it when it is open.
INDEX guiToggleStockViewer(void *pContext);
void guiRegisterStockViewerCommands();
// Closes the dialog when it is open and forgets the recorded states.
void guiShutdownStockViewer();
// The open dialog, or null; and the number of recorded states.
CStockViewerDlg *guiGetStockViewer();
INDEX guiGetStockStateCount();
