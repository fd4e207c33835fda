/*
 * Fills two modal debug dialogs with data collected in their CreateControls methods. The spy walks
 * the node tree through the recursive AddNode, which writes grid rows and gives node and augment
 * rows a number into gnsd_ampRowObjects. When the focus moves, OnFocusChanged turns the row's
 * number back into an object and passes it to the metadata view through gnsd_sosSelected. The
 * active-nodes dialog copies its entries into a member array and shows itself in the same kind of
 * view. Each change to a spy source is followed by MarkChanged.
 */
#include "editor/GNodeSpyDlg.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/DebugCommands.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/HolderControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/DataPath.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectAugment.h"
#include "gui/core/SplitterNode.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CGNodeSpyDialog, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CActiveNodeDbg, void, 1, MDO_CREATABLE)
  MD_MEMBER(m_idGroup, "1")
  MD_MEMBER(m_idNodeID, "2").Label("Ident")
  MD_MEMBER(m_hgnNode, "3").Label("Node")
  MD_DESCRIBE(GetDescription)
MD_END_CLASS();

MD_BEGIN_CLASS(CActiveNodesDialog, CDialog, 1, MDO_CREATABLE)
  MD_MEMBER(m_aandActiveList, "1").Label("Active nodes")
MD_END_CLASS();

namespace {

// AddRow writes its text under this identifier and CreateControls adds the column with it, so the
// two must stay the same.
const char *const COLUMN_NODE = "TreeColumn.NodeName";
// The node tree is the live GUI's; a chain deeper than this is a fault of the tree, not a layout.
constexpr INDEX MAX_NODE_DEPTH = 256;
constexpr ULONG KEY_CTRL = 0x80000000UL, KEY_SHIFT = 0x20000000UL;

// A null object or one without a type gives "?", so the caller has text to show in either case.
CString ClassName(CObject *po) {
  const CDataType *pdt = po != nullptr ? po->mdGetDataType() : nullptr;
  return CString(pdt != nullptr ? pdt->GetNameText() : "?");
}

// Returns null when the grid makes no node, so a caller must check the result before attaching
// data to it.
CTreeGridNode *AddRow(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, BOOL bExpandable, const CString &strText) {
  CTreeGridNode *ptgn = ptgc->AddNode(ptgnParent, bExpandable, FALSE, TRUE, IDENT());
  if (ptgn != nullptr) ptgc->SetTextValue(ptgn, IDENT(COLUMN_NODE), strText, IDENT());
  return ptgn;
}

// Removes each occurrence in place and keeps the order of the rest. After a removal the next
// element has moved into slot i, so i steps back to have it tested as well: leaving X out of A, X,
// X, B gives A, B.
void LeaveOut(CStaticStackArray<CGuiNode *> &agn, CGuiNode *pgnLeftOut) {
  for (INDEX i = 0; i < agn.Count(); i++) {
    if (agn[i] != pgnLeftOut) continue;
    for (INDEX j = i + 1; j < agn.Count(); j++) agn[j - 1] = agn[j];
    agn.ssa_ctUsed--;
    i--;
  }
}

// A template because the callback lists have different element types; each element is read through
// its base CBaseICE. An empty list adds no row, and three mouse callbacks give a group "[Mouse]
// (3)" with three rows below it.
template <class TICE>
void AddCallbackGroup(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, const char *strGroup,
                      const CStaticStackArray<TICE> &aice) {
  if (aice.Count() == 0) return;
  CTreeGridNode *ptgnGroup = AddRow(ptgc, ptgnParent, TRUE, strPrintF("%1 (%2)", strGroup, aice.Count()));
  for (INDEX i = 0; i < aice.Count(); i++) {
    const CBaseICE &ice = aice[i];
    const CString strEvent(ice.bice_idEvent.ConstData());
    AddRow(ptgc, ptgnGroup, FALSE,
           ice.bice_strDesc.Length() == 0 ? strEvent : strPrintF("%1 - [%2]", strEvent, ice.bice_strDesc));
  }
}

// Pairs the object's address with its run-time type, so the metadata view can show the members of
// the derived class. The object must not be null, as it is asked for its type.
CMetaPointer ObjectOf(CObject *po) { return CMetaPointer(po->mdGetDataType(), po); }

// The reference taken first holds the dialog through Create and Activate, and is dropped on the
// success path as well as on failure. When Create returns null, nothing is activated and no modal
// loop runs.
void OpenDialog(CDialog *pd, INDEX iWidth, INDEX iHeight, const char *strCaption, const char *strHost) {
  CSmartObject::AddRef(pd);
  Box2l box;
  guiGetCenteredBox(box, iWidth, iHeight);
  if (pd->Create(CGNodeRect(box), strCaption, IDENT(strHost), 0x1271, IDENT("Panel.Base"), nullptr) != nullptr) {
    pd->Activate();
    CSmartObject::Release(pd);
    pd->DoModal();
    return;
  }
  CSmartObject::Release(pd);
}

} // namespace

