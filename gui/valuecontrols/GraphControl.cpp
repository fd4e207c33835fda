/*
 * Draws value graphs as curves over a numbered grid and keeps the state around them: the list of
 * data paths, the current graph, the selection of its points and the view. Graphs are resolved
 * from their paths each time they are needed, so code here has to cope with a null graph. The idle
 * check compares change counters with stored snapshots and queues a repaint, and painting maps
 * graph units to display units and then to pixels. Commands from keys and menu reach the control
 * through a shared command handler, which has to be registered before a control applies its style
 * and routes to it.
 */
#include "gui/valuecontrols/GraphControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/KeyTable.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/TextOutput.h"
#include "engine/model/Graph.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuPanel.h"
#include "gui/valuecontrols/GraphDirector.h"
#include "gui/valuecontrols/ValueControlKinds.h"
#include "gui/valuecontrols/ValueMenus.h"

#include <algorithm>
#include <cmath>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGraphControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The downcast holds because ApplyStyle hands this callback to the menu together with a graph
// control.
void FillGraphMenu(CBaseControl *pbc, IMenuPanel *pimp) { static_cast<CGraphControl *>(pbc)->FillContextMenu(pimp); }

// InitGraphControlType creates the handler under this name and ApplyStyle routes to it by the same
// name, so both must use this constant.
const char *const HANDLER = "CommandHandler.GraphControl";

struct GraphColor {
  const char *strName;
  COLOR colDefault;
};
// The first five are the ones dimmed while the control is not focused, in the order of OnPaint's array.
const GraphColor GRAPH_COLORS[] = {
    {"GraphControl.BackgroundColor", 0xFFFFFFFF},
    {"GraphControl.ControlPointColor", 0xFF000000},
    {"GraphControl.SelectedControlPointColor", 0xFFFF0000},
    {"GraphControl.LinesColor", 0xFF000000},
    {"GraphControl.LinesOfSelectedGraphColor", 0xFF0000FF},
    {"GraphControl.TextColor", 0xFF000000},
    {"GraphControl.AxesColor", 0xFF1F1F1F},
    {"GraphControl.Inactive_TextColor", 0x80000000},
    {"GraphControl.Inactive_AxesColor", 0x801F1F1F},
    {"GraphControl.GridColor", 0xFFDFDFDF},
    {"GraphControl.SelectionFillColor", 0x80DFDFDF},
    {"GraphControl.SelectionBorderColor", 0xFF1F1F1F},
};
// Indexes into the first five rows of GRAPH_COLORS and into the array OnPaint builds from them.
// Reordering either one without the other swaps colours silently.
enum { COL_BACK, COL_POINT, COL_SELECTED_POINT, COL_LINES, COL_SELECTED_LINES };

COLOR Color(const char *strName) { return guiGetColor(IDENT(strName)); }

// The context arrives untyped and is read as a CGuiObject before its class is tested, so whoever
// runs these commands must pass a CGuiObject pointer. An object of another class gives null, and
// the command then returns 0 without acting.
CGraphControl *GraphControlOf(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CGraphControl::mdGetStaticType()) ? static_cast<CGraphControl *>(pgo) : nullptr;
}

// The body has to supply its own return statement. It may not contain a comma outside parentheses,
// since the preprocessor would take that as a further macro argument.
#define GRAPH_COMMAND(name, body)                                                                            \
  INDEX name(void *pContext) {                                                                               \
    CGraphControl *pgc = GraphControlOf(pContext);                                                           \
    if (pgc == nullptr) return 0;                                                                            \
    body;                                                                                                    \
  }

GRAPH_COMMAND(CmdAlign, return pgc->FitAllControlPoints())
GRAPH_COMMAND(CmdSelectAll, return pgc->SelectAll())
GRAPH_COMMAND(CmdDeselectAll, return pgc->DeselectAll())
GRAPH_COMMAND(CmdInvert, return pgc->InvertSelection())
GRAPH_COMMAND(CmdDelete, return pgc->DeleteSelected())
GRAPH_COMMAND(CmdToggleAdvanced, if (CGraphDirectorControl *pgdc = pgc->GetDirector()) pgdc->ToggleAdvancedOptions();
              return 1)
GRAPH_COMMAND(CmdToggleFitX, pgc->ToggleFitX(); return 1)
GRAPH_COMMAND(CmdToggleFitY, pgc->ToggleFitY(); return 1)

