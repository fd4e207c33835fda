#pragma once
// Two developer dialogs that look into the live GUI without changing it. The GNode spy lists the node tree
// under the hovered node (or the whole tree) with each node's children, augments and event callbacks, and
// shows the metadata of the node or augment focused in the list. The active-nodes dialog lists the node that
// is active in each activation group. Both take their snapshot when they open.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "gui/core/DataSource.h"
#include "gui/dialogs/Dialog.h"

#include <vector>

class CCommandHandler;
class CGuiNode;
class CTreeGridControl;
class CTreeGridNode;

// The objects a property view shows, not owned.
class CSpyObjectSource : public CDataSource {
public:
  CStaticStackArray<CMetaPointer> sos_ampObjects;
  INDEX GetObjectCount() override { return sos_ampObjects.Count(); }
  CMetaPointer GetObject(INDEX i) override;
};

class CGNodeSpyDialog : public CDialog {
  MD_DECLARE_CLASS(CGNodeSpyDialog)
public:
  CSpyObjectSource gnsd_sosWholeTree;
  CSpyObjectSource gnsd_sosSelected;
  // The counters of the last collection.
  INDEX gnsd_ctVisibleNodes = 0;
  INDEX gnsd_ctHiddenNodes = 0;
  INDEX gnsd_ctAugments = 0;
  INDEX gnsd_ctCallbacks = 0;
  // The objects the rows stand for; a row's data is its index here plus one (0: no object).
  std::vector<CMetaPointer> gnsd_ampRowObjects;

  BOOL CreateControls() override;
  // Adds the node's row under the parent row and its groups below it, leaving the node out wherever it
  // stands among children.
  void AddNode(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, CGuiNode *pgn, CGuiNode *pgnLeftOut,
               INDEX iDepth);
  static INDEX OnFocusChanged(void *pContext, CGuiObject *pgoSender);
};

// One activation group's active node.
struct CActiveNodeDbg {
  MD_DECLARE_STRUCT(CActiveNodeDbg)
public:
  IDENT m_idGroup;
  IDENT m_idNodeID;
  Handle<CGuiNode> m_hgnNode;

  // "<group> [<node identifier>]", as the property view names the entry.
  CString GetDescription() const;
};

class CActiveNodesDialog : public CDialog {
  MD_DECLARE_CLASS(CActiveNodesDialog)
public:
  CStaticStackArray<CActiveNodeDbg> m_aandActiveList;
  CSpyObjectSource and_sosSelf;

  CActiveNodesDialog();
  BOOL CreateControls() override;
};

// "Command.OpenGNodeSpy" and "Command.ShowActiveNodes": each opens a new dialog modally.
INDEX guiOpenGNodeSpy(void *pContext);
INDEX guiShowActiveNodes(void *pContext);
// The node text the spy lists ("CButton - [Caption: 'OK'] - [Ident: 'Ok'] - [Hidden]").
CString guiGetSpyNodeText(CGuiNode *pgn);