// An index outside the list yields an empty pointer instead of reading past the array.
CMetaPointer CSpyObjectSource::GetObject(INDEX i) {
  return (i >= 0 && i < sos_ampObjects.Count()) ? sos_ampObjects[i] : CMetaPointer();
}

// Starts with the class name and wraps the text once for each part that exists, so a visible node
// without caption and identifier is listed by its class alone. The node must not be null, since
// its flags are read without a check.
CString guiGetSpyNodeText(CGuiNode *pgn) {
  CString str = ClassName(pgn);
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  if (pica != nullptr) {
    const CString strCaption = pica->GetCaption();
    if (strCaption.Length() != 0) str = strPrintF("%1 - [Caption: '%2']", str, strCaption);
  }
  const IDENT idNode = guiGetNodeIdent(pgn);
  if (!idNode.IsEmpty()) str = strPrintF("%1 - [Ident: '%2']", str, CString(idNode.ConstData()));
  const ULONG ulFlags = pgn->gn_pgnp->gnp_ulFlags;
  // The two flags are independent and a node can carry both, so the combined case is tested first;
  // otherwise it would read as plain "[Hidden]".
  const BOOL bHidden = (ulFlags & GNF_HIDDEN) != 0, bHiddenBP = (ulFlags & GNF_HIDDENBP) != 0;
  if (bHidden && bHiddenBP) {
    str += " - [Hidden && HiddenBP]";
  } else if (bHidden) {
    str += " - [Hidden]";
  } else if (bHiddenBP) {
    str += " - [HiddenBP]";
  }
  return str;
}