constexpr ULONG KEY_A = 48, KEY_TILDE = 97, KEY_DELETE = 133, KEY_NUM_MULTIPLY = 162, KEY_NUM_MINUS = 163,
                KEY_NUM_PLUS = 164;

// One row holds a command and up to two keys for it. A command with two zero keys is still
// registered and can be reached by name, as the context menu does with the toggles.
struct GraphCommand {
  const char *strCommand;
  FCommandFunction pfExecute;
  ULONG aulKeys[2]; // 0: none
};
const GraphCommand GRAPH_COMMANDS[] = {
    {"CGraphControl.AlignToAllGraphs", &CmdAlign, {KEY_A, 0}},
    {"CGraphControl.SelectAllControlPoints", &CmdSelectAll, {KEY_NUM_PLUS, KEY_MOD_CTRL | KEY_A}},
    {"CGraphControl.DeselectAllControlPoints", &CmdDeselectAll, {KEY_NUM_MINUS, KEY_TILDE}},
    {"CGraphControl.InvertSelectionOfControlPoints", &CmdInvert, {KEY_NUM_MULTIPLY, 0}},
    {"CGraphControl.DeleteSelectedControlPoints", &CmdDelete, {KEY_DELETE, 0}},
    {"GraphControl.OnToggleAdvancedOptions", &CmdToggleAdvanced, {0, 0}},
    {"GraphControl.OnToggleFitX", &CmdToggleFitX, {0, 0}},
    {"GraphControl.OnToggleFitY", &CmdToggleFitY, {0, 0}},
};

void RegisterGraphColors() {
  for (const GraphColor &gc : GRAPH_COLORS) guiRegisterColor(IDENT(gc.strName), gc.colDefault);
}

// Colours are registered on every call, but the handler only when none of that name exists, so a
// repeated call neither registers the commands nor binds their keys a second time.
INDEX InitGraphControlType(IDENT) {
  RegisterGraphColors();
  if (guiFindCommandHandler(IDENT(HANDLER)) != nullptr) return 1;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(HANDLER));
  for (const GraphCommand &gc : GRAPH_COMMANDS) {
    CCommandHandler::RegisterCommand(pch, gc.strCommand, "", gc.pfExecute, nullptr);
  }
  // Each non-zero key gets its own binding: selecting all points ends up with two, aligning with
  // one, and the three toggles with none.
  for (const GraphCommand &gc : GRAPH_COMMANDS) {
    for (ULONG ulKey : gc.aulKeys) {
      if (ulKey != 0) CCommandHandler::BindShortcut(pch, gc.strCommand, "", ulKey, CAE_DIRECT_KEYPRESS, nullptr);
    }
  }
  return 1;
}

CGuiObject *CreateGraphControl() { return memNew<CGraphControl>(); }

// Replaces the alpha byte and keeps the colour: 0xFF0000FF becomes 0x800000FF. The former alpha is
// dropped, not scaled, so a colour that was fainter than half becomes stronger.
COLOR Dimmed(COLOR col) { return (col & 0x00FFFFFF) | 0x80000000; }

void Line(FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1, COLOR col) {
  gfuDrawLine(Vector3f{fX0, fY0, 0.0f}, Vector3f{fX1, fY1, 0.0f}, col, GFU_LINE_SOLID);
}

} // namespace

// Accepts two kinds of path. One ends at a pointer member, the other at the graph object itself; a
// path ending at another type gives null.
CGraph *guiGetGraphAtPath(const CDataPath &dp) {
  if (!dp.HasRoot()) return nullptr;
  const CMetaPointer mp = dp.Resolve(0);
  if (!mp.IsValid()) return nullptr;
  CDataType *pdtGraph = CGraph::mdGetStaticType();
  CDataType *pdt = mp.mp_pdtDataType;
  if (pdt->dt_eKind == DTT_POINTER) {
    // Here mp_pObject is the address of the pointer member, so it is dereferenced once more. The
    // pointed-to type is checked first, because reading some other pointer as a CGraph would be
    // undefined. The member may itself be null, which is then the result.
    CDataType *pdtPointed = static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed.GetType();
    if (pdtPointed == nullptr || !mdtIsDerivedFrom(pdtPointed, pdtGraph)) return nullptr;
    return *static_cast<CGraph **>(mp.mp_pObject);
  }
  if (mdtIsDerivedFrom(pdt, pdtGraph)) return static_cast<CGraph *>(static_cast<CObject *>(mp.mp_pObject));
  return nullptr;
}

