/*
 * Asks the user for a document group and one of its types, then has that group create the
 * document. Each group row on the left has a type list of its own; the lists lie on top of each
 * other in the right half, and moving the focus between groups swaps the visible one. The group
 * row's data word leads to its list, and the row identifiers hold the group and type idents, so
 * accepting needs nothing but the two focused rows. A global command with a shortcut, registered
 * through the start registration, opens the dialog.
 */
#include "editor/NewDocumentDlg.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/Registration.h"
#include "editor/DocumentGroup.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNewDocumentDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Also the key by which OnAccept finds the group grid again, so creation and lookup must use the
// same string.
constexpr const char *GROUP_TREE = "Pick document group control";
constexpr const char *GROUP_COLUMN = "Column document group";
constexpr const char *TYPE_COLUMN = "Column document type";

// Legacy coordinates: above 200000 a side is glued to the parent's far edge at 300000 minus the value.
constexpr SLONG GLUED = 300000;

// Passes null through, so callers can chain a lookup or a creation and test the final result
// alone.
CTreeGridControl *TreeGridOf(CGuiNode *pgn) {
  return pgn != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pgn)) : nullptr;
}

// fLeft and fRight are fractions of the parent's width, and the grid takes the full height: 0.0 to
// 0.5 is the left half.
CTreeGridControl *MakeTreeGrid(CGuiNode *pgnParent, FLOAT fLeft, FLOAT fRight, IDENT idIdentifier) {
  INDEX aiRatios[4];
  guiLegacyRectFromRatios(aiRatios, fLeft, 0.0f, fRight, 1.0f);
  const SLONG aslRect[4] = {SLONG(aiRatios[0]), SLONG(aiRatios[1]), SLONG(aiRatios[2]), SLONG(aiRatios[3])};
  return TreeGridOf(guiCreateControlLegacy(pgnParent, IDENT("Control.TreeGrid"), aslRect, idIdentifier));
}

// The type list attached to a group's row: its handle rides in the row's data word.
CTreeGridControl *AttachedTypeList(CTreeGridControl *ptgcGroups, CTreeGridNode *ptgnGroup) {
  // The data word is too narrow for an address, so it carries the handle's number and the node is
  // resolved from that on each use.
  Handle<CGuiNode> hgn;
  hgn.SetHandle(ptgcGroups->GetNodeData(ptgnGroup));
  return TreeGridOf(hgn.Get());
}

INDEX RunNewDocumentDialog(void *) {
  guiRunNewDocumentDialog();
  return TRUE;
}

// The variable exists for its initialiser: the comma expression makes the registration call during
// static initialisation and then yields true.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&guiRegisterDocumentCommands, TRUE), true);

} // namespace

CNewDocumentDlg::~CNewDocumentDlg() = default;