BOOL CGNodeSpyDialog::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  CGuiNode *pgnRoot = guiGetRootNode();
  // The source is emptied and filled before the "AllMeta" view is bound to it further down.
  // Without a root node it stays empty.
  gnsd_sosWholeTree.sos_ampObjects.Clear();
  if (pgnRoot != nullptr) gnsd_sosWholeTree.sos_ampObjects.Push(ObjectOf(pgnRoot));
  gnsd_sosWholeTree.MarkChanged();

  ITabControl *pitc = guiCreateTabControl(pgnHost, gnrFull(), IDENT(), FALSE);
  if (pitc == nullptr) return FALSE;
  IGuiNode *pignArranged = pitc->InsertTab("Arranged", IDENT("Control.Holder"), IDENT(), -1, FALSE, nullptr, 1);
  CGuiNode *pgnArranged = pignArranged != nullptr ? pignArranged->GetNode() : nullptr;
  if (pgnArranged != nullptr) {
    ISplitterNode *pisn = guiCreateSplitter(pgnArranged, 0.7f, GNodeDirection(1), IDENT("Ident.GNodeSpySplitter"));
    if (pisn != nullptr) ISplitterNode::RestoreRatio(pisn);
    CGuiNode *pgnSplitter = pisn != nullptr ? pisn->GetNode() : nullptr;
    // The list ends at the splitter's top edge and the metadata view starts at its bottom edge, so
    // both follow when it is dragged. If no splitter was made, both rectangles keep their initial
    // form and cover the whole tab.
    CGNodeRect rcList(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
    if (pgnSplitter != nullptr) rcList.SetBottom(CGNCTarget(pgnSplitter, GNS_TOP, 0));
    CBaseControl *pbcList = guiCreateControl(pgnArranged, IDENT("Control.TreeGrid"), rcList,
                                             IDENT("Ident.ExistingNodeList"));
    CTreeGridControl *ptgc = pbcList != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbcList)) : nullptr;
    CGNodeRect rcMeta(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0));
    if (pgnSplitter != nullptr) rcMeta.SetTop(CGNCTarget(pgnSplitter, GNS_BOTTOM, 0));
    CBaseControl *pbcMeta = guiCreateControl(pgnArranged, IDENT("Control.MetaTree"), rcMeta,
                                             IDENT("Ident.SelectedNodeMetaInfo"));
    // The view is bound to the dialog's own source once; later selections only change that
    // source's content, not the path.
    if (pbcMeta != nullptr) pbcMeta->SetDataPath(CDataPath(&gnsd_sosSelected), "");

    // AddNode only adds to these counters and to the row list, so they have to be reset before the
    // walk starts.
    gnsd_ctVisibleNodes = gnsd_ctHiddenNodes = gnsd_ctAugments = gnsd_ctCallbacks = 0;
    gnsd_ampRowObjects.clear();
    if (ptgc != nullptr) {
      ptgc->AddColumn("Node", IDENT(), 1.0f, IDENT(COLUMN_NODE));
      // The hovered node is the start only while its preview is on; with the preview off, or
      // nothing hovered, the walk starts at the root.
      CGuiNode *pgnStart = guiIsHoveredNodePreviewOn() ? guiGetHoveredNode() : nullptr;
      if (pgnStart == nullptr) pgnStart = pgnRoot;
      // The dialog's host is passed as the node to leave out, which keeps the spy's own controls
      // out of the list when the walk comes to its parent.
      if (pgnStart != nullptr) AddNode(ptgc, nullptr, pgnStart, pgnHost, 0);
      // Subscribed after the rows are in, so focus changes raised while the grid fills do not
      // reach the handler. The dialog goes along as the context that OnFocusChanged casts back.
      guiSubscribeEvent(ptgc, IDENT("Focus changed event"), this, &CGNodeSpyDialog::OnFocusChanged, "Desc.GNodeSpy");
    }
    conInfo("Collected data:%1 Nodes (Visible:%2, Hidden:%3), %4 Augments, %5 ICEs\n",
            gnsd_ctVisibleNodes + gnsd_ctHiddenNodes, gnsd_ctVisibleNodes, gnsd_ctHiddenNodes, gnsd_ctAugments,
            gnsd_ctCallbacks);
  }
  IGuiNode *pignAll = pitc->InsertTab("AllMeta", IDENT("Control.Holder"), IDENT(), -1, FALSE, nullptr, 1);
  CGuiNode *pgnAll = pignAll != nullptr ? pignAll->GetNode() : nullptr;
  if (pgnAll != nullptr) {
    CBaseControl *pbcAll = guiCreateControl(pgnAll, IDENT("Control.MetaTree"), gnrFull(), IDENT());
    if (pbcAll != nullptr) pbcAll->SetDataPath(CDataPath(&gnsd_sosWholeTree), "");
  }
  pitc->EnsureActiveTab();
  return TRUE;
}