CGraphControl::CGraphControl() {
  bc_ulControlFlags |= 0x9;
  gc_boxBand = Box2l{0, 0, 0, 0};
}

CGraphControl::~CGraphControl() {
  // Takes the control off its data sources while the paths are still there; a source left with the
  // registration would later call a destroyed control.
  RemoveAllGraphs();
  memDeleteObject(gc_pgrDragStart);
}

// AddGraph registers the control once per path, so it is also taken off once per path with this
// root. The source pointer is cleared so that nothing reaches the dying source through the path
// afterwards. The entry itself is kept, which leaves the indexes of the other graphs and their
// snapshots unchanged.
void CGraphControl::OnDataSourceDestroyed(CDataSource *pds) {
  for (CDataPath &dp : gc_adpGraphs) {
    if (dp.GetRoot() != pds) continue;
    pds->RemoveControl(this);
    dp.dp_pdsSource = nullptr;
  }
  CBaseControl::OnDataSourceDestroyed(pds);
}

void CGraphControl::ApplyStyle(IDENT) {
  IBorderDecorator::Attach(guiGetNodeInterface(this), IDENT("3DInBorder"), FALSE, IDENT());
  FitStretchRanges();
  gc_iCurrentGraph = 0;
  // Applying a style drops whatever mouse action was under way, so no half-finished drag continues
  // with a view that has just been refitted.
  gc_bPointDrag = gc_bPan = gc_bZoomDrag = gc_bBandActive = gc_bBandArmed = gc_bScaleDrag = gc_bHover = FALSE;
  memDeleteObject(gc_pgrDragStart);
  // The pointer must be cleared after the delete: the destructor and ReplaceDragStart delete it
  // again, and the drag steps use null to tell that there is no start copy.
  gc_pgrDragStart = nullptr;
  const IDENT idGroup("ActivationGroup.FocusedControl");
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetHoverAutoActivate(idGroup, TRUE);
  }
  // A router augment that the control already has is reused; one is requested only when the search
  // finds none.
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(HANDLER), TRUE);
  // Opened by the control's own right press (the mouse editing decides when).
  vcAddControlMenu(this, IDENT("Menu.Default"), &FillGraphMenu);
}

