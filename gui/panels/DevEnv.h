#pragma once
// The development-environment layout service ("Interface.DevEnv"): the auxiliary nodes an editing application
// arranges around its work area (property sheets, output windows, command bars, tool bars, status bars) as
// named nodes in named groups. A group is shown or hidden as a whole by its commands and shortcut, the
// application-view menu ("ContextMenu.AppView") lists the groups and the single nodes, each node's visibility is
// recorded in the profile's preserved data ("PersistantData.DevEnv") and comes back when the node is managed
// again, and the preferences "Gui/DevEnv" decide what toggling a group with nothing to show does.
//
//   IDevEnv *pide = guiCreateDevEnv();           // with the default groups
//   guiSetCurrentDevEnv(pide);                   // what the commands, the menu and the preferences act on
//   pide->AddManagedNode(pgnProps, IDENT("Node.Properties"), IDENT("ManagedGroup.Property"), "Properties", TRUE);
//
// The group and node commands take the group's or the node's name as the text of argument 0, as the menu and
// the shortcuts pass it. The interface operations report a null or foreign interface once per call site and
// do nothing.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/Profiles.h"

class CGuiNode;
class IBasePanel;

enum NodeToggleStyle : INDEX {
  NTS_ACTIVE = 0,  // a shown node is hidden only when it is the active one, else it is activated
  NTS_VISIBLE = 1, // hidden only when it is in view, else brought into view
  NTS_ALWAYS = 2,
};
MD_DECLARE_ENUM(NodeToggleStyle);

enum GroupToggleStyle : INDEX {
  GTS_NOTHING = 0,
  GTS_ENABLE_LAST = 1, // the most recently active node of the group is wanted again and shown
  GTS_ENABLE_ALL = 2,  // every node of the group is wanted again and shown
};
MD_DECLARE_ENUM(GroupToggleStyle);

struct CDevEnvNode {
  MD_DECLARE_STRUCT(CDevEnvNode)
public:
  IDENT den_idName;
  IDENT den_idGroup;
  BOOL den_bAccessible = FALSE; // only accessible nodes are listed and toggled
  BOOL den_bVisible = FALSE;    // meant to be visible
  BOOL den_bUndesired = FALSE;  // the user does not want it: showing its group leaves it hidden
  BOOL den_bShared = FALSE;
  CString den_strInfo; // caption in the menu
  Handle<CGuiNode> den_hgnNode;
};

struct CDevEnvGroup {
  MD_DECLARE_STRUCT(CDevEnvGroup)
public:
  IDENT deg_idGroup;
  IDENT deg_idDockToGroup;
  GNodeSide deg_gnsDock = GNS_LEFT;
  GNodeOrder deg_gnoOrder = GNO_EXACT;
  CString deg_strInfo; // caption in the menu
};

class CDevEnv : public CGuiObject {
  MD_DECLARE_CLASS(CDevEnv)
public:
  CStaticStackArray<CDevEnvNode> de_adenNodes;
  CStaticStackArray<CDevEnvGroup> de_adegGroups;
  // Indices into de_adenNodes in the order the nodes were last active, the most recent last, each once.
  CStaticStackArray<INDEX> de_aiLastActive;

  CDevEnv();
  // Managed nodes that outlive the object stop calling back into it.
  void OnPreTerminate() override;

  INDEX FindGroup(IDENT idGroup);
  INDEX FindNode(IDENT idName);
  INDEX FindNode(CGuiNode *pgn);
  void RegisterGroup(IDENT idGroup, const CString &strInfo, ULONG ulShortcut, GNodeSide gnsDock,
                     GNodeOrder gnoOrder, IDENT idDockToGroup);
  void AddManagedNode(CGuiNode *pgn, IDENT idName, IDENT idGroup, const CString &strInfo, BOOL bAccessible);
  void ToggleGroup(IDENT idGroup);
  void ShowGroup(IDENT idGroup);
  void HideGroup(IDENT idGroup);
  void ToggleNode(IDENT idName);
  void NodeActivated(INDEX iNode);
  void StoreNodeState(CGuiNode *pgn);
  void StoreNodeStateAt(INDEX iNode);
  // Blocks or unblocks "NodeState.CloseOnlyIfActive" on every managed node as the flag says.
  void ApplyCloseActiveTabOnly(BOOL bCloseActiveTabOnly);
};

