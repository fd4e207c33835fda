/*
 * Shows a pointer to a graph as a row of child controls, found by identifier each time instead of
 * being kept in members. UpdateFromData compares the graph's point count and class with those last
 * built for; on a difference it adds and removes children through Want, then fills the label or
 * binds the text box. The icon's execute event leads through OpenFromIcon to OpenGraphDialog.
 * Registration builds the kind and the control type on "Control.MetaPointer".
 */
#include "editor/GraphInvokerControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Graph.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"
#include "gui/valuecontrols/GraphDirector.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGraphInvokerControl, CMetaPointerControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// These texts are the children's identifiers, and Want also picks the control type by comparing
// them, so each must stay distinct.
const char *const TEXT_BOX = "Text box control in graph invoker";
const char *const LABEL = "Label control in graph invoker";
const char *const STANDARD_ICON = "Icon for standard graph in graph invoker";
const char *const SINGLE_VALUE_ICON = "Icon for graph which can editing first control point in meta tree";
// The drop-down of the pointer keeps the last 16 pixels; the icon sits before it.
constexpr SLONG DROPDOWN_WIDTH = 16;
constexpr SLONG ICON_WIDTH = 16;

// The context is the invoker that Want passed when it subscribed to the icon.
INDEX OpenFromIcon(void *pContext, CGuiObject *) {
  return static_cast<CGraphInvokerControl *>(pContext)->OpenGraphDialog();
}

CGuiObject *CreateInvoker() { return memNew<CGraphInvokerControl>(); }
IGuiObject *CreateInvokerInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
INDEX TypeInitNothing(IDENT) { return 1; }

} // namespace

// No point count equals -1, so the first update that finds a graph always builds the children.
CGraphInvokerControl::CGraphInvokerControl() : gic_ctLastControlPoints(-1) { bc_ulControlFlags |= 0x8; }

void CGraphInvokerControl::ApplyStyle(IDENT idStyle) {
  CMetaPointerControl::ApplyStyle(idStyle);
  guiBlockNode(this, IDENT("NodeState.ForbidenCaption"));
}

// The class check guards the cast: a missing child and one that is not a control both give null,
// which callers have to test for.
CBaseControl *CGraphInvokerControl::Child(const char *strIdent) {
  CGuiNode *pgn = guiFindChild(this, IDENT(strIdent), 0);
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

// Brings one child into the wanted state and does nothing if it is there already, so a rebuild
// keeps the children that still fit.
void CGraphInvokerControl::Want(const char *strIdent, BOOL bWanted) {
  CBaseControl *pbc = Child(strIdent);
  if (!bWanted) {
    if (pbc != nullptr) guiDestroyObject(CGuiObject::GetInterface(pbc));
    return;
  }
  if (pbc != nullptr) return;
  const BOOL bStandardIcon = std::strcmp(strIdent, STANDARD_ICON) == 0;
  const BOOL bIcon = bStandardIcon || std::strcmp(strIdent, SINGLE_VALUE_ICON) == 0;
  const char *strType =
      bIcon ? "Control.Button"
            : (std::strcmp(strIdent, LABEL) == 0 ? "Control.Label" : "Control.TextBox_Naked_SL_VC");
  // With 16 + 16 = 32, the label or text box ends 32 pixels before the right edge, and the icon
  // fills the strip from 32 to 16.
  const SLONG slRight = DROPDOWN_WIDTH + ICON_WIDTH;
  const CGNodeRect rc =
      bIcon ? CGNodeRect(CGNCGlued(slRight), CGNCFixed(0), CGNCGlued(DROPDOWN_WIDTH), CGNCGlued(0))
            : CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(slRight), CGNCGlued(0));
  pbc = guiCreateControl(this, IDENT(strType), rc, IDENT(strIdent));
  if (pbc == nullptr || !bIcon) return;
  pbc->SetCaption("");
  pbc->SetImage(IDENT(), IDENT(bStandardIcon ? "Icon.Graph" : "Icon.EFCPGraph"));
  guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OpenFromIcon, "");
}