// Builds the controls and also runs the modal loop, so it returns after the dialog has ended. TRUE
// says the dialog ran, not that the user accepted; FALSE means the holder or the group grid could
// not be made.
BOOL CNewDocumentDlg::CreateControls() {
  // The bottom, 300053, lies at 300000 - 300053 = -53, so the holder stops 53 units short of the
  // parent's bottom edge and leaves a strip for the buttons.
  const SLONG aslHolder[4] = {0, 0, GLUED, GLUED + 53};
  IBaseControl *pibcHolder = CreateControl(IDENT("Control.Holder"), aslHolder, IDENT());
  CGuiNode *pgnHolder = pibcHolder != nullptr ? pibcHolder->GetNode() : nullptr;
  if (pgnHolder == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CTreeGridControl *ptgcGroups = MakeTreeGrid(pgnHolder, 0.0f, 0.5f, IDENT(GROUP_TREE));
  if (ptgcGroups == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  ptgcGroups->AddColumn("Group", IDENT(), 1.0f, IDENT(GROUP_COLUMN));
  CreateSimpleEvent(guiGetNodeInterface(ptgcGroups), IDENT("Node execute by double click"),
                    static_cast<FDialogMethod>(&CNewDocumentDlg::OnRowDoubleClicked));
  CreateSimpleEvent(guiGetNodeInterface(ptgcGroups), IDENT("Focus changed event"),
                    static_cast<FDialogMethod>(&CNewDocumentDlg::OnGroupFocusChanged));

  CStaticStackArray<CDocumentGroup *> apdg;
  guiGetDocumentGroups(apdg);
  CTreeGridNode *ptgnFirst = nullptr;
  for (CDocumentGroup *pdg : apdg) {
    // The group's type ident becomes the row identifier, which OnAccept later passes to
    // guiFindDocumentGroup.
    CTreeGridNode *ptgnGroup = ptgcGroups->AddNode(nullptr, FALSE, FALSE, TRUE, pdg->GetType());
    if (ptgnFirst == nullptr) ptgnFirst = ptgnGroup;
    CString strName;
    pdg->GetName(strName);
    IDENT idIcon;
    pdg->GetIcon(idIcon);
    ptgcGroups->SetTextValue(ptgnGroup, IDENT(GROUP_COLUMN), strName, idIcon.IsEmpty() ? IDENT("DirectoryIcon") : idIcon);

    CTreeGridControl *ptgcTypes = MakeTreeGrid(pgnHolder, 0.5f, 1.0f, IDENT());
    if (ptgcTypes == nullptr) {
      DBG_CODEGUARD_ONCE();
      // The group keeps its row but has no list attached; the other groups are still filled.
      continue;
    }
    ptgcTypes->AddColumn("Type", IDENT(), 1.0f, IDENT(TYPE_COLUMN));
    CreateSimpleEvent(guiGetNodeInterface(ptgcTypes), IDENT("Node execute by double click"),
                      static_cast<FDialogMethod>(&CNewDocumentDlg::OnRowDoubleClicked));
    ptgcGroups->SetNodeData(ptgnGroup, Handle<CGuiNode>(ptgcTypes).GetHandle());
    CStaticStackArray<IDENT> aidTypes;
    pdg->GetDocumentTypes(aidTypes);
    for (IDENT idType : aidTypes) {
      // The type ident serves as both row identifier and caption; OnAccept hands the identifier to
      // CreateDocument.
      CTreeGridNode *ptgnType = ptgcTypes->AddNode(nullptr, FALSE, FALSE, TRUE, idType);
      IDENT idTypeIcon;
      pdg->GetDocumentTypeIcon(idTypeIcon, idType);
      ptgcTypes->SetTextValue(ptgnType, IDENT(TYPE_COLUMN), idType.ConstData(),
                              idTypeIcon.IsEmpty() ? IDENT("Icon.BlankFile") : idTypeIcon);
    }
    // Every list starts hidden because they share one area; OnGroupFocusChanged reveals the one
    // that is needed.
    guiHideNode(ptgcTypes);
  }

  // Sides run left, top, right, bottom, measured back from the far edges: 80 to 10 gives a width
  // of 70, 48 to 28 a height of 20. Cancel sits below, from 25 to 5.
  const SLONG aslOK[4] = {GLUED + 80, GLUED + 48, GLUED + 10, GLUED + 28};
  const SLONG aslCancel[4] = {GLUED + 80, GLUED + 25, GLUED + 10, GLUED + 5};
  IBaseControl *pibcOK = CreateControlEx("Control.Button", "", aslOK, "OK", nullptr, nullptr);
  IBaseControl *pibcCancel = CreateControlEx("Control.Button", "", aslCancel, "Cancel", nullptr, nullptr);
  if (pibcOK != nullptr) guiSetControlCommand(pibcOK, IDENT("Command.Accept"), "");
  if (pibcCancel != nullptr) guiSetControlCommand(pibcCancel, IDENT("Command.Reject"), "");

  // Must follow the event hookup and the filling of the rows: the focus handler needs the attached
  // list to show it and to set ndd_hShownTypes, which is read next. Without groups that handle
  // stays unset and no list is focused.
  if (ptgnFirst != nullptr) ptgcGroups->SetFocusedNode(ptgnFirst);
  CGuiNode *pgnShown = ndd_hShownTypes.Get();
  if (pgnShown != nullptr) guiSetFocusedControl(pgnShown);
  Activate();
  DoModal();
  return TRUE;
}

// Keeps at most one type list visible. The old list is hidden and the handle cleared before the
// new one is looked up, so the early returns leave no stale list on screen.
INDEX CNewDocumentDlg::OnGroupFocusChanged(CGuiObject *pgoSender) {
  CGuiNode *pgnShown = ndd_hShownTypes.Get();
  if (pgnShown != nullptr) guiHideNode(pgnShown);
  ndd_hShownTypes = nullptr;
  CTreeGridControl *ptgcGroups = guiGetTreeGridControl(CGuiObject::GetInterface(pgoSender));
  CTreeGridNode *ptgnGroup = ptgcGroups != nullptr ? ptgcGroups->tgc_ptgnFocused : nullptr;
  if (ptgnGroup == nullptr) return TRUE;
  CTreeGridControl *ptgcTypes = AttachedTypeList(ptgcGroups, ptgnGroup);
  if (ptgcTypes == nullptr) return TRUE;
  guiShowNode(ptgcTypes);
  ndd_hShownTypes = ptgcTypes;
  return TRUE;
}

// Serves both grids and ignores which row was hit: a double click on a group also accepts, with
// whatever type is focused in that group's list.
INDEX CNewDocumentDlg::OnRowDoubleClicked(CGuiObject *) { return Accept(); }

// Returns 1 once CreateDocument has been called, and 0 if a grid, a focused row, an identifier or
// the group itself is not found.
BOOL CNewDocumentDlg::OnAccept() {
  CTreeGridControl *ptgcGroups = TreeGridOf(GetControl(IDENT(GROUP_TREE), TRUE, TRUE));
  if (ptgcGroups == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CTreeGridNode *ptgnGroup = ptgcGroups->tgc_ptgnFocused;
  if (ptgnGroup == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const IDENT idGroup = ptgnGroup->tgn_idIdentifier;
  if (idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CTreeGridControl *ptgcTypes = AttachedTypeList(ptgcGroups, ptgnGroup);
  if (ptgcTypes == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CTreeGridNode *ptgnType = ptgcTypes->tgc_ptgnFocused;
  if (ptgnType == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const IDENT idType = ptgnType->tgn_idIdentifier;
  if (idType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Looked up again by ident, so the dialog keeps no group pointers from the time its rows were
  // built.
  CDocumentGroup *pdg = guiFindDocumentGroup(idGroup);
  if (pdg == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pdg->CreateDocument(idType);
  return 1;
}

void guiRunNewDocumentDialog() {
  CNewDocumentDlg *pndd = memNew<CNewDocumentDlg>();
  // Held across the creation, which runs the dialog to its end: the host's augment takes the lasting reference.
  CSmartObject::AddRef(pndd);
  Box2l box;
  guiGetCenteredBox(box, 530, 360);
  pndd->Create(CGNodeRect(box), "Select type of document to create", IDENT(), 0x1271, IDENT("Panel.Base"), nullptr);
  // Gives up this function's own reference; pndd must not be used after this.
  CSmartObject::Release(pndd);
}

// Both calls name the command by the same string, which ties the shortcut to the command.
void guiRegisterDocumentCommands() {
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  CCommandHandler::RegisterCommand(pch, "Command.CreateAnyDocument", "Create document...", &RunNewDocumentDialog,
                                   nullptr);
  CCommandHandler::BindShortcut(pch, "Command.CreateAnyDocument", "", 0x80000000UL | 69, CAE_DIRECT_KEYPRESS,
                                nullptr);
}
