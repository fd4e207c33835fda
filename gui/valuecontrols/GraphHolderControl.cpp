/*
 * Keeps the children of a property tree row matched to what its graph holder contains.
 * UpdateFromData resolves the data path, sorts the holder into a kind and, when the kind differs
 * from the stored one, has Want create or destroy children before it binds the text box or
 * captions the label. A press on an icon comes back through OpenFromIcon, which hands the path of
 * the graph member to the graph dialog.
 */
#include "gui/valuecontrols/GraphHolderControl.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/model/Graph.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"
#include "gui/valuecontrols/GraphDirector.h"
#include "gui/valuecontrols/ValueControlKinds.h"

#include <cstring>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(GraphTypeInHolder)
  MD_VALUE(GTIH_NOT_INITIALIZED)
  MD_VALUE(GTIH_VALUE)
  MD_VALUE(GTIH_SINGLE_VALUE_GRAPH)
  MD_VALUE(GTIH_OTHER_GRAPH)
MD_END_ENUM();

MD_BEGIN_CLASS(CGraphHolderControl, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Want also chooses the control type, rectangle and icon by comparing against these strings, so a
// new child needs a case there as well.
const char *const TEXT_BOX = "Text box control in graph Holder";
const char *const LABEL = "Label control in graph Holder";
const char *const STANDARD_ICON = "Icon for standard graph in graph Holder";
const char *const SINGLE_VALUE_ICON = "Icon for graph which can editing first control point in meta tree";

INDEX OpenFromIcon(void *pContext, CGuiObject *) {
  // pContext is the this pointer that Want passes when subscribing. The cast from void is
  // unchecked, so nothing but a CGraphHolderControl may be subscribed with this callback.
  return static_cast<CGraphHolderControl *>(pContext)->OpenGraphDialog();
}

CGuiObject *CreateHolder() { return memNew<CGraphHolderControl>(); }

} // namespace

CGraphHolderControl::CGraphHolderControl() { bc_ulControlFlags |= 0x8; }

void CGraphHolderControl::ApplyStyle(IDENT) { guiBlockNode(this, IDENT("NodeState.ForbidenCaption")); }

CBaseControl *CGraphHolderControl::Child(const char *strIdent) {
  CGuiNode *pgn = guiFindChild(this, IDENT(strIdent), 0);
  return guiIsOfClass(pgn, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgn) : nullptr;
}

// Brings one child to the wanted state and does nothing if it is already there, so a child wanted
// both before and after a change of kind survives it.
void CGraphHolderControl::Want(const char *strIdent, BOOL bWanted) {
  CBaseControl *pbc = Child(strIdent);
  if (!bWanted) {
    if (pbc != nullptr) guiDestroyObject(CGuiObject::GetInterface(pbc));
    return;
  }
  if (pbc != nullptr) return;
  const BOOL bStandardIcon = std::strcmp(strIdent, STANDARD_ICON) == 0;
  const BOOL bIcon = bStandardIcon || std::strcmp(strIdent, SINGLE_VALUE_ICON) == 0;
  const char *strType =
      bIcon ? "Control.Button" : (std::strcmp(strIdent, LABEL) == 0 ? "Control.Label" : "Control.TextBox_Naked_SL_VC");
  // An icon takes a strip 16 wide at the right edge: 184 to 200 in a row of 200. The text box and
  // label span the full width, including the part under the icon.
  const CGNodeRect rc = bIcon ? CGNodeRect(CGNCGlued(16), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0))
                              : CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
  pbc = guiCreateControl(this, IDENT(strType), rc, IDENT(strIdent));
  if (pbc == nullptr || !bIcon) return;
  pbc->SetCaption("");
  pbc->SetImage(IDENT(), IDENT(bStandardIcon ? "Icon.Graph" : "Icon.EFCPGraph"));
  guiSubscribeEvent(pbc, IDENT("Execute event"), this, &OpenFromIcon, "");
}

void CGraphHolderControl::BindTextBox(const char *strMember, const char *strCaption) {
  CBaseControl *pbc = Child(TEXT_BOX);
  CDataPath dp;
  if (pbc == nullptr || !bc_pdpDataPath->AppendMember(dp, strMember)) return;
  pbc->SetDataPath(dp, strCaption);
}

BOOL CGraphHolderControl::UpdateFromData() {
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  // The type must be exactly CGraphHolder; a path that resolves to anything else returns FALSE and
  // leaves the children as they are.
  if (!mp.IsValid() || mp.mp_pdtDataType != CGraphHolder::mdGetStaticType()) return FALSE;
  CGraph *pgr = static_cast<CGraphHolder *>(mp.mp_pObject)->gh_pgrGraph;
  const GraphTypeInHolder gtih =
      pgr == nullptr ? GTIH_VALUE : (pgr->HasSingleValue() ? GTIH_SINGLE_VALUE_GRAPH : GTIH_OTHER_GRAPH);
  // The stored kind starts as GTIH_NOT_INITIALIZED, which is never computed above, so the first
  // successful update always builds the children.
  if (gtih == ghc_gtihType) return TRUE;
  ghc_gtihType = gtih;
  // Going from a plain value to a single value graph keeps the text box and adds an icon; going on
  // to another graph destroys both and creates the label and the standard icon.
  Want(TEXT_BOX, gtih != GTIH_OTHER_GRAPH);
  Want(SINGLE_VALUE_ICON, gtih == GTIH_SINGLE_VALUE_GRAPH);
  Want(STANDARD_ICON, gtih == GTIH_OTHER_GRAPH);
  Want(LABEL, gtih == GTIH_OTHER_GRAPH);
  if (gtih == GTIH_SINGLE_VALUE_GRAPH) {
    CDataPath dpGraph;
    if (bc_pdpDataPath->AppendMember(dpGraph, "gh_pgrGraph")) {
      CDataPath dp;
      // The path is extended twice, from holder to graph and from graph to value, so the text box
      // edits the graph's value and not the holder's own gh_fValue.
      if (CBaseControl *pbc = Child(TEXT_BOX); pbc != nullptr && dpGraph.AppendMember(dp, "gr_fSingleValue")) {
        pbc->SetDataPath(dp, "Single graph value");
      }
    }
    pgr->UpdateSingleValue();
    guiQueueRepaint(this);
  } else if (gtih == GTIH_VALUE) {
    BindTextBox("gh_fValue", "Value");
  } else if (CBaseControl *pbc = Child(LABEL)) {
    // pgr can't be null here: a holder without a graph was sorted as GTIH_VALUE.
    pbc->SetCaption(pgr->GetDisplayName());
  }
  return TRUE;
}

BOOL CGraphHolderControl::OnActivate() {
  // A row showing a label has no text box, and the focus then stays where it was.
  if (CBaseControl *pbc = Child(TEXT_BOX)) guiSetFocusedControl(pbc);
  return TRUE;
}

BOOL CGraphHolderControl::OpenGraphDialog() {
  CDataPath dp;
  if (!bc_pdpDataPath->AppendMember(dp, "gh_pgrGraph")) return FALSE;
  return guiOpenGraphDialog(dp);
}

void guiRegisterGraphHolderKind() {
  // Two steps are needed: the link leads from the data class to the control type, and the
  // registration below from that type to its factory.
  guiRegisterControlLink(IDENT("CGraphHolder"), IDENT("Control.GraphHolder"));
  vcRegisterControlKind("Control.GraphHolder", &CreateHolder, nullptr);
}

SVC_DECLARE_SERVICE(GraphHolderControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterGraphHolderKind, nullptr);
