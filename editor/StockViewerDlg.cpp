/*
 * Lists the resource stock's files and their resources as tree rows, in one tab per recorded state
 * and a complete one, and shows the focused resource in a property view. Each tab copies its file
 * list under the stock lock and then builds rows, each resource row carrying the number of a
 * record in the dialog's container. A focus change turns that number back into the record and puts
 * it in the selection source that the view reads. The open dialog and the recorded states are
 * function-level statics, shared by the commands and emptied at shutdown.
 */
#include "editor/StockViewerDlg.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/Handle.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/StockDiagnostics.h"
#include "editor/MetaTreeControl.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/HolderControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/SplitterNode.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CStockResource, void, 1, MDO_CREATABLE)
  MD_MEMBER(sr_mResource, "1").Label("Resource")
MD_END_CLASS();

MD_BEGIN_CLASS(CStockViewerDlg, CDialog, 1, MDO_CREATABLE)
  MD_MEMBER(m_crhResources, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

const char *const COLUMN_NAME = "Column.Name";

Handle<CStockViewerDlg> &OpenDialog() {
  static Handle<CStockViewerDlg> s_hsvd;
  return s_hsvd;
}

// The recorded states in recording order; state n is entry n-1.
CStaticStackArray<CStaticStackArray<CString> *> &RecordedStates() {
  // The lists are owned here: guiShutdownStockViewer deletes them. States are only appended, so
  // the number of a state stays the same until then.
  static CStaticStackArray<CStaticStackArray<CString> *> s_apastr;
  return s_apastr;
}

// What one file row shows, copied under the stock lock so that no row is built while the lock is held.
struct CStockFileCopy {
  CString sfc_strPath;
  // Counted references keep the resources alive between the release of the lock and the building
  // of their rows.
  CStaticStackArray<Ptr<CResource>> sfc_aprsResources;
};

// A file's resources, each with a reference of the copy's own; under the stock lock.
void CopyResources(CResourceFile *prf, CStaticStackArray<Ptr<CResource>> &aprs) {
  for (CResource *prs : prf->rf_crsShared) aprs.Push(Ptr<CResource>(prs));
}

} // namespace

// ---- Selection source ----

CMetaPointer CStockResourceListDataSource::GetObject(INDEX i) {
  // An index out of range or an empty entry gives an empty meta pointer, so a caller may ask with
  // a stale index.
  if (i < 0 || i >= srlds_apsrResources.Count() || srlds_apsrResources[i] == nullptr) return CMetaPointer();
  return CMetaPointer(CStockResource::mdGetStaticType(), srlds_apsrResources[i]);
}

void CStockResourceListDataSource::Clear() {
  const BOOL bHeld = srlds_apsrResources.Count() > 0;
  srlds_apsrResources.Clear();
  if (bHeld) MarkChanged();
}

void CStockResourceListDataSource::Add(CStockResource *psr) {
  srlds_apsrResources.Push(psr);
  MarkChanged();
}

// ---- Dialog ----

CStockViewerDlg::CStockViewerDlg() = default;

CStockViewerDlg::~CStockViewerDlg() {
  // The selection holds bare pointers into m_crhResources, so it has to be emptied before the
  // records are deleted.
  svd_srldsSelection.Clear();
  m_crhResources.DeleteAll();
}

// Only a missing host makes this fail; a control that could not be made is skipped and the rest is
// still built. With a splitter the tabs end 2 units before it and the property view starts 2 units
// after it.
BOOL CStockViewerDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  ISplitterNode *pisn =
      guiCreateSplitter(pgnHost, 0.5f, GND_HORIZONTAL, IDENT("Ident.StockViewerDlgSplitter"));
  if (pisn != nullptr) ISplitterNode::RestoreRatio(pisn);
  CGuiNode *pgnSplitter = pisn != nullptr ? pisn->GetNode() : nullptr;

  CGNodeRect rcTabs(CGNCFixed(5), CGNCFixed(5), CGNCGlued(5), CGNCGlued(5));
  if (pgnSplitter != nullptr) rcTabs.SetRight(CGNCTarget(pgnSplitter, GNS_LEFT, 2));
  ITabControl *pitc = guiCreateTabControl(pgnHost, rcTabs, IDENT(), FALSE);

  CGNodeRect rcView(CGNCFixed(5), CGNCFixed(5), CGNCGlued(5), CGNCGlued(5));
  if (pgnSplitter != nullptr) rcView.SetLeft(CGNCTarget(pgnSplitter, GNS_RIGHT, 2));
  CBaseControl *pbcView = guiCreateControl(pgnHost, IDENT("Control.MetaTree"), rcView, IDENT());
  svd_pmtcPropertyView =
      edGetMetaTreeControl(pbcView != nullptr ? CGuiObject::GetInterface(pbcView) : nullptr);
  // The view is bound once to the address of the selection source. Later focus changes alter only
  // the source's contents and mark it changed.
  if (svd_pmtcPropertyView != nullptr) svd_pmtcPropertyView->SetDataPath(CDataPath(&svd_srldsSelection), "");

  if (pitc == nullptr) return TRUE;
  const CStaticStackArray<CStaticStackArray<CString> *> &apastr = RecordedStates();
  // With two recorded states the tabs are "State 1", "State 2" and "Complete"; the numbers match
  // those printed by guiRecordStockState.
  for (INDEX i = 0; i < apastr.Count(); i++) AddStateTab(strPrintF("State %1", i + 1), pitc, apastr[i]);
  AddStateTab("Complete", pitc, nullptr);
  pitc->EnsureActiveTab();
  return TRUE;
}