class IDevEnv : public IGuiObject {
  MD_DECLARE_CLASS(IDevEnv)
public:
  // An empty group is reported; a registered one keeps its first registration.
  void RegisterGroup(IDENT idGroup, const CString &strInfo, ULONG ulShortcut, GNodeSide gnsDock, GNodeOrder gnoOrder,
                     IDENT idDockToGroup);
  // Manages the node under the name (a null node, an empty name or one managed already is reported): its
  // recorded visibility, when the profile has one, is applied to it, and its activations are followed.
  void AddManagedNode(CGuiNode *pgn, IDENT idName, IDENT idGroup, const CString &strInfo, BOOL bAccessible);
  // Hides the group when some node of it is shown, else shows it; an unregistered group is reported.
  void ToggleGroup(IDENT idGroup);
  void ShowGroup(IDENT idGroup);
  void HideGroup(IDENT idGroup);
  // Shows a hidden node (it is wanted again) or hides a shown one as the node toggle style says.
  void ToggleNode(IDENT idName);
  // Appends the managed nodes that live, in list order.
  void GetManagedNodes(CStaticStackArray<CGuiNode *> &apgn);
  void StoreNodeState(CGuiNode *pgn);
};

// One record of a managed node in the preserved data; as a list element its text is the node's name.
struct CManagedNodePData {
  MD_DECLARE_STRUCT(CManagedNodePData)
public:
  IDENT pmnd_idNode;
  BOOL pmnd_bVisible = FALSE;
  BOOL pmnd_bUndesired = FALSE;
  CString Describe() const { return pmnd_idNode.ConstData(); }
};

class CDevEnvPData : public CCustomData {
  MD_DECLARE_CLASS(CDevEnvPData)
public:
  CStaticStackArray<CManagedNodePData> depd_amnpdNodes;
  CDevEnvPData();
};

class CDevEnvPrefs : public CBasePreferences {
  MD_DECLARE_CLASS(CDevEnvPrefs)
public:
  BOOL m_bCloseActiveTabOnly = FALSE;
  NodeToggleStyle m_nhmToggleStyle = NTS_VISIBLE;
  GroupToggleStyle m_gtsToggleStyle = GTS_NOTHING;

  CDevEnvPrefs();
  void SetDefaults() override;
  // Blocks "NodeState.CloseOnlyIfActive" on the current dev-env's nodes as m_bCloseActiveTabOnly says.
  void Apply();
};

// A new dev-env object with the default groups registered; null (reported) when the kind gives none.
IDevEnv *guiCreateDevEnv();
void guiSetCurrentDevEnv(IDevEnv *pide);
// Null until one is set, and once it is gone.
IDevEnv *guiGetCurrentDevEnv();
// The preferences in force; an installed object is owned by the service, which deletes it when another one is
// installed. Before any is installed the defaults hold.
CDevEnvPrefs *guiGetDevEnvPrefs();
void guiInstallDevEnvPrefs(CDevEnvPrefs *pdep);
// The carrier panel that carries a node, or null; the docking layer fills it. Returns the previous finder.
using FFindCarrierPanel = IBasePanel *(*)(CGuiNode *pgn);
FFindCarrierPanel guiSetCarrierPanelFinder(FFindCarrierPanel pfFinder);
// The fill function of "ContextMenu.AppView" (the menu object is the panel's).
void guiFillAppViewMenu(ULONG ulData, CGuiObject *pgoMenu);
void guiRegisterDevEnvKind();
