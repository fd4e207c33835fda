/*
 * Builds the director control and its children, feeds its property trees and hosts it in a dialog.
 * ApplyStyle creates the children and Layout places them, so AddGraph works only once that has
 * run. The children are not cached: each method finds them again by identifier, and the two data
 * sources ask the director for its graph control on every call, so they follow the current graph
 * and selection. guiOpenGraphDialog picks or creates the dialog, which passes graph paths on to
 * its director.
 */
#include "gui/valuecontrols/GraphDirector.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/model/Graph.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/ListControl.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"
#include "gui/valuecontrols/GraphControl.h"
#include "gui/valuecontrols/ValueControlKinds.h"

MD_MODULE("EngineGui");

namespace {

// These strings are lookup keys as well as names: a child is created under one and GetChild finds
// it by the same one, so both uses must share the constant.
const char *const GRAPH_CONTROL = "Graph control in graph director control";
const char *const GRAPH_LIST = "List control in graph director control";
const char *const GRAPH_TREE = "Meta tree control for selected graphs";
const char *const POINT_TREE = "Meta tree control for selected control points";
const char *const DIRECTOR = "Graph director control identifier";
const char *const DIALOG = "Graph dialog identifier";

// A row of the list of displayed graphs: the label of the graph's member.
class CGraphNameCell : public CListControlSubItem {
  MD_DECLARE_CLASS(CGraphNameCell)
public:
  CString gnc_strName;
  SLONG GetHeight() override { return 16; }
  // The text is drawn 2 from the left, so the extra 4 leaves 2 free on either side: a text 50 wide
  // asks for 54. Measuring and painting must use the same FONT for this to hold.
  SLONG GetWidth() override { return 4 + guiGetTextWidth(gnc_strName, IDENT(FONT)); }
  BOOL Paint(CDrawPort *pdp) override {
    guiDrawText(pdp, 2, 1, IDENT(FONT), gnc_strName, IDENT("Color.Text_Normal"), TRUE);
    return TRUE;
  }
  BOOL GetTypeAheadText(CString &strText) override {
    strText = gnc_strName;
    return TRUE;
  }
  static constexpr const char *FONT = "Font.Default_Normal";
};

CGuiObject *CreateDirector() { return memNew<CGraphDirectorControl>(); }

// Gives null when the dialog has no director or the identifier belongs to a control of another
// class; the dialog's methods turn that into FALSE.
CGraphDirectorControl *DirectorOf(CDialog *pdlg) {
  CBaseControl *pbc = pdlg->GetControl(IDENT(DIRECTOR), TRUE, TRUE);
  return guiIsOfClass(pbc, CGraphDirectorControl::mdGetStaticType()) ? static_cast<CGraphDirectorControl *>(pbc)
                                                                      : nullptr;
}

// Each edge is a fraction of the parent's client area, so the children scale with the director
// without a new call to Layout.
CGNodeRect RatioRect(FLOAT fLeft, FLOAT fTop, FLOAT fRight, FLOAT fBottom) {
  return CGNodeRect(CGNCRatio(fLeft, 0, GNCM_CLIENT), CGNCRatio(fTop, 0, GNCM_CLIENT),
                    CGNCRatio(fRight, 0, GNCM_CLIENT), CGNCRatio(fBottom, 0, GNCM_CLIENT));
}

} // namespace