void CStockViewerDlg::AddStateTab(const CString &strCaption, ITabControl *pitc,
                                  const CStaticStackArray<CString> *pastrSnapshot) {
  IGuiNode *pignPage = pitc->InsertTab(strCaption, IDENT("Control.Holder"), IDENT(), -1, FALSE, nullptr, 1);
  CGuiNode *pgnPage = pignPage != nullptr ? pignPage->GetNode() : nullptr;
  if (!guiIsOfClass(pgnPage, CHolderControl::mdGetStaticType())) pgnPage = nullptr;
  CBaseControl *pbc = guiCreateControl(pgnPage, IDENT("Control.TreeGrid"), gnrFull(), IDENT());
  CTreeGridControl *ptgc = pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
  // Without a tree grid the tab stays as it was inserted, with no rows and no subscription.
  if (ptgc == nullptr) return;
  ptgc->AddColumn("Name", IDENT(), 1.0f, IDENT(COLUMN_NAME));
  FillStockTree(pastrSnapshot, ptgc);
  // Subscribed after the filling, so focus changes while rows are being added do not reach the
  // handler.
  guiSubscribeEvent(ptgc, IDENT("Focus changed event"), this, &CStockViewerDlg::OnFocusChanged,
                    "Desc.StockViewerDlg");
}

void CStockViewerDlg::FillStockTree(const CStaticStackArray<CString> *pastrSnapshot, CTreeGridControl *ptgc) {
  // The lists are copied under the stock lock and the rows built after it: building rows makes controls,
  // which must not happen while a loader may be waiting for the stock.
  CStaticStackArray<CStockFileCopy> asfc;
  {
    CStockLock sl;
    CStaticStackArray<CResourceFile *> aprf;
    // These bare file pointers are used only inside this block. What leaves it is the path text
    // and the counted resource pointers in asfc.
    for (CResourceFile *prf : resGetFiles()) aprf.Push(prf);
    resSortFilesByPath(aprf);
    // With a snapshot, the files it names are dropped from the list; without one every file stays.
    if (pastrSnapshot != nullptr) resRemoveRecordedFiles(aprf, *pastrSnapshot);
    for (INDEX i = 0; i < aprf.Count(); i++) {
      CStockFileCopy sfc;
      sfc.sfc_strPath = aprf[i]->GetFileName();
      CopyResources(aprf[i], sfc.sfc_aprsResources);
      asfc.Push(sfc);
    }
  }
  for (INDEX i = 0; i < asfc.Count(); i++) {
    CTreeGridNode *ptgnFile = ptgc->AddNode(nullptr, FALSE, FALSE, TRUE, IDENT());
    if (ptgnFile == nullptr) continue;
    ptgc->SetTextValue(ptgnFile, IDENT(COLUMN_NAME), asfc[i].sfc_strPath, IDENT());
    AddResourceRows(asfc[i].sfc_aprsResources, ptgc, ptgnFile);
  }
}