// Focus decides whether OnPaint uses full or dimmed colours, so gaining or losing it needs a new
// picture although no graph has changed.
BOOL CGraphControl::OnActivate() {
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGraphControl::OnDeactivate() {
  guiQueueRepaint(this);
  return TRUE;
}

// The parent counts only if it really is a director. A graph control placed elsewhere gets null,
// and callers then skip the updates of the director's trees.
CGraphDirectorControl *CGraphControl::GetDirector() {
  CBaseControl *pbc = GetParentControl();
  return guiIsOfClass(pbc, CGraphDirectorControl::mdGetStaticType()) ? static_cast<CGraphDirectorControl *>(pbc)
                                                                      : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The graph list and the selection.

BOOL CGraphControl::AddGraph(CDataPath dp) {
  // Paths are compared, not the graphs they lead to, so this test does not stop one graph from
  // being listed through two different paths.
  for (const CDataPath &dpShown : gc_adpGraphs) {
    if (dpShown == dp) return FALSE;
  }
  gc_adpGraphs.Push(dp);
  // The graph dialog outlives the editors whose data it shows: the source tells the control when it dies.
  if (dp.HasRoot()) dp.GetRoot()->AddControl(this);
  // If the new path leads to no graph, SetCurrentGraph changes nothing and the former graph stays
  // current, though the path remains in the list.
  SetCurrentGraph(gc_adpGraphs.Count() - 1);
  // gc_actSnapshots runs parallel to gc_adpGraphs, and OnIdle uses one index for both, so every
  // added path needs its entry here.
  gc_actSnapshots.Push(0);
  FitAllControlPoints();
  return TRUE;
}

// Undoes the registration AddGraph made for each path, then empties both parallel lists together.
// The index -1 makes GetCurrentGraph return null until another graph becomes current.
void CGraphControl::RemoveAllGraphs() {
  for (const CDataPath &dp : gc_adpGraphs) {
    if (dp.HasRoot()) dp.GetRoot()->RemoveControl(this);
  }
  gc_adpGraphs.Clear();
  gc_actSnapshots.Clear();
  gc_iCurrentGraph = -1;
}

// The path is resolved on each call, so the result should be used at once and not stored: the
// member it leads to may hold another graph next time.
CGraph *CGraphControl::GetGraph(INDEX iGraph) {
  if (iGraph < 0 || iGraph >= gc_adpGraphs.Count()) return nullptr;
  return guiGetGraphAtPath(gc_adpGraphs[iGraph]);
}

// An index without a graph is ignored and the current graph stays. The selection is not cleared
// here; callers that want an empty one call DeselectAll first.
void CGraphControl::SetCurrentGraph(INDEX iGraph) {
  CGraph *pgr = GetGraph(iGraph);
  if (pgr == nullptr) return;
  gc_iCurrentGraph = iGraph;
  if (CGraphDirectorControl *pgdc = GetDirector()) pgdc->BindGraphTree();
  // The next change check then sees the graph as changed and checks the selection against it.
  pgr->gr_ctChanges++;
}

// Keeps each index in the selection at most once. DeselectControlPoint relies on that, since it
// removes the first match and stops. The director's point tree is bound again only when a point
// was really added.
void CGraphControl::SelectControlPoint(INDEX iPoint) {
  for (INDEX i : gc_aiSelection) {
    if (i == iPoint) return;
  }
  gc_aiSelection.Push(iPoint);
  if (CGraphDirectorControl *pgdc = GetDirector()) pgdc->BindControlPointTree();
}

// Fills the gap with the last entry instead of moving the rest, so the order changes: removing 2
// from {2, 5, 9} leaves {9, 5}. An index that is not selected is ignored.
void CGraphControl::DeselectControlPoint(INDEX iPoint) {
  for (INDEX i = 0; i < gc_aiSelection.Count(); i++) {
    if (gc_aiSelection[i] != iPoint) continue;
    gc_aiSelection[i] = gc_aiSelection[gc_aiSelection.Count() - 1];
    gc_aiSelection.Delete(gc_aiSelection.Count() - 1);
    return;
  }
}

// The selection holds bare point indexes that belong to the current graph. The graph index is
// therefore compared first; otherwise point 3 of every shown graph would count as selected.
BOOL CGraphControl::IsControlPointSelected(INDEX iPoint, INDEX iGraph) {
  if (iGraph != gc_iCurrentGraph) return FALSE;
  for (INDEX i : gc_aiSelection) {
    if (i == iPoint) return TRUE;
  }
  return FALSE;
}

// Fills the list directly from the highest index down. Having just been cleared, it needs no
// search for duplicates, but this way also skips the tree update that SelectControlPoint makes.
BOOL CGraphControl::SelectAll() {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return FALSE;
  gc_aiSelection.Clear();
  for (INDEX i = pgr->GetControlPointCount() - 1; i >= 0; i--) gc_aiSelection.Push(i);
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGraphControl::DeselectAll() {
  gc_aiSelection.Clear();
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGraphControl::InvertSelection() {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return TRUE;
  const INDEX ct = pgr->GetControlPointCount();
  // Walks the points and not the selection, so the list may change on the way. With four points
  // and {1, 3} selected, the steps give {1, 3, 0}, {0, 3}, {0, 3, 2} and finally {0, 2}.
  for (INDEX i = 0; i < ct; i++) {
    if (IsControlPointSelected(i, gc_iCurrentGraph)) {
      DeselectControlPoint(i);
    } else {
      SelectControlPoint(i);
    }
  }
  guiQueueRepaint(this);
  return TRUE;
}

// A non-null current graph guarantees that gc_iCurrentGraph is a valid index for the two
// announcements. The selection is emptied only if the graph accepted the deletion, because its
// indexes then no longer name the same points. The end of the change is announced in either case,
// to match the start.
BOOL CGraphControl::DeleteSelected() {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return FALSE;
  CDataPath::PreChange(gc_adpGraphs[gc_iCurrentGraph], 0);
  if (pgr->DeleteControlPoints(gc_aiSelection)) DeselectAll();
  CDataPath::PostChange(gc_adpGraphs[gc_iCurrentGraph], 0);
  return TRUE;
}

// The flag changes what a display unit means on this axis, while the bounds in gc_gvView keep
// their numbers here.
void CGraphControl::ToggleFitX() {
  gc_bFitX = !gc_bFitX;
  guiQueueRepaint(this);
}

void CGraphControl::ToggleFitY() {
  gc_bFitY = !gc_bFitY;
  guiQueueRepaint(this);
}

void CGraphControl::FillContextMenu(IMenuPanel *pimp) {
  // The command names must match those in GRAPH_COMMANDS, since the entries are tied to the
  // handler by name alone. The check marks show the state at the moment the menu is filled.
  const struct {
    const char *strCaption;
    const char *strCommand;
    BOOL bChecked;
  } aChecks[] = {
      {"&Advanced options", "GraphControl.OnToggleAdvancedOptions",
       GetDirector() != nullptr && GetDirector()->gdc_bAdvancedOptions},
      {"Fit to &X", "GraphControl.OnToggleFitX", gc_bFitX},
      {"Fit to &Y", "GraphControl.OnToggleFitY", gc_bFitY},
  };
  // Outside a director there are no advanced options to offer.
  for (INDEX i = GetDirector() != nullptr ? 0 : 1; i < 3; i++) {
    const auto &c = aChecks[i];
    IMenuCheck *pimc = pimp->AddCheck(c.strCaption);
    if (pimc == nullptr) continue;
    pimc->SetCommand(IDENT(c.strCommand), nullptr);
    if (c.bChecked) pimc->Check();
  }
}

// Drops indexes past the end of the current graph and keeps the order of the others: with five
// points, {0, 7, 3} becomes {0, 3}. Only the range is tested, so an index that now names a
// different point stays selected.
void CGraphControl::ValidateSelection() {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) {
    gc_aiSelection.Clear();
    return;
  }
  const INDEX ct = pgr->GetControlPointCount();
  CStaticStackArray<INDEX> aiKept;
  for (INDEX i : gc_aiSelection) {
    if (i < ct) aiKept.Push(i);
  }
  gc_aiSelection = aiKept;
}

BOOL CGraphControl::OnIdle() {
  BOOL bChanged = FALSE;
  for (INDEX i = 0; i < gc_adpGraphs.Count(); i++) {
    CGraph *pgr = GetGraph(i);
    if (pgr == nullptr) break;
    // Any difference counts as a change, not just a higher number, so a counter that went back or
    // belongs to a replaced graph is noticed too.
    if (pgr->gr_ctChanges == gc_actSnapshots[i]) continue;
    gc_actSnapshots[i] = pgr->gr_ctChanges;
    bChanged = TRUE;
    // Only the current graph has a selection, so a change in another one needs a repaint and
    // nothing more.
    if (i == gc_iCurrentGraph) ValidateSelection();
  }
  if (bChanged) guiQueueRepaint(this);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Spaces and fitting.

Vector2l CGraphControl::DisplayToPixel(const Vector2f &v) {
  // The size is read on every call, so mouse conversions follow a resize at once. The paint
  // methods use the size of the draw port instead.
  const Box2l box = guiGetClientBox(this);
  return gc_gvView.ToPixel(v, box.GetWidth(), box.GetHeight());
}

Vector2f CGraphControl::PixelToDisplay(const Vector2l &v) {
  const Box2l box = guiGetClientBox(this);
  return gc_gvView.ToDisplay(v, box.GetWidth(), box.GetHeight());
}

// With fit on and a stretch of 200, graph x 50 becomes display x 0.25. The stretch is a divisor
// and must not be zero on a fitted axis.
Vector2f CGraphControl::GraphToDisplay(CGraph *pgr, const Vector2f &v) const {
  return Vector2f{gc_bFitX ? v.x / pgr->gr_fStretchX : v.x, gc_bFitY ? v.y / pgr->gr_fStretchY : v.y};
}

// The inverse of GraphToDisplay. It only scales and adds no offset, so it converts distances as
// well as positions, which MoveSelectedControlPoints depends on.
Vector2f CGraphControl::DisplayToGraph(CGraph *pgr, const Vector2f &v) const {
  return Vector2f{gc_bFitX ? v.x * pgr->gr_fStretchX : v.x, gc_bFitY ? v.y * pgr->gr_fStretchY : v.y};
}

// A fitted axis always spans 0 to 1, since dividing by the stretch makes the graphs share that
// range. An unfitted one spans zero and every stretch: stretches of 2 and -3 give -3 to 2.
void CGraphControl::FitStretchRanges() {
  CGraphView gv{0.0f, 0.0f, gc_bFitX ? 1.0f : 0.0f, gc_bFitY ? 1.0f : 0.0f};
  for (INDEX i = 0; i < gc_adpGraphs.Count(); i++) {
    CGraph *pgr = GetGraph(i);
    if (pgr == nullptr) continue;
    if (!gc_bFitX) {
      gv.gv_fMinX = std::min(gv.gv_fMinX, pgr->gr_fStretchX);
      gv.gv_fMaxX = std::max(gv.gv_fMaxX, pgr->gr_fStretchX);
    }
    if (!gc_bFitY) {
      gv.gv_fMinY = std::min(gv.gv_fMinY, pgr->gr_fStretchY);
      gv.gv_fMaxY = std::max(gv.gv_fMaxY, pgr->gr_fStretchY);
    }
  }
  gc_gvView = gv;
  const Box2l box = guiGetClientBox(this);
  // The margin depends on the size in pixels and is added last, once the bounds are final.
  gc_gvView.AddMargin(box.GetWidth(), box.GetHeight());
}

BOOL CGraphControl::FitAllControlPoints() {
  CGraphFit gf(gc_bFitX, gc_bFitY);
  for (INDEX i = 0; i < gc_adpGraphs.Count(); i++) {
    CGraph *pgr = GetGraph(i);
    if (pgr == nullptr) continue;
    const INDEX ct = pgr->GetControlPointCount();
    for (INDEX j = 0; j < ct; j++) {
      const CControlPoint *pcp = pgr->GetControlPoint(j);
      if (pcp == nullptr) continue;
      // cp_vPos is unstretched, so the factor is applied exactly when GraphToDisplay would not
      // divide it out. A point at 0.5 with a stretch of 200 counts as 0.5 with fit on and as 100
      // with fit off.
      gf.Add(gc_bFitX ? pcp->cp_vPos.x : pcp->cp_vPos.x * pgr->gr_fStretchX,
             gc_bFitY ? pcp->cp_vPos.y : pcp->cp_vPos.y * pgr->gr_fStretchY);
    }
  }
  gc_gvView = gf.GetView();
  const Box2l box = guiGetClientBox(this);
  gc_gvView.AddMargin(box.GetWidth(), box.GetHeight());
  guiQueueRepaint(this);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Painting.

BOOL CGraphControl::OnPaint(CDrawPort *pdp) {
  // Paired with gfuPopDrawPort at the end, so an early return added in between would have to pop
  // the draw port as well.
  gfuBeginDrawPort(pdp, TRUE);
  const SLONG slWidth = pdp->GetWidth();
  const SLONG slHeight = pdp->GetHeight();
  const BOOL bFocused = guiGetFocusedControl() == this;
  COLOR acol[5];
  for (INDEX i = 0; i < 5; i++) {
    acol[i] = Color(GRAPH_COLORS[i].strName);
    if (!bFocused) acol[i] = Dimmed(acol[i]);
  }
  gfuSetBlendType(GFU_BT_OPAQUE);
  gfuFillDrawPort(acol[COL_BACK]);
  // Later drawing covers earlier drawing: the grid lies under the curves, and the band, the move
  // cursor and the scaling cross come on top.
  PaintGrid(slWidth, slHeight, bFocused);
  for (INDEX i = 0; i < gc_adpGraphs.Count(); i++) PaintGraph(i, slWidth, slHeight, acol);
  if (gc_bBandActive) {
    const FLOAT fL = FLOAT(gc_boxBand.x0), fT = FLOAT(gc_boxBand.y0);
    const FLOAT fR = FLOAT(gc_boxBand.x1), fB = FLOAT(gc_boxBand.y1);
    const COLOR colBorder = Color("GraphControl.SelectionBorderColor");
    Line(fL, fT, fR, fT, colBorder);
    Line(fR, fT, fR, fB, colBorder);
    Line(fR, fB, fL, fB, colBorder);
    Line(fL, fB, fL, fT, colBorder);
    // The default fill colour is half transparent, so it has to be blended; drawn opaque, it would
    // hide the curves and points inside the band.
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    const COLOR colFill = Color("GraphControl.SelectionFillColor");
    gfuFillRectangle(Box3f{fL, fT, 0.0f, fR, fB, 0.0f}, colFill, colFill, colFill, colFill);
  }
  if (gc_bPointDrag || gc_bHover) PaintMoveCursor();
  // The red cross marks the press point, which DragScale uses as the fixed centre of the scaling.
  // The half pixel puts each line on the middle of its pixel.
  if (gc_bScaleDrag) {
    const FLOAT fX = FLOAT(gc_vPressPoint.x) + 0.5f, fY = FLOAT(gc_vPressPoint.y) + 0.5f;
    Line(fX, 0.0f, fX, FLOAT(slHeight), 0xFFFF0000);
    Line(0.0f, fY, FLOAT(slWidth), fY, 0xFFFF0000);
  }
  gfuPopDrawPort();
  return TRUE;
}

void CGraphControl::PaintGrid(SLONG slWidth, SLONG slHeight, BOOL bFocused) {
  const COLOR colText = Color(bFocused ? "GraphControl.TextColor" : "GraphControl.Inactive_TextColor");
  const COLOR colAxes = Color(bFocused ? "GraphControl.AxesColor" : "GraphControl.Inactive_AxesColor");
  const COLOR colGrid = Color("GraphControl.GridColor");
  const CGraphView &gv = gc_gvView;
  // An inverted or non-finite view has no usable grid steps, so nothing is drawn, neither axes nor
  // labels.
  if (gv.gv_fMaxY < gv.gv_fMinY || gv.gv_fMaxX < gv.gv_fMinX || !gv.IsFinite()) return;
  gfuSetBlendType(GFU_BT_TRANSLUCENT);
  CFontInstance *pfi = guiGetFont(IDENT("Font.Default_Normal"));
  gfuSetFont(pfi);
  const CGridLines glH = gvGridLines(gv.gv_fMinY, gv.gv_fMaxY, slHeight / 15);
  for (INDEX i = 0; i < glH.gl_ctLines; i++) {
    // Each value is computed from the first one and not by repeated addition, so rounding errors
    // do not pile up along the grid.
    const FLOAT fValue = FLOAT(glH.gl_dFirst + glH.gl_dStep * i);
    const Vector2l p0 = gv.ToPixel(Vector2f{gv.gv_fMinX, fValue}, slWidth, slHeight);
    const Vector2l p1 = gv.ToPixel(Vector2f{gv.gv_fMaxX, fValue}, slWidth, slHeight);
    Line(FLOAT(p0.x), FLOAT(p0.y) + 0.5f, FLOAT(p1.x), FLOAT(p1.y) + 0.5f, colGrid);
    // Two formatting steps: the inner one builds the format, ".2f" for two decimals, and the outer
    // one prints the value with it.
    const CString strLabel = strPrintF("%1", fmtSpec(fValue, strPrintF(".%1f", glH.gl_iDecimals).ConstData()));
    if (pfi != nullptr) gfuPutText(strLabel.ConstData(), Vector3f{5.0f, FLOAT(p0.y - 8), 0.0f}, colText);
  }
  const CGridLines glV = gvGridLines(gv.gv_fMinX, gv.gv_fMaxX, slWidth / 27);
  for (INDEX i = 0; i < glV.gl_ctLines; i++) {
    const FLOAT fValue = FLOAT(glV.gl_dFirst + glV.gl_dStep * i);
    const Vector2l p0 = gv.ToPixel(Vector2f{fValue, gv.gv_fMaxY}, slWidth, slHeight);
    const Vector2l p1 = gv.ToPixel(Vector2f{fValue, gv.gv_fMinY}, slWidth, slHeight);
    Line(FLOAT(p0.x) + 0.5f, FLOAT(p0.y), FLOAT(p1.x) + 0.5f, FLOAT(p1.y), colGrid);
    const CString strLabel = strPrintF("%1", fmtSpec(fValue, strPrintF(".%1f", glV.gl_iDecimals).ConstData()));
    if (pfi != nullptr) {
      // Half the width is cut to a whole number so that the label starts on a whole pixel: a label
      // 27 wide on a line at x 100 starts at 87.
      const FLOAT fHalf = FLOAT(INDEX(gfuGetTextWidth(strLabel.ConstData(), pfi)) / 2);
      gfuPutText(strLabel.ConstData(), Vector3f{FLOAT(p0.x) - fHalf, FLOAT(p1.y - 15), 0.0f}, colText);
    }
  }
  // The axes are drawn after the grid so that they cover the grid lines at zero.
  const Vector2l p0 = gv.ToPixel(Vector2f{0.0f, 0.0f}, slWidth, slHeight);
  Line(0.0f, FLOAT(p0.y) + 0.5f, FLOAT(slWidth), FLOAT(p0.y) + 0.5f, colAxes);
  Line(FLOAT(p0.x) + 0.5f, 0.0f, FLOAT(p0.x) + 0.5f, FLOAT(slHeight), colAxes);
  if (pfi != nullptr) gfuPutText("(0,0)", Vector3f{FLOAT(p0.x + 3), FLOAT(p0.y + 2), 0.0f}, colAxes);
}

// Samples the curve once per pixel column and joins neighbouring samples, so detail narrower than
// a pixel can be missed. Each column goes from pixel to display x, to the graph's argument, and
// its value back to display units and pixels.
void CGraphControl::PaintGraph(INDEX iGraph, SLONG slWidth, SLONG slHeight, const COLOR acol[5]) {
  CGraph *pgr = GetGraph(iGraph);
  if (pgr == nullptr) return;
  const CGraphView &gv = gc_gvView;
  const COLOR colLine = iGraph == gc_iCurrentGraph ? acol[COL_SELECTED_LINES] : acol[COL_LINES];
  Vector2l vPrevious{0, 0};
  for (SLONG px = 0; px < slWidth; px++) {
    const FLOAT fX = gv.ToDisplay(Vector2l{px, 0}, slWidth, slHeight).x;
    const FLOAT fArgument = gc_bFitX ? fX * pgr->gr_fStretchX : fX;
    const FLOAT fValue = pgr->GetValue(fArgument);
    const Vector2f vDisplay{fX, gc_bFitY ? fValue / pgr->gr_fStretchY : fValue};
    const Vector2l v = gv.ToPixel(vDisplay, slWidth, slHeight);
    // The first column has no predecessor and only supplies the start of the first segment.
    if (px > 0) {
      Line(FLOAT(vPrevious.x) + 0.5f, FLOAT(vPrevious.y) + 0.5f, FLOAT(v.x) + 0.5f, FLOAT(v.y) + 0.5f, colLine);
    }
    vPrevious = v;
  }
  const INDEX ct = pgr->GetControlPointCount();
  for (INDEX j = 0; j < ct; j++) {
    Vector2f vGraph;
    if (!pgr->GetStretchedControlPoint(j, vGraph)) continue;
    const Vector2l v = gv.ToPixel(GraphToDisplay(pgr, vGraph), slWidth, slHeight);
    const COLOR col =
        iGraph == gc_iCurrentGraph && IsControlPointSelected(j, iGraph) ? acol[COL_SELECTED_POINT] : acol[COL_POINT];
    const FLOAT fX = FLOAT(v.x) + 0.5f, fY = FLOAT(v.y) + 0.5f;
    // With this flag every control point also gets a cross over the full width and height, in the
    // same colour as the point.
    if (pgr->gr_ulFlags & GRF_GUIDE_LINES) {
      Line(fX, 0.0f, fX, FLOAT(slHeight), col);
      Line(0.0f, fY, FLOAT(slWidth), fY, col);
    }
    gfuDrawPoint(Vector3f{fX, fY, 0.0f}, col, 6.0f);
  }
}

void CGraphControl::PaintMoveCursor() {
  // Reads the mouse position at paint time and not the last one handled, so the arrows sit where
  // the pointer is when the picture is made.
  const Vector2l vMouse = guiRootToClient(this, guiGetMousePosition());
  const FLOAT fX = FLOAT(vMouse.x) + 0.5f, fY = FLOAT(vMouse.y) + 0.5f;
  const COLOR col = 0xFF000000;
  // Four arrows: the shaft from 4 to 11 pixels off the point, and two 3-pixel strokes back from each tip.
  const FLOAT afDir[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (const auto &d : afDir) {
    const FLOAT fDX = d[0], fDY = d[1];
    Line(fX + fDX * 4, fY + fDY * 4, fX + fDX * 11, fY + fDY * 11, col);
    // Across the shaft: (±3, 8) in the arrow's own frame.
    const FLOAT fAX = -fDY, fAY = fDX;
    // For the upward arrow, d is (0, -1) and the cross direction (1, 0): the strokes run from 3
    // pixels left and right, 8 above the pointer, to the tip 11 above it.
    Line(fX + fAX * 3 + fDX * 8, fY + fAY * 3 + fDY * 8, fX + fDX * 11, fY + fDY * 11, col);
    Line(fX - fAX * 3 + fDX * 8, fY - fAY * 3 + fDY * 8, fX + fDX * 11, fY + fDY * 11, col);
  }
}

// The initialiser runs here directly and is also handed to the control kind. A further call is
// harmless for the commands, as the handler then exists.
void guiRegisterGraphControlKind() {
  // Every start: a restarted GUI has fresh colour preferences and an empty handler registry.
  InitGraphControlType(IDENT());
  vcRegisterControlKind("Control.Graph", &CreateGraphControl, &InitGraphControlType);
}

SVC_DECLARE_SERVICE(GraphControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGraphControlKind, nullptr);