MD_BEGIN_CLASS(CGraphNameCell, CListControlSubItem, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CGraphDirectorControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

// ---------------------------------------------------------------------------------------------------------

CMetaPointer CSelectedGraphsDataSource::GetObject(INDEX i) {
  // GetObjectCount is 1 even with no graph to show, so the empty case is answered here with an
  // empty pointer.
  if (i != 0 || sgds_pgdcOwner == nullptr) return CMetaPointer();
  CGraphControl *pgc = sgds_pgdcOwner->GetGraphControl();
  CGraph *pgr = pgc != nullptr ? pgc->GetCurrentGraph() : nullptr;
  if (pgr == nullptr) return CMetaPointer();
  return CMetaPointer(pgr->mdGetDataType(), pgr);
}

INDEX CSelectedControlPointsDataSource::GetObjectCount() {
  if (scpds_pgdcOwner == nullptr) return 0;
  CGraphControl *pgc = scpds_pgdcOwner->GetGraphControl();
  // The selection is indices into the current graph's points; without a current graph they refer
  // to nothing and count as none.
  if (pgc == nullptr || pgc->GetCurrentGraph() == nullptr) return 0;
  return pgc->gc_aiSelection.Count();
}

CMetaPointer CSelectedControlPointsDataSource::GetObject(INDEX i) {
  if (scpds_pgdcOwner == nullptr) return CMetaPointer();
  CGraphControl *pgc = scpds_pgdcOwner->GetGraphControl();
  CGraph *pgr = pgc != nullptr ? pgc->GetCurrentGraph() : nullptr;
  // A valid pgr implies a valid pgc, which is why the selection can be read here without a second
  // null test.
  if (pgr == nullptr || i < 0 || i >= pgc->gc_aiSelection.Count()) return CMetaPointer();
  // i is a position in the selection, not a point number: with points 2 and 5 selected, i = 1
  // yields point 5.
  CControlPoint *pcp = pgr->GetControlPoint(pgc->gc_aiSelection[i]);
  if (pcp == nullptr) return CMetaPointer();
  return CMetaPointer(CControlPoint::mdGetStaticType(), pcp);
}

// ---------------------------------------------------------------------------------------------------------

CGraphDirectorControl::CGraphDirectorControl() { bc_ulControlFlags |= 0x9; }

// Creates the children with empty rectangles, sets up the list's column and leaves the placing to
// Layout. The data sources get their owner last; until then they report no objects.
void CGraphDirectorControl::ApplyStyle(IDENT) {
  const struct {
    const char *strType;
    const char *strIdent;
  } aChildren[] = {
      {"Control.Graph", GRAPH_CONTROL},
      {"Control.List", GRAPH_LIST},
      {"Control.MetaTree", GRAPH_TREE},
      {"Control.MetaTree", POINT_TREE},
  };
  for (const auto &c : aChildren) {
    // The property tree comes with the editor: without its control type the panes stay empty.
    if (guiFindControlType(IDENT(c.strType)) == nullptr) continue;
    guiCreateControl(this, IDENT(c.strType), CGNodeRect(0, 0, 0, 0), IDENT(c.strIdent));
  }
  CBaseControl *pbcList = GetChild(GRAPH_LIST);
  if (guiIsOfClass(pbcList, CListControl::mdGetStaticType())) {
    CListControl *plc = static_cast<CListControl *>(pbcList);
    plc->AddColumn("Displayed graphs", 1.0f, TRUE, TRUE, TRUE, 0, TRUE, TRUE);
    plc->SetHeaderHidden(FALSE);
  }
  // New children start out visible, so the flag has to say so before Layout runs. With advanced
  // options off, Layout then sees a difference and hides the panes; with them on, it leaves them
  // alone.
  gdc_bAdvancedShown = TRUE;
  Layout();
  gdc_sgdsGraphs.sgds_pgdcOwner = this;
  gdc_scpdsPoints.scpds_pgdcOwner = this;
}

void CGraphDirectorControl::Layout() {
  // f is the share of the height given to the lower panes. At 0.33 the graph ends at 0.67 and the
  // panes fill 0.67 to 1; at 0 the graph takes everything and the panes have no height.
  const FLOAT f = gdc_bAdvancedOptions ? 0.33f : 0.0f;
  const struct {
    const char *strIdent;
    FLOAT fLeft, fTop, fRight, fBottom;
  } aPlaces[] = {
      {GRAPH_CONTROL, 0.0f, 0.0f, 1.0f, 1.0f - f},
      {GRAPH_LIST, 0.0f, 1.0f - f, 0.33f, 1.0f},
      {GRAPH_TREE, 0.33f, 1.0f - f, 0.66f, 1.0f},
      {POINT_TREE, 0.66f, 1.0f - f, 1.0f, 1.0f},
  };
  for (const auto &p : aPlaces) {
    if (CBaseControl *pbc = GetChild(p.strIdent)) {
      guiSetRelativeRect(pbc, RatioRect(p.fLeft, p.fTop, p.fRight, p.fBottom));
    }
  }
  const BOOL bShow = gdc_bAdvancedOptions;
  // Nodes are shown or hidden only when the state really changes; gdc_bAdvancedShown remembers
  // what was last applied.
  if (bShow != gdc_bAdvancedShown) {
    for (const char *strIdent : {GRAPH_LIST, GRAPH_TREE, POINT_TREE}) {
      CBaseControl *pbc = GetChild(strIdent);
      if (pbc == nullptr) continue;
      if (bShow) {
        guiShowNode(pbc);
      } else {
        guiHideNode(pbc);
      }
    }
    gdc_bAdvancedShown = bShow;
  }
  guiInvalidateNodeLayout(this);
}

CBaseControl *CGraphDirectorControl::GetChild(const char *strIdent) {
  // GFC_HIDDEN is needed because the lower panes are hidden while advanced options are off:
  // without it Layout could not find them to show them again, and AddGraph could not fill the
  // hidden list.
  CGuiNode *pgn = guiFindChild(this, IDENT(strIdent), GFC_RECURSIVE | GFC_HIDDEN);
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

CGraphControl *CGraphDirectorControl::GetGraphControl() {
  CBaseControl *pbc = GetChild(GRAPH_CONTROL);
  return guiIsOfClass(pbc, CGraphControl::mdGetStaticType()) ? static_cast<CGraphControl *>(pbc) : nullptr;
}

BOOL CGraphDirectorControl::AddGraph(CDataPath dp) {
  CGraphControl *pgc = GetGraphControl();
  // The graph control decides first. If it refuses the path, the list is not touched, which keeps
  // both in step.
  if (pgc == nullptr || !pgc->AddGraph(dp)) return FALSE;
  CBaseControl *pbcList = GetChild(GRAPH_LIST);
  if (guiIsOfClass(pbcList, CListControl::mdGetStaticType())) {
    CListControl *plc = static_cast<CListControl *>(pbcList);
    CListControlItem *plci = memNew<CListControlItem>();
    CGraphNameCell *pcell = memNew<CGraphNameCell>();
    // The row is named after the last path element, the graph member itself: with three elements
    // that is index 2. An empty path leaves the name empty.
    if (dp.GetElementCount() > 0) pcell->gnc_strName = dp.dp_adpeElements[dp.GetElementCount() - 1].dpe_strEditorName;
    plci->AddSubItem(0, pcell);
    plc->AddItem(plci, FALSE, FALSE);
    plc->RelayoutItems();
  }
  return TRUE;
}

BOOL CGraphDirectorControl::ClearGraphs() {
  CGraphControl *pgc = GetGraphControl();
  // Checked before the list is emptied, so a missing graph control leaves the list as it was.
  if (pgc == nullptr) return FALSE;
  CBaseControl *pbcList = GetChild(GRAPH_LIST);
  if (guiIsOfClass(pbcList, CListControl::mdGetStaticType())) static_cast<CListControl *>(pbcList)->RemoveAllItems();
  pgc->RemoveAllGraphs();
  return TRUE;
}

void CGraphDirectorControl::ToggleAdvancedOptions() {
  gdc_bAdvancedOptions = !gdc_bAdvancedOptions;
  Layout();
}

void CGraphDirectorControl::BindGraphTree() {
  // The path is built from the address of a member, so the source lives exactly as long as the
  // director.
  if (CBaseControl *pbc = GetChild(GRAPH_TREE)) pbc->SetDataPath(CDataPath(&gdc_sgdsGraphs), "");
}

void CGraphDirectorControl::BindControlPointTree() {
  if (CBaseControl *pbc = GetChild(POINT_TREE)) pbc->SetDataPath(CDataPath(&gdc_scpdsPoints), "");
}

// ---------------------------------------------------------------------------------------------------------

BOOL CGraphDirectorDlg::CreateControls() {
  Activate();
  DisableAutoDestruct();
  const CGNodeRect rc(CGNCFixed(4), CGNCFixed(4), CGNCGlued(4), CGNCGlued(4));
  CBaseControl *pbc = guiCreateControl(GetHost(), IDENT("Control.GraphDirector"), rc, IDENT(DIRECTOR));
  // The first graph can only be added now that the director exists. AddGraph needs the graph child
  // made by ApplyStyle, so the style must have been applied by the time guiCreateControl returns.
  if (guiIsOfClass(pbc, CGraphDirectorControl::mdGetStaticType())) {
    static_cast<CGraphDirectorControl *>(pbc)->AddGraph(gdd_dpGraph);
  }
  return TRUE;
}

BOOL CGraphDirectorDlg::AddGraph(CDataPath dp) {
  CGraphDirectorControl *pgdc = DirectorOf(this);
  return pgdc != nullptr ? pgdc->AddGraph(dp) : FALSE;
}

BOOL CGraphDirectorDlg::ClearGraphs() {
  CGraphDirectorControl *pgdc = DirectorOf(this);
  return pgdc != nullptr ? pgdc->ClearGraphs() : FALSE;
}

// The result is TRUE on every path, even when the graph was already shown or the dialog could not
// be created, so callers can't use it to detect failure.
BOOL guiOpenGraphDialog(const CDataPath &dp) {
  const ULONG ulModifiers = guiGetModifierState();
  const BOOL bCtrl = (ulModifiers & (1UL << 31)) != 0;
  const BOOL bShift = (ulModifiers & (1UL << 29)) != 0;
  Box2l box;
  guiGetCenteredBox(box, 550, 400);
  // Ctrl wins over Shift: with both held the search is skipped and a new dialog is created.
  if (!bCtrl) {
    CGraphDirectorDlg *pgdd = dynamic_cast<CGraphDirectorDlg *>(guiFindDialog(IDENT(DIALOG), TRUE, FALSE));
    if (pgdd != nullptr) {
      // Clearing must come before adding, or the new graph would be removed with the old ones.
      if (!bShift) pgdd->ClearGraphs();
      pgdd->AddGraph(dp);
      return TRUE;
    }
  }
  CGraphDirectorDlg *pgdd = memNew<CGraphDirectorDlg>(dp);
  // The host keeps the dialog from here on; this reference only spans the creation.
  CSmartObject::AddRef(pgdd);
  if (pgdd->Create(CGNodeRect(box), "Graph", IDENT(), 0x1271, IDENT("Panel.Base"), nullptr) != nullptr) {
    // Dialogs opened with Ctrl get the same identifier too, so a later call can find any of them;
    // which one is up to guiFindDialog.
    pgdd->SetHostIdent(IDENT(DIALOG));
  }
  CSmartObject::Release(pgdd);
  return TRUE;
}

void guiRegisterGraphDirectorKind() {
  // Ties the type name to its factory; CreateControls asks for the director by this same name.
  vcRegisterControlKind("Control.GraphDirector", &CreateDirector, nullptr);
}

SVC_DECLARE_SERVICE(GraphDirector, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGraphDirectorKind, nullptr);