// Does for one file what FillStockTree does for a whole list, under a file row the caller already
// has. The lock covers only the copying here too.
void CStockViewerDlg::AddFileResources(CResourceFile *prf, CTreeGridControl *ptgc, CTreeGridNode *ptgnFile) {
  if (prf == nullptr || ptgc == nullptr || ptgnFile == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<Ptr<CResource>> aprs;
  {
    CStockLock sl;
    CopyResources(prf, aprs);
  }
  AddResourceRows(aprs, ptgc, ptgnFile);
}

void CStockViewerDlg::AddResourceRows(const CStaticStackArray<Ptr<CResource>> &aprs, CTreeGridControl *ptgc,
                                      CTreeGridNode *ptgnFile) {
  for (INDEX i = 0; i < aprs.Count(); i++) {
    CResource *prs = aprs[i].Get();
    if (prs == nullptr) continue;
    const CDataType *pdt = prs->mdGetDataType();
    // The count leaves out the references of the viewer itself: the copy of the list and the rows of the
    // tabs made before this one.
    INDEX &ctHeld = svd_mapHeldReferences[prs];
    // Suppose two references from elsewhere. In the first tab the copy makes 3, and 3 - 1 - 0
    // shows 2. In the next tab the earlier row's record and the new copy make 4, and 4 - 1 - 1
    // shows 2 again.
    const CString strRow = strPrintF("Type = '%1', RefCount = '%2', Name = '%3', ID = '%4'",
                                     pdt != nullptr ? pdt->GetNameText() : "",
                                     prs->so_slReferences - 1 - ctHeld, prs->GetName(), prs->rs_iID);
    CTreeGridNode *ptgnResource = ptgc->AddNode(ptgnFile, FALSE, FALSE, TRUE, IDENT());
    if (ptgnResource == nullptr) continue;
    ptgc->SetTextValue(ptgnResource, IDENT(COLUMN_NAME), strRow, IDENT());
    // The record is made only once the row exists, so a failed row leaves neither a record nor a
    // counted reference behind. The held count must rise together with the record's reference, or
    // later tabs show a wrong number.
    CStockResource *psr = memNew<CStockResource>();
    psr->sr_mResource = prs;
    ctHeld++;
    m_crhResources.Add(psr);
    // The row's word is 32 bits wide: it holds the record's number (from 1), not its address.
    ptgc->SetNodeData(ptgnResource, ULONG(m_crhResources.Count()));
  }
}

INDEX CStockViewerDlg::OnFocusChanged(void *pContext, CGuiObject *pgoSender) {
  CStockViewerDlg *psvd = static_cast<CStockViewerDlg *>(pContext);
  if (psvd == nullptr) return TRUE;
  // Cleared before any test, so that each early return below leaves the property view empty.
  psvd->svd_srldsSelection.Clear();
  CTreeGridControl *ptgc =
      guiGetTreeGridControl(pgoSender != nullptr ? CGuiObject::GetInterface(pgoSender) : nullptr);
  CTreeGridNode *ptgn = ptgc != nullptr ? ptgc->tgc_ptgnFocused : nullptr;
  if (ptgn == nullptr) return TRUE;
  const ULONG ulRecord = ptgn->tgn_ulUserData;
  // 0 stands for a row without a record. With 5 records, number 5 leads to entry 4 and number 6 is
  // refused.
  if (ulRecord == 0 || INDEX(ulRecord) > psvd->m_crhResources.Count()) return TRUE;
  psvd->svd_srldsSelection.Add(psvd->m_crhResources[INDEX(ulRecord) - 1]);
  return TRUE;
}

// ---- Commands ----

CStockViewerDlg *guiGetStockViewer() { return OpenDialog().Get(); }
INDEX guiGetStockStateCount() { return RecordedStates().Count(); }

INDEX guiRecordStockState(void *) {
  CWaitCursorGuard wcg;
  // The list takes over the snapshot returned here and frees it at shutdown.
  RecordedStates().Push(resGetStockFileNames());
  conInfo("Stock state '%1', recorded. Stock diff can be examined with StockViewer.\n",
          RecordedStates().Count());
  return TRUE;
}

INDEX guiToggleStockViewer(void *) {
  CStockViewerDlg *psvdOpen = OpenDialog().Get();
  // A dialog whose host is already gone is on its way out: it counts as closed.
  if (psvdOpen != nullptr && psvdOpen->GetHost() != nullptr) {
    psvdOpen->Close();
    // Forgotten at once, so that the next toggle opens a new dialog.
    OpenDialog() = nullptr;
    return TRUE;
  }
  CStockViewerDlg *psvd = memNew<CStockViewerDlg>();
  // Held across the creation: the host's augment takes the dialog's lasting reference.
  CSmartObject::AddRef(psvd);
  // Set before Create, so guiGetStockViewer already finds the dialog while its controls are being
  // made.
  OpenDialog() = psvd;
  Box2l box;
  guiGetCenteredBox(box, 640, 480);
  if (psvd->Create(CGNodeRect(box), "Stock viewer", IDENT("Ident.StockViewerDlg"), 0x1271,
                   IDENT("Panel.Base"), nullptr) != nullptr) {
    psvd->Activate();
  }
  // Gives back the reference taken above, whether or not the creation succeeded.
  CSmartObject::Release(psvd);
  return TRUE;
}

void guiRegisterStockViewerCommands() {
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  CCommandHandler::RegisterCommand(pch, "Command.OpenStockViewer", "Display files and resources in stock",
                                   &guiToggleStockViewer, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.RecordStockState",
                                   "Record current stock state. This allows later examing of stock diffs",
                                   &guiRecordStockState, nullptr);
}

void guiShutdownStockViewer() {
  CStockViewerDlg *psvd = OpenDialog().Get();
  if (psvd != nullptr && psvd->GetHost() != nullptr) psvd->Close();
  OpenDialog() = nullptr;
  CStaticStackArray<CStaticStackArray<CString> *> &apastr = RecordedStates();
  // Tabs read a snapshot only while they are filled and keep no pointer to it, so the lists can be
  // deleted here.
  for (INDEX i = 0; i < apastr.Count(); i++) memDelete(apastr[i]);
  apastr.Clear();
}

SVC_DECLARE_SERVICE(StockViewerDlg, EngineGUI, 10, 100, SST_AUTOMATIC, guiRegisterStockViewerCommands,
                    guiShutdownStockViewer);