BOOL CGraphInvokerControl::UpdateFromData() {
  const BOOL bPointerChanged = CMetaPointerControl::UpdateFromData();
  const CMetaPointer mpTarget = GetPointedObject();
  CDataType *pdtGraph = CGraph::mdGetStaticType();
  CGraph *pgr = nullptr;
  CDataType *pdtClass = nullptr;
  if (mpTarget.mp_pObject != nullptr && mdtIsDerivedFrom(mpTarget.mp_pdtDataType, pdtGraph)) {
    // The declared type may be a base of the real one; the most derived type is taken so that the
    // class comparison below notices a different kind of graph.
    const CMetaPointer mpGraph = mdtGetMostDerived(mpTarget.mp_pdtDataType, mpTarget.mp_pObject);
    pgr = static_cast<CGraph *>(static_cast<CObject *>(mpGraph.mp_pObject));
    pdtClass = mpGraph.mp_pdtDataType;
  }
  if (pgr == nullptr) {
    // Children left from a graph that is gone would show what the pointer no longer holds.
    const BOOL bHadChildren = gic_ctLastControlPoints != -1;
    // The count doubles as the mark that children exist, so it is read before the reset to -1. A
    // second update without a graph then removes nothing and reports no change of its own.
    if (bHadChildren) {
      for (const char *strIdent : {TEXT_BOX, LABEL, STANDARD_ICON, SINGLE_VALUE_ICON}) Want(strIdent, FALSE);
      gic_ctLastControlPoints = -1;
      gic_pdtLastClass = nullptr;
    }
    return bPointerChanged || bHadChildren;
  }
  const INDEX ctPoints = pgr->GetControlPointCount();
  // Another class of graph with as many points shows something else too.
  if (ctPoints == gic_ctLastControlPoints && pdtClass == gic_pdtLastClass) return bPointerChanged;
  gic_ctLastControlPoints = ctPoints;
  gic_pdtLastClass = pdtClass;
  if (!pgr->HasSingleValue()) {
    // The label and the text box share one rectangle, and so do the two icons, so the other form's
    // children go before the new ones are made.
    Want(TEXT_BOX, FALSE);
    Want(SINGLE_VALUE_ICON, FALSE);
    Want(STANDARD_ICON, TRUE);
    Want(LABEL, TRUE);
    const CString strName = pgr->GetDisplayName();
    if (CBaseControl *pbc = Child(LABEL)) {
      // A graph without a name is described by its size, such as "5 control points".
      pbc->SetCaption(!strName.IsEmpty() ? strName : strPrintF("%1 control points", ctPoints));
    }
    return TRUE;
  }
  Want(LABEL, FALSE);
  Want(STANDARD_ICON, FALSE);
  Want(SINGLE_VALUE_ICON, TRUE);
  Want(TEXT_BOX, TRUE);
  CDataPath dp;
  CBaseControl *pbcText = Child(TEXT_BOX);
  // Extends the row's own path by the member, so the text box works on the value inside the graph
  // the pointer leads to.
  if (pbcText == nullptr || !bc_pdpDataPath->AppendMember(dp, "gr_fSingleValue")) return FALSE;
  pbcText->SetDataPath(dp, "Single graph value");
  pgr->UpdateSingleValue();
  guiQueueRepaint(this);
  return TRUE;
}

// Only the single-value form has a text box to take the focus; the label form changes nothing, and
// the result is TRUE in both cases.
BOOL CGraphInvokerControl::OnActivate() {
  if (CBaseControl *pbc = Child(TEXT_BOX)) guiSetFocusedControl(pbc);
  return TRUE;
}

// The data path must be set by now, as it is dereferenced without a check.
BOOL CGraphInvokerControl::OpenGraphDialog() { return guiOpenGraphDialog(*bc_pdpDataPath); }

void edRegisterGraphInvokerKind() {
  const IDENT idKind("Control.GraphInvoker");
  // A repeated call ends here, so neither the kind nor the control type is registered twice.
  if (guiFindObjectKind(idKind) != nullptr) return;
  guiRegisterObjectKind(idKind, IDENT("Control.MetaPointer"), &CreateInvoker, &CreateInvokerInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
  guiRegisterControlType(idKind, IDENT("Control.MetaPointer"), &CreateInvoker, &TypeInitNothing, nullptr);
}

// After the meta pointer's kind, on which it builds.
SVC_DECLARE_SERVICE(GraphInvokerControl, EngineGUI, 1, 110, SST_AUTOMATIC, edRegisterGraphInvokerKind,
                    nullptr);