// Works depth first: the node's own row comes first, then the groups for visible children, hidden
// children, augments and callbacks, where each child calls this method again. The depth counts
// nodes and not grid rows, as the group rows in between add nothing to it.
void CGNodeSpyDialog::AddNode(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, CGuiNode *pgn, CGuiNode *pgnLeftOut,
                              INDEX iDepth) {
  // The start node has depth 0, so depths 0 to 255 are listed and a node at 256 is reported and
  // dropped together with everything below it.
  if (iDepth >= MAX_NODE_DEPTH) {
    conError("GNode spy: nodes nest deeper than %1 levels; the rest is not listed\n", MAX_NODE_DEPTH);
    return;
  }
  CStaticStackArray<CGuiNode *> agnVisible, agnHidden;
  guiGetVisibleChildren(pgn, agnVisible);
  guiGetHiddenChildren(pgn, agnHidden);
  // Filtered before the counts are used, so the group titles and the expandable flag do not
  // include the left-out node.
  LeaveOut(agnVisible, pgnLeftOut);
  LeaveOut(agnHidden, pgnLeftOut);
  CDynamicContainer<CGuiObjectAugment> &cgoa = pgn->go_pgop->gop_cgopAugments;
  // A node may have no callback holder; its four counts are then 0.
  CICEHolder *piceh = CGuiObject::GetICEHolder(pgn);
  const INDEX ctSimple = piceh != nullptr ? piceh->iceh_csice.Count() : 0;
  const INDEX ctPaint = piceh != nullptr ? piceh->iceh_cpice.Count() : 0;
  const INDEX ctMouse = piceh != nullptr ? piceh->iceh_cmice.Count() : 0;
  const INDEX ctKeyboard = piceh != nullptr ? piceh->iceh_ckice.Count() : 0;
  const INDEX ctCallbacks = ctSimple + ctPaint + ctMouse + ctKeyboard;

  // Either flag makes the node count as hidden here, while the row's text tells the two apart.
  if (pgn->gn_pgnp->gnp_ulFlags & (GNF_HIDDEN | GNF_HIDDENBP)) {
    gnsd_ctHiddenNodes++;
  } else {
    gnsd_ctVisibleNodes++;
  }
  gnsd_ctAugments += cgoa.Count();
  gnsd_ctCallbacks += ctCallbacks;

  // The grid wants this flag when the row is created, before any group exists, so it is worked out
  // from the counts.
  const BOOL bExpandable = agnVisible.Count() > 0 || agnHidden.Count() > 0 || cgoa.Count() > 0 || ctCallbacks > 0;
  CTreeGridNode *ptgn = AddRow(ptgc, ptgnParent, bExpandable, guiGetSpyNodeText(pgn));
  if (ptgn == nullptr) return;
  // The object is pushed before the size is taken, so the first row gets number 1 for element 0.
  // Swapping the two lines would make each row point at the object before its own.
  gnsd_ampRowObjects.push_back(ObjectOf(pgn));
  ptgc->SetNodeData(ptgn, ULONG(gnsd_ampRowObjects.size()));

  if (agnVisible.Count() > 0) {
    CTreeGridNode *ptgnGroup = AddRow(ptgc, ptgn, TRUE, strPrintF("[Children] (%1)", agnVisible.Count()));
    for (INDEX i = 0; i < agnVisible.Count(); i++) AddNode(ptgc, ptgnGroup, agnVisible[i], pgnLeftOut, iDepth + 1);
  }
  if (agnHidden.Count() > 0) {
    CTreeGridNode *ptgnGroup = AddRow(ptgc, ptgn, TRUE, strPrintF("[Children - hidden] (%1)", agnHidden.Count()));
    for (INDEX i = 0; i < agnHidden.Count(); i++) AddNode(ptgc, ptgnGroup, agnHidden[i], pgnLeftOut, iDepth + 1);
  }
  if (cgoa.Count() > 0) {
    CTreeGridNode *ptgnGroup = AddRow(ptgc, ptgn, TRUE, strPrintF("[Augments] (%1)", cgoa.Count()));
    for (INDEX i = 0; i < cgoa.Count(); i++) {
      CGuiObjectAugment *pgoa = cgoa[i];
      CTreeGridNode *ptgnAugment = AddRow(
          ptgc, ptgnGroup, FALSE, strPrintF("%1 - [%2]", ClassName(pgoa), CString(pgoa->goa_idIdentifier.ConstData())));
      // A failed row skips just this augment; pushing its object anyway would leave an entry that
      // no row refers to.
      if (ptgnAugment == nullptr) continue;
      gnsd_ampRowObjects.push_back(ObjectOf(pgoa));
      ptgc->SetNodeData(ptgnAugment, ULONG(gnsd_ampRowObjects.size()));
    }
  }
  // A count above 0 also proves that piceh is not null, as the counts come from the holder, so it
  // needs no further check here.
  if (ctCallbacks > 0) {
    CTreeGridNode *ptgnGroup = AddRow(ptgc, ptgn, TRUE, strPrintF("[ICE] (%1)", ctCallbacks));
    AddCallbackGroup(ptgc, ptgnGroup, "[Simple]", piceh->iceh_csice);
    AddCallbackGroup(ptgc, ptgnGroup, "[Paint]", piceh->iceh_cpice);
    AddCallbackGroup(ptgc, ptgnGroup, "[Mouse]", piceh->iceh_cmice);
    AddCallbackGroup(ptgc, ptgnGroup, "[Keyboard]", piceh->iceh_ckice);
  }
}

// The selection is cleared and announced first, so each early return leaves the metadata view
// empty instead of showing the previous row's object.
INDEX CGNodeSpyDialog::OnFocusChanged(void *pContext, CGuiObject *) {
  CGNodeSpyDialog *pgnsd = static_cast<CGNodeSpyDialog *>(pContext);
  pgnsd->gnsd_sosSelected.sos_ampObjects.Clear();
  pgnsd->gnsd_sosSelected.MarkChanged();
  CGuiNode *pgnHost = pgnsd->GetHost();
  // The controls are looked up again by the identifiers given in CreateControls, so those strings
  // must match the ones used there.
  CBaseControl *pbcList = guiFindControl(pgnHost, IDENT("Ident.ExistingNodeList"), TRUE, TRUE);
  CBaseControl *pbcMeta = guiFindControl(pgnHost, IDENT("Ident.SelectedNodeMetaInfo"), TRUE, TRUE);
  if (pbcList == nullptr || pbcMeta == nullptr) return FALSE;
  CTreeGridControl *ptgc = guiGetTreeGridControl(CGuiObject::GetInterface(pbcList));
  CTreeGridItem *ptgi = ptgc != nullptr ? guiTreeGridGetFocusedItem(CGuiObject::GetInterface(ptgc)) : nullptr;
  if (ptgi == nullptr) return FALSE;
  const ULONG ulData = guiTreeGridGetItemData(ptgi);
  // Valid numbers run from 1 to the size of the row list. Group and callback rows never got one
  // and stop here, which also keeps the subtraction below from wrapping at 0.
  if (ulData == 0 || ulData > pgnsd->gnsd_ampRowObjects.size()) return FALSE;
  pgnsd->gnsd_sosSelected.sos_ampObjects.Push(pgnsd->gnsd_ampRowObjects[ulData - 1]);
  pgnsd->gnsd_sosSelected.MarkChanged();
  return TRUE;
}

CString CActiveNodeDbg::GetDescription() const {
  return strPrintF("%1 [%2]", CString(m_idGroup.ConstData()), CString(m_idNodeID.ConstData()));
}

// The source holds the dialog itself, so the property view shows the dialog's registered member,
// the "Active nodes" list.
CActiveNodesDialog::CActiveNodesDialog() {
  and_sosSelf.sos_ampObjects.Push(CMetaPointer(CActiveNodesDialog::mdGetStaticType(), this));
}

// Gathers the entries before the view is created, so the view finds a complete list. A group
// without an active node gets no entry.
BOOL CActiveNodesDialog::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  CStaticStackArray<IDENT> aidGroups;
  guiGetActivationGroups(aidGroups);
  for (INDEX i = 0; i < aidGroups.Count(); i++) {
    CGuiNode *pgn = guiGetActiveNode(aidGroups[i]);
    if (pgn == nullptr) continue;
    CActiveNodeDbg andEntry;
    andEntry.m_idGroup = aidGroups[i];
    andEntry.m_idNodeID = guiGetNodeIdent(pgn);
    andEntry.m_hgnNode = pgn;
    m_aandActiveList.Push(andEntry);
  }
  const CGNodeRect rc(CGNCFixed(5), CGNCFixed(5), CGNCGlued(5), CGNCGlued(5));
  CBaseControl *pbc = guiCreateControl(pgnHost, IDENT("Control.MetaTree"), rc, IDENT());
  if (pbc != nullptr) pbc->SetDataPath(CDataPath(&and_sosSelf), "");
  return TRUE;
}

// Returns 1 even when the dialog could not be created, so the result does not tell whether it was
// shown.
INDEX guiOpenGNodeSpy(void *) {
  OpenDialog(memNew<CGNodeSpyDialog>(), 800, 600, "GNode spy", "Ident.GNodeSpy");
  return 1;
}

INDEX guiShowActiveNodes(void *) {
  OpenDialog(memNew<CActiveNodesDialog>(), 640, 480, "Active nodes", "Ident.ActiveNodesDebugDialog");
  return 1;
}

// Registers each command before binding a shortcut to its name. The modifier bits lie far above
// the key code, so they combine with OR without overlap: Ctrl, Shift and 48 give 0xA0000030, and
// 49 gives 0xA0000031.
void guiRegisterDebugDialogCommands(CCommandHandler *pchDebug) {
  CCommandHandler::RegisterCommand(pchDebug, "Command.ShowActiveNodes", "Show list of active nodes",
                                   &guiShowActiveNodes, nullptr);
  CCommandHandler::BindShortcut(pchDebug, "Command.ShowActiveNodes", "Command.ShowActiveNodes",
                                KEY_CTRL | KEY_SHIFT | 48, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::RegisterCommand(pchDebug, "Command.OpenGNodeSpy", "Open gnode spy", &guiOpenGNodeSpy, nullptr);
  CCommandHandler::BindShortcut(pchDebug, "Command.OpenGNodeSpy", "Command.OpenGNodeSpy", KEY_CTRL | KEY_SHIFT | 49,
                                CAE_DIRECT_KEYPRESS, nullptr);
}
