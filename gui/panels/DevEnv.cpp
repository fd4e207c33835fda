/*
 * Keeps a list of named panel nodes sorted into groups, and shows, hides or toggles them by name.
 * A menu item or shortcut runs a global command, which takes the name from its argument, finds the
 * current dev-env and calls the CDevEnv method; that method updates the node's flags, writes them
 * to the preserved data and shows or hides the node. IDevEnv forwards the same operations to its
 * CDevEnv. Activation events feed a list of recently active nodes, from which ShowGroup picks the
 * node to activate. Commands and preferences reach only the dev-env last given to
 * guiSetCurrentDevEnv.
 */
#include "gui/panels/DevEnv.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/Panel.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/MenuPanel.h"

MD_MODULE("EngineGui");

// Decides in ToggleNode whether a node that is already shown gets hidden or is brought forward
// instead.
MD_BEGIN_ENUM(NodeToggleStyle)
  MD_VALUE(NTS_ACTIVE, "Only when panel is active")
  MD_VALUE(NTS_VISIBLE, "Only when panel is in visible tab")
  MD_VALUE(NTS_ALWAYS, "Always")
MD_END_ENUM();
// Read by ShowGroup when its first pass has shown no node.
MD_BEGIN_ENUM(GroupToggleStyle)
  MD_VALUE(GTS_NOTHING, "Do nothing")
  MD_VALUE(GTS_ENABLE_LAST, "Enable and show last active panel")
  MD_VALUE(GTS_ENABLE_ALL, "Enable and show all panels from group")
MD_END_ENUM();

// The two state flags are separate. Hiding a group clears only den_bVisible; hiding a single node
// by toggling also sets den_bUndesired. That is how ShowGroup can bring a group back without the
// nodes the user closed one by one.
MD_BEGIN_CLASS(CDevEnvNode, void, 1, MDO_CREATABLE)
  MD_MEMBER(den_idName, "1")
  MD_MEMBER(den_idGroup, "2")
  MD_MEMBER(den_bAccessible, "3").Type("BOOL")
  MD_MEMBER(den_bVisible, "4").Type("BOOL")
  MD_MEMBER(den_bUndesired, "5").Type("BOOL")
  MD_MEMBER(den_bShared, "6").Type("BOOL")
  MD_MEMBER(den_strInfo, "7")
  MD_MEMBER(den_hgnNode, "8")
MD_END_CLASS();
MD_BEGIN_CLASS(CDevEnvGroup, void, 1, MDO_CREATABLE)
  MD_MEMBER(deg_idGroup, "2")
  MD_MEMBER(deg_idDockToGroup, "3")
  MD_MEMBER(deg_gnsDock, "4")
  MD_MEMBER(deg_gnoOrder, "5")
  MD_MEMBER(deg_strInfo, "6")
MD_END_CLASS();
// de_aiLastActive holds indices into de_adenNodes, oldest activation first. The indices stay right
// because nodes are only appended here; removing or reordering nodes would mean correcting this
// list as well.
MD_BEGIN_CLASS(CDevEnv, CGuiObject, 1, MDO_CREATABLE)
  MD_MEMBER(de_adenNodes, "1")
  MD_MEMBER(de_adegGroups, "2")
  MD_MEMBER(de_aiLastActive, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IDevEnv, IGuiObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {
// Declared ahead because the CDevEnvPrefs registration below takes its address.
INDEX ApplyEditedPrefs(CDataType *, void *, CDataType *, void *);
} // namespace

// One node's saved state, found again by the node's name. The group is not saved, so a node may
// change its group and keep its record.
MD_BEGIN_CLASS(CManagedNodePData, void, 1, MDO_CREATABLE)
  MD_MEMBER(pmnd_idNode, "1")
  MD_MEMBER(pmnd_bVisible, "2").Type("BOOL")
  MD_MEMBER(pmnd_bUndesired, "3").Type("BOOL")
  MD_DESCRIBE(Describe)
MD_END_CLASS();
MD_BEGIN_CLASS(CDevEnvPData, CCustomData, 1, MDO_CREATABLE)
  MD_MEMBER(depd_amnpdNodes, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CDevEnvPrefs, CBasePreferences, 3, MDO_CREATABLE)
  MD_MEMBER(m_bCloseActiveTabOnly, "1").Type("BOOL").Label("Close affects active tab only")
  MD_MEMBER(m_nhmToggleStyle, "3").Label("Toggling panel will hide panel:")
  MD_MEMBER(m_gtsToggleStyle, "4").Label("Toggling of disabled group will:")
  MD_OPERATION(DTFN_POSTCHANGE, &ApplyEditedPrefs)
MD_END_CLASS();

namespace {

const char *const DESC_DEVENV = "Desc.DevEnv";

// Built on first call, so it does not depend on the order in which static objects of different
// units are initialized. The accessors below work the same way.
const IDENT &RecordIdent() {
  static const IDENT s_id("PersistantData.DevEnv");
  return s_id;
}
const IDENT &CloseState() {
  static const IDENT s_id("NodeState.CloseOnlyIfActive");
  return s_id;
}

Handle<IDevEnv> &CurrentDevEnv() {
  static Handle<IDevEnv> s_h;
  return s_h;
}
// Returns a reference to the pointer itself, so that guiInstallDevEnvPrefs can replace it.
CDevEnvPrefs *&InstalledPrefs() {
  static CDevEnvPrefs *s_pdep = nullptr;
  return s_pdep;
}
FFindCarrierPanel &CarrierFinder() {
  static FFindCarrierPanel s_pf = nullptr;
  return s_pf;
}

// Goes from an interface to the CDevEnv behind it. Null and objects of another class both give
// null, so callers need one test only.
CDevEnv *DevEnvOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CDevEnv::mdGetStaticType()) ? static_cast<CDevEnv *>(pgo) : nullptr;
}

// The current dev-env's object; null without one, and (reported) when the current object is of another class.
CDevEnv *CurrentObject() {
  IDevEnv *pide = guiGetCurrentDevEnv();
  if (pide == nullptr) return nullptr;
  CDevEnv *pde = DevEnvOf(pide);
  if (pde == nullptr) DBG_CODEGUARD_ONCE();
  return pde;
}

GroupToggleStyle GroupStyle() { return guiGetDevEnvPrefs()->m_gtsToggleStyle; }

// The format with "%1" replaced by the identifier's text.
CString Formatted(const char *strFormat, IDENT id) {
  CString strOut;
  for (const char *pch = strFormat; *pch != 0; pch++) {
    // Looking at pch[1] stays inside the string, as at worst it is the terminator.
    // "Command.ToggleManagedGroup[%1]" with ManagedGroup.Output becomes
    // "Command.ToggleManagedGroup[ManagedGroup.Output]".
    if (pch[0] == '%' && pch[1] == '1') {
      strOut += id.ConstData();
      pch++;
    } else {
      strOut += *pch;
    }
  }
  return strOut;
}

// The command's first argument as an identifier. A missing, unreadable or zero-length argument is
// reported and gives an empty identifier, on which the commands do nothing.
IDENT NameArgument() {
  if (guiGetCmdArgCount() < 1) {
    guiCmdArgsOK();
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  const CString strName = guiGetCmdArgString(0);
  if (!guiCmdArgsOK() || strName.Length() == 0) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return IDENT(strName.ConstData());
}

// ---- Commands of the global handler ----

template <void (CDevEnv::*pfOperation)(IDENT)> INDEX CmdOnCurrent(void *) {
  // The method is a template argument, so each instantiation is a plain function that fits the
  // command callback. The name comes from the argument and not from the bracketed part of the
  // command's name, so whoever binds the command has to pass it. The result 1 means the method was
  // called, not that it knew the name.
  const IDENT idName = NameArgument();
  if (idName.IsEmpty()) return 0;
  CDevEnv *pde = CurrentObject();
  if (pde == nullptr) return 0;
  (pde->*pfOperation)(idName);
  return 1;
}

// Receives the activation events that AddManagedNode subscribes to, with the dev-env as context. A
// sender that is not in the list is ignored without a report.
INDEX OnManagedNodeActivated(void *pContext, CGuiObject *pgoSender) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CDevEnv::mdGetStaticType()) || pgoSender == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CDevEnv *pde = static_cast<CDevEnv *>(pgo);
  const INDEX iNode =
      guiIsOfClass(pgoSender, CGuiNode::mdGetStaticType()) ? pde->FindNode(static_cast<CGuiNode *>(pgoSender)) : -1;
  if (iNode >= 0) pde->NodeActivated(iNode);
  return 0;
}

struct CDefaultGroup {
  const char *dg_strGroup, *dg_strInfo;
  ULONG dg_ulShortcut;
  GNodeSide dg_gnsDock;
};
const CDefaultGroup DEFAULT_GROUPS[] = {
    {"ManagedGroup.Property", "Property group", 0x40000061, GNS_LEFT},
    {"ManagedGroup.Output", "Output group", 0x40000012, GNS_BOTTOM},
    {"ManagedGroup.CommandBar", "Command bar group", 0x40000015, GNS_RIGHT},
    {"ManagedGroup.MainAppToolbar", "App toolbar group", 0x60000019, GNS_TOP},
    {"ManagedGroup.MainAppStatusbar", "App status bar group", 0x6000001a, GNS_BOTTOM},
};

CGuiObject *CreateDevEnv() { return memNew<CDevEnv>(); }
IGuiObject *CreateDevEnvInterface() { return memNew<IDevEnv>(); }

// The kind's initializer, which gives a new dev-env its default groups. The interface must already
// be tied to its CDevEnv, or nothing is registered.
void InitializeDevEnv(IDENT, IGuiObject *pgoi) {
  CDevEnv *pde = DevEnvOf(pgoi);
  if (pde == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (const CDefaultGroup &dg : DEFAULT_GROUPS) {
    pde->RegisterGroup(IDENT(dg.dg_strGroup), dg.dg_strInfo, dg.dg_ulShortcut, dg.dg_gnsDock, GNO_EXACT, IDENT());
  }
}

CBasePreferences *CreatePrefs() { return memNew<CDevEnvPrefs>(); }
void InstallPrefs(CBasePreferences *pbp) {
  // The class is checked before the downcast below; preferences of another class are reported and
  // not installed.
  CObject *po = pbp;
  if (!guiIsOfClass(po, CDevEnvPrefs::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiInstallDevEnvPrefs(static_cast<CDevEnvPrefs *>(pbp));
}

INDEX ApplyEditedPrefs(CDataType *, void *pObject, CDataType *, void *) {
  // The cast is unchecked because the operation is registered for CDevEnvPrefs alone.
  if (pObject != nullptr) static_cast<CDevEnvPrefs *>(pObject)->Apply();
  return 0;
}

// The registries are emptied when the GUI stops, while a kind keeps its registration and does not run its
// class init again: each start makes what is missing.
void StartDevEnv() {
  guiRegisterDevEnvKind();
  const CRegisteredContextMenu *prcm = guiGetContextMenu(IDENT("ContextMenu.AppView"));
  // An AppView menu filled by another function counts as missing too, and is registered again with
  // this one.
  if (prcm == nullptr || prcm->rcm_pfFill != &guiFillAppViewMenu) {
    guiRegisterContextMenu(IDENT("ContextMenu.AppView"), 0, &guiFillAppViewMenu);
  }
  guiRegisterPreferencePage(IDENT("Gui/DevEnv"), "EngineGUI", &CreatePrefs, &InstallPrefs, nullptr);
}

void ClassInitDevEnv() {}

// Asks about the node itself and not its parents, so a node inside a hidden parent can still count
// as shown. ToggleNode tests the parents separately.
BOOL IsShown(const CDevEnvNode &den) {
  CGuiNode *pgn = den.den_hgnNode.Get();
  return pgn != nullptr && !guiIsNodeHidden(pgn);
}

void ShowNode(CDevEnvNode &den) {
  CGuiNode *pgn = den.den_hgnNode.Get();
  if (pgn != nullptr && guiIsNodeHidden(pgn)) guiShowNode(pgn);
}

// The carrier whose cargo holds the node: the finder the docking layer installs, else the nearest carrier
// above the node that counts it among its cargo. The walk up is bounded like every walk over the tree.
IBasePanel *CarrierOf(CGuiNode *pgn) {
  // An installed finder replaces the walk entirely: its null is final and the tree is not searched
  // afterwards.
  if (CarrierFinder() != nullptr) return CarrierFinder()(pgn);
  CGuiNode *pgnUp = guiGetParent(pgn);
  for (INDEX iDepth = 0; pgnUp != nullptr && iDepth < 256; iDepth++, pgnUp = guiGetParent(pgnUp)) {
    ICarrierPanel *picp = guiGetCarrierPanel(pgnUp);
    if (picp != nullptr && picp->GetDeckIndexOfNode(pgn) >= 0) return picp;
  }
  return nullptr;
}

// TRUE means the node can be activated, even if it was active already and nothing was done.
// ShowGroup ends its search on TRUE, so an active node is not passed over for another.
BOOL ActivateUnlessActive(CGuiNode *pgn) {
  IActivationAugment *piaa = pgn == nullptr ? nullptr : IActivationAugment::Find(pgn);
  if (piaa == nullptr) return FALSE;
  if (!piaa->IsActive(piaa->GetDefaultGroup())) piaa->Activate(IDENT());
  return TRUE;
}

} // namespace

SVC_DECLARE_SERVICE(DevEnv, EngineGUI, 0, 100, SST_AUTOMATIC, StartDevEnv, nullptr);

// ---- The object ----

CDevEnv::CDevEnv() {
  de_adenNodes.ssa_ctGrowStep = 16;
  de_adegGroups.ssa_ctGrowStep = 16;
  de_aiLastActive.ssa_ctGrowStep = 16;
}

// The subscriptions carry this object as their context. They are removed with the same message,
// context and callback before the base class terminates, so no node calls back into an object that
// is gone.
void CDevEnv::OnPreTerminate() {
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    CGuiNode *pgn = de_adenNodes[i].den_hgnNode.Get();
    if (pgn != nullptr) guiUnsubscribeEvent(pgn, IDENT("Message.NodeActivatedInGroup"), this, &OnManagedNodeActivated);
  }
  CGuiObject::OnPreTerminate();
}

INDEX CDevEnv::FindGroup(IDENT idGroup) {
  for (INDEX i = 0; i < de_adegGroups.Count(); i++) {
    if (de_adegGroups[i].deg_idGroup == idGroup) return i;
  }
  return -1;
}

INDEX CDevEnv::FindNode(IDENT idName) {
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    if (de_adenNodes[i].den_idName == idName) return i;
  }
  return -1;
}

INDEX CDevEnv::FindNode(CGuiNode *pgn) {
  // Without this test a null argument would match the first entry whose node no longer exists, as
  // its handle gives null too.
  if (pgn == nullptr) return -1;
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    if (de_adenNodes[i].den_hgnNode.Get() == pgn) return i;
  }
  return -1;
}

void CDevEnv::RegisterGroup(IDENT idGroup, const CString &strInfo, ULONG ulShortcut, GNodeSide gnsDock,
                            GNodeOrder gnoOrder, IDENT idDockToGroup) {
  if (idGroup.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A known group is left as it is: the first registration's text, docking and shortcut stay, and
  // its commands are not registered twice.
  if (FindGroup(idGroup) >= 0) return;
  CCommandHandler *pch = guiGetGlobalCommandHandler();
  if (pch != nullptr) {
    const CString strShow = Formatted("Command.ShowManagedGroup[%1]", idGroup);
    const CString strHide = Formatted("Command.HideManagedGroup[%1]", idGroup);
    const CString strToggle = Formatted("Command.ToggleManagedGroup[%1]", idGroup);
    CCommandHandler::RegisterCommand(pch, strShow.ConstData(),
                                     Formatted("Show all nodes in %1 group", idGroup).ConstData(),
                                     &CmdOnCurrent<&CDevEnv::ShowGroup>, nullptr);
    CCommandHandler::RegisterCommand(pch, strHide.ConstData(),
                                     Formatted("Hide all nodes in %1 group", idGroup).ConstData(),
                                     &CmdOnCurrent<&CDevEnv::HideGroup>, nullptr);
    CCommandHandler::RegisterCommand(pch, strToggle.ConstData(),
                                     Formatted("Toggle all nodes in %1 group", idGroup).ConstData(),
                                     &CmdOnCurrent<&CDevEnv::ToggleGroup>, nullptr);
    // A group without a shortcut is toggled from the menu only.
    if (ulShortcut != 0) {
      // CmdOnCurrent reads the group from its argument, so the shortcut has to carry the name as
      // well.
      const CCmdArgHolder cahGroup(idGroup.ConstData());
      CCommandHandler::BindShortcut(pch, strToggle.ConstData(), "", ulShortcut, CAE_DIRECT_KEYPRESS,
                                    cahGroup.cah_pcalList);
    }
  } else {
    // Without a global handler the group is still recorded below, but it gets no commands and no
    // shortcut.
    DBG_CODEGUARD_ONCE();
  }
  CDevEnvGroup deg;
  deg.deg_idGroup = idGroup;
  deg.deg_idDockToGroup = idDockToGroup;
  deg.deg_gnsDock = gnsDock;
  deg.deg_gnoOrder = gnoOrder;
  deg.deg_strInfo = strInfo;
  de_adegGroups.Push(deg);
}

namespace {

CDevEnvPData *FindRecords(BOOL bCreate) {
  // The holder is asked for anew each time: while preserving is forbidden each request replaces it.
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  if (pcdh == nullptr) return nullptr;
  auto *pdepd = static_cast<CDevEnvPData *>(guiFindCustomData(pcdh, CDevEnvPData::mdGetStaticType(), RecordIdent()));
  if (pdepd != nullptr || !bCreate) return pdepd;
  pdepd = memNew<CDevEnvPData>();
  // A record the holder refuses still belongs to this function, so it is deleted here.
  if (!guiAddCustomData(pcdh, pdepd, RecordIdent())) {
    memDeleteObject(pdepd);
    return nullptr;
  }
  return pdepd;
}

// The first record of the name; a file may list a name twice, and only the first counts.
CManagedNodePData *FindRecord(CDevEnvPData *pdepd, IDENT idName) {
  // The null test sits in the loop condition, so the result of FindRecords can be passed in
  // directly.
  for (INDEX i = 0; pdepd != nullptr && i < pdepd->depd_amnpdNodes.Count(); i++) {
    if (pdepd->depd_amnpdNodes[i].pmnd_idNode == idName) return &pdepd->depd_amnpdNodes[i];
  }
  return nullptr;
}

} // namespace

// Both the name and the node must be new to the list. The name is the key for commands and saved
// records, and events are matched by node, so a repeat of either is reported and ignored.
void CDevEnv::AddManagedNode(CGuiNode *pgn, IDENT idName, IDENT idGroup, const CString &strInfo, BOOL bAccessible) {
  if (pgn == nullptr || idName.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (FindNode(idName) >= 0 || FindNode(pgn) >= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDevEnvNode den;
  den.den_idName = idName;
  den.den_idGroup = idGroup;
  den.den_bAccessible = bAccessible;
  // Without a saved record the node's present state is taken over as it is.
  den.den_bVisible = !guiIsNodeHidden(pgn);
  den.den_strInfo = strInfo;
  den.den_hgnNode = pgn;
  // The profile's record puts the node back the way the user left it.
  if (const CManagedNodePData *pmnpd = FindRecord(FindRecords(FALSE), idName)) {
    den.den_bVisible = pmnpd->pmnd_bVisible != FALSE;
    den.den_bUndesired = pmnpd->pmnd_bUndesired != FALSE;
    // A record that says visible and undesired gives bWanted FALSE: the node is hidden, yet
    // den_bVisible stays TRUE. A node that is not accessible may be hidden here but is not shown.
    const BOOL bWanted = den.den_bVisible && !den.den_bUndesired;
    if (!bWanted && !guiIsNodeHidden(pgn)) guiHideNode(pgn);
    if (bWanted && bAccessible && guiIsNodeHidden(pgn)) guiShowNode(pgn);
  }
  de_adenNodes.Push(den);
  // Subscribed after the node is in the list, so that an activation event finds its index.
  guiSubscribeEvent(pgn, IDENT("Message.NodeActivatedInGroup"), this, &OnManagedNodeActivated, DESC_DEVENV);
  if (CCommandHandler *pch = guiGetGlobalCommandHandler()) {
    const CString strToggle = Formatted("Command.ToggleManagedNode[%1]", idName);
    CCommandHandler::RegisterCommand(pch, strToggle.ConstData(), ("Toggle " + strInfo).ConstData(),
                                     &CmdOnCurrent<&CDevEnv::ToggleNode>, nullptr);
  }
  // ApplyCloseActiveTabOnly reaches only nodes already listed when the preference changes, so a
  // later node takes the block here. The test keeps it from being blocked twice.
  if (guiGetDevEnvPrefs()->m_bCloseActiveTabOnly && !guiIsNodeBlocked(pgn, CloseState())) {
    guiBlockNode(pgn, CloseState());
  }
}

void CDevEnv::NodeActivated(INDEX iNode) {
  // Moves the node to the end, so each index appears once: {0, 2, 1} becomes {0, 1, 2} when node 2
  // is activated. Going backwards keeps a deletion from shifting entries not yet visited.
  for (INDEX i = de_aiLastActive.Count() - 1; i >= 0; i--) {
    if (de_aiLastActive[i] == iNode) de_aiLastActive.Delete(i);
  }
  de_aiLastActive.Push(iNode);
}

void CDevEnv::ToggleGroup(IDENT idGroup) {
  if (FindGroup(idGroup) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  INDEX ctShown = 0;
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    const CDevEnvNode &den = de_adenNodes[i];
    // One shown node is enough to make the toggle hide the group: with one of three shown, the
    // first toggle hides it and the next shows all three. Undesired and inaccessible nodes do not
    // count, as HideGroup would not hide them either.
    if (den.den_idGroup == idGroup && den.den_bAccessible && !den.den_bUndesired && IsShown(den)) ctShown++;
  }
  if (ctShown > 0) {
    HideGroup(idGroup);
  } else {
    ShowGroup(idGroup);
  }
}

void CDevEnv::HideGroup(IDENT idGroup) {
  if (FindGroup(idGroup) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    CDevEnvNode &den = de_adenNodes[i];
    if (den.den_idGroup != idGroup) continue;
    // Cleared and saved for every node of the group, including those not hidden below.
    // den_bUndesired is left alone, so a later ShowGroup still knows which nodes the user closed.
    den.den_bVisible = FALSE;
    StoreNodeStateAt(i);
    if (den.den_bAccessible && !den.den_bUndesired && IsShown(den)) guiHideNode(den.den_hgnNode.Get());
  }
  // Called once, after the loop, when the whole group has been dealt with.
  guiRestoreActivation(TRUE);
}

// Works in three steps: show the group's wanted nodes, let the preference bring back undesired
// ones if none was shown, then activate one node or carrier.
void CDevEnv::ShowGroup(IDENT idGroup) {
  if (FindGroup(idGroup) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  INDEX ctShown = 0;
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    CDevEnvNode &den = de_adenNodes[i];
    if (den.den_idGroup != idGroup) continue;
    den.den_bVisible = TRUE;
    StoreNodeStateAt(i);
    CGuiNode *pgn = den.den_hgnNode.Get();
    if (den.den_bAccessible && !den.den_bUndesired && pgn != nullptr && guiIsNodeHidden(pgn)) {
      guiShowNode(pgn);
      ctShown++;
    }
  }
  // Nothing the user wants is in the group: the preference decides whether unwanted nodes come back.
  if (ctShown == 0 && GroupStyle() == GTS_ENABLE_LAST) {
    // Goes from the newest activation to the oldest and brings back only the first accessible node
    // of this group. Its den_bVisible was already set by the loop above, so the stored record says
    // visible and wanted.
    for (INDEX j = de_aiLastActive.Count() - 1; j >= 0; j--) {
      const INDEX i = de_aiLastActive[j];
      if (i < 0 || i >= de_adenNodes.Count()) continue;
      CDevEnvNode &den = de_adenNodes[i];
      if (den.den_idGroup != idGroup || !den.den_bAccessible) continue;
      den.den_bUndesired = FALSE;
      ShowNode(den);
      StoreNodeStateAt(i);
      break;
    }
  } else if (ctShown == 0 && GroupStyle() == GTS_ENABLE_ALL) {
    for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
      CDevEnvNode &den = de_adenNodes[i];
      if (den.den_idGroup != idGroup || !den.den_bAccessible) continue;
      den.den_bUndesired = FALSE;
      ShowNode(den);
      StoreNodeStateAt(i);
    }
  }
  // The group's most recently active node takes the activation; else its first carrier or node that can.
  for (INDEX j = de_aiLastActive.Count() - 1; j >= 0; j--) {
    const INDEX i = de_aiLastActive[j];
    if (i < 0 || i >= de_adenNodes.Count()) continue;
    const CDevEnvNode &den = de_adenNodes[i];
    if (den.den_idGroup != idGroup || !den.den_bAccessible || den.den_bUndesired) continue;
    // A node that is gone or cannot be activated does not end the search; the next older one is
    // tried.
    if (ActivateUnlessActive(den.den_hgnNode.Get())) return;
  }
  // Reached when no recently active node of the group could take the activation, for example
  // before any of them has been active. Here list order decides.
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    const CDevEnvNode &den = de_adenNodes[i];
    CGuiNode *pgn = den.den_hgnNode.Get();
    if (den.den_idGroup != idGroup || !den.den_bAccessible || den.den_bUndesired || pgn == nullptr) continue;
    IBasePanel *pibpCarrier = CarrierOf(pgn);
    if (pibpCarrier != nullptr) {
      // A node held by a carrier is not activated itself; the carrier's own Activate is called in
      // its place.
      pibpCarrier->Activate();
      return;
    }
    if (ActivateUnlessActive(pgn)) return;
  }
}

// A hidden or undesired node is shown and activated. A shown one is hidden or brought forward,
// depending on the toggle preference.
void CDevEnv::ToggleNode(IDENT idName) {
  const INDEX iNode = FindNode(idName);
  if (iNode < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDevEnvNode &den = de_adenNodes[iNode];
  CGuiNode *pgn = den.den_hgnNode.Get();
  // An inaccessible node, or one that no longer exists, is left alone without a report, unlike an
  // unknown name.
  if (!den.den_bAccessible || pgn == nullptr) return;
  if (!IsShown(den) || den.den_bUndesired) {
    // Asked for by name: the user wants it again.
    den.den_bUndesired = FALSE;
    den.den_bVisible = TRUE;
    StoreNodeStateAt(iNode);
    ShowNode(den);
    // The handle is asked again, since showing the node may have run code that destroyed it.
    ActivateUnlessActive(den.den_hgnNode.Get());
    return;
  }
  BOOL bHide = TRUE;
  switch (guiGetDevEnvPrefs()->m_nhmToggleStyle) {
  case NTS_ACTIVE: {
    IActivationAugment *piaa = IActivationAugment::Find(pgn);
    // A node without an activation augment can never be active, so it is hidden; otherwise
    // toggling could not close it.
    bHide = piaa == nullptr || piaa->IsActive(piaa->GetDefaultGroup());
    break;
  }
  case NTS_VISIBLE: bHide = !guiIsNodeOrParentHidden(pgn); break;
  // NTS_ALWAYS comes here and keeps bHide TRUE.
  default: break;
  }
  if (!bHide) {
    // Out of sight or not active: toggling brings it forward instead.
    guiSendMessage(pgn, IDENT("Message.PleaseShowNode"));
    // Handlers of the message may have destroyed the node, so pgn is not used again and the handle
    // is asked anew.
    if (CGuiNode *pgnAgain = den.den_hgnNode.Get()) ActivateUnlessActive(pgnAgain);
    return;
  }
  den.den_bVisible = FALSE;
  // Marks the node as closed by the user: showing its group no longer brings it back by itself,
  // but toggling it by name does.
  den.den_bUndesired = TRUE;
  StoreNodeStateAt(iNode);
  guiHideNode(pgn);
  guiRestoreActivation(TRUE);
}

void CDevEnv::StoreNodeState(CGuiNode *pgn) {
  const INDEX iNode = FindNode(pgn);
  if (iNode < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  StoreNodeStateAt(iNode);
}

// Writes the flags as they stand in the entry, so callers must set them first. The node need not
// exist any more, since the record is found by name.
void CDevEnv::StoreNodeStateAt(INDEX iNode) {
  if (iNode < 0 || iNode >= de_adenNodes.Count()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CDevEnvNode &den = de_adenNodes[iNode];
  CDevEnvPData *pdepd = FindRecords(TRUE);
  if (pdepd == nullptr) return;
  CManagedNodePData *pmnpd = FindRecord(pdepd, den.den_idName);
  if (pmnpd == nullptr) {
    CManagedNodePData mnpd;
    mnpd.pmnd_idNode = den.den_idName;
    pdepd->depd_amnpdNodes.Push(mnpd);
    // The pointer is taken from the array after the push, because mnpd is only the local source
    // and an earlier pointer into the array could be stale once it grows.
    pmnpd = &pdepd->depd_amnpdNodes[pdepd->depd_amnpdNodes.Count() - 1];
  }
  pmnpd->pmnd_bVisible = den.den_bVisible;
  pmnpd->pmnd_bUndesired = den.den_bUndesired;
}

void CDevEnv::ApplyCloseActiveTabOnly(BOOL bCloseActiveTabOnly) {
  for (INDEX i = 0; i < de_adenNodes.Count(); i++) {
    CGuiNode *pgn = de_adenNodes[i].den_hgnNode.Get();
    if (pgn == nullptr) continue;
    // Blocks or unblocks only where the state differs, so applying the same preference again
    // changes nothing.
    const BOOL bBlocked = guiIsNodeBlocked(pgn, CloseState());
    if (bCloseActiveTabOnly && !bBlocked) guiBlockNode(pgn, CloseState());
    if (!bCloseActiveTabOnly && bBlocked) guiUnblockNode(pgn, CloseState());
  }
}

// ---- Records and preferences ----

CDevEnvPData::CDevEnvPData() { depd_amnpdNodes.ssa_ctGrowStep = 16; }

CDevEnvPrefs::CDevEnvPrefs() { SetDefaults(); }

void CDevEnvPrefs::SetDefaults() {
  m_bCloseActiveTabOnly = FALSE;
  m_nhmToggleStyle = NTS_VISIBLE;
  m_gtsToggleStyle = GTS_NOTHING;
  // The constructor comes through here, so merely creating preferences applies the default close
  // setting to the current dev-env.
  Apply();
}

// Must not call guiGetDevEnvPrefs, directly or through ApplyCloseActiveTabOnly: that function's
// static defaults reach this method from their constructor, and would be entered again while still
// being built. Without a current dev-env nothing happens, and guiSetCurrentDevEnv applies the
// preference later.
void CDevEnvPrefs::Apply() {
  if (CDevEnv *pde = CurrentObject()) pde->ApplyCloseActiveTabOnly(m_bCloseActiveTabOnly);
}

// ---- The interface ----

#define DE_RESOLVE(pde, result)                                                                                \
  CDevEnv *pde = DevEnvOf(this);                                                                               \
  if (pde == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void IDevEnv::RegisterGroup(IDENT idGroup, const CString &strInfo, ULONG ulShortcut, GNodeSide gnsDock,
                            GNodeOrder gnoOrder, IDENT idDockToGroup) {
  // The empty second argument turns the macro's return into a plain one, as these methods return
  // nothing.
  DE_RESOLVE(pde, );
  pde->RegisterGroup(idGroup, strInfo, ulShortcut, gnsDock, gnoOrder, idDockToGroup);
}

void IDevEnv::AddManagedNode(CGuiNode *pgn, IDENT idName, IDENT idGroup, const CString &strInfo, BOOL bAccessible) {
  DE_RESOLVE(pde, );
  pde->AddManagedNode(pgn, idName, idGroup, strInfo, bAccessible);
}

void IDevEnv::ToggleGroup(IDENT idGroup) {
  DE_RESOLVE(pde, );
  pde->ToggleGroup(idGroup);
}

void IDevEnv::ShowGroup(IDENT idGroup) {
  DE_RESOLVE(pde, );
  pde->ShowGroup(idGroup);
}

void IDevEnv::HideGroup(IDENT idGroup) {
  DE_RESOLVE(pde, );
  pde->HideGroup(idGroup);
}

void IDevEnv::ToggleNode(IDENT idName) {
  DE_RESOLVE(pde, );
  pde->ToggleNode(idName);
}

void IDevEnv::GetManagedNodes(CStaticStackArray<CGuiNode *> &apgn) {
  DE_RESOLVE(pde, );
  // Appends without clearing the caller's array. Inaccessible nodes are included; entries whose
  // node is gone are left out.
  for (INDEX i = 0; i < pde->de_adenNodes.Count(); i++) {
    if (CGuiNode *pgn = pde->de_adenNodes[i].den_hgnNode.Get()) apgn.Push(pgn);
  }
}

void IDevEnv::StoreNodeState(CGuiNode *pgn) {
  DE_RESOLVE(pde, );
  pde->StoreNodeState(pgn);
}

// ---- Module functions ----

IDevEnv *guiCreateDevEnv() {
  IGuiObject *pgoi = guiCreateObject(IDENT("Interface.DevEnv"));
  // Both halves are checked, the object and the interface, since the kind could have been
  // registered with other creators. DevEnvOf gives null for null, so a failed creation takes this
  // branch too.
  if (DevEnvOf(pgoi) == nullptr || !guiIsOfClass(pgoi, IDevEnv::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Initialized before it is completed. The new dev-env is not made current; the caller does that
  // with guiSetCurrentDevEnv.
  guiInitializeObject(pgoi);
  guiCompleteObject(pgoi);
  return static_cast<IDevEnv *>(pgoi);
}

void guiSetCurrentDevEnv(IDevEnv *pide) {
  // Null is allowed and leaves no current dev-env. An interface without a CDevEnv behind it is
  // refused and the old one stays.
  if (pide != nullptr && DevEnvOf(pide) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CurrentDevEnv() = pide;
  // The close preference holds for the new dev-env's nodes too.
  if (pide != nullptr) guiGetDevEnvPrefs()->Apply();
}

IDevEnv *guiGetCurrentDevEnv() {
  IDevEnv *pide = CurrentDevEnv().Get();
  CGuiObject *pgo = pide == nullptr ? nullptr : IGuiObject::GetObject(pide);
  // A dev-env that is being terminated counts as none, so commands, menus and preferences no
  // longer reach it.
  if (pgo == nullptr || CGuiObject::IsTerminating(pgo)) return nullptr;
  return pide;
}

CDevEnvPrefs *guiGetDevEnvPrefs() {
  if (InstalledPrefs() != nullptr) return InstalledPrefs();
  // Used until preferences are installed. The result may therefore be this static object, which a
  // caller must not delete or hand to guiInstallDevEnvPrefs.
  static CDevEnvPrefs s_depDefaults;
  return &s_depDefaults;
}

void guiInstallDevEnvPrefs(CDevEnvPrefs *pdep) {
  // Installing the same object again must stop here, or the next line would delete the object
  // about to be kept.
  if (pdep == InstalledPrefs()) return;
  // Ownership passes to this function: the earlier preferences are deleted, so pointers from
  // guiGetDevEnvPrefs must not be kept across an install.
  memDeleteObject(InstalledPrefs());
  InstalledPrefs() = pdep;
  if (pdep != nullptr) pdep->Apply();
}

FFindCarrierPanel guiSetCarrierPanelFinder(FFindCarrierPanel pfFinder) {
  // The old finder is returned so that the caller can put it back. A null finder restores the walk
  // up the tree in CarrierOf.
  FFindCarrierPanel pfOld = CarrierFinder();
  CarrierFinder() = pfFinder;
  return pfOld;
}

void guiFillAppViewMenu(ULONG, CGuiObject *pgoMenu) {
  CDevEnv *pde = CurrentObject();
  if (pde == nullptr) return;
  IGuiObject *pgoi = pgoMenu == nullptr ? nullptr : CGuiObject::GetInterface(pgoMenu);
  if (!guiIsOfClass(pgoi, IMenuPanel::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IMenuPanel *pimp = static_cast<IMenuPanel *>(pgoi);
  pimp->AddSection("Groups");
  for (INDEX iGroup = 0; iGroup < pde->de_adegGroups.Count(); iGroup++) {
    const CDevEnvGroup &deg = pde->de_adegGroups[iGroup];
    BOOL bAccessible = FALSE;
    // Stops at the first accessible node. A group without one gets no menu item, as toggling it
    // would show nothing.
    for (INDEX i = 0; i < pde->de_adenNodes.Count() && !bAccessible; i++) {
      bAccessible = pde->de_adenNodes[i].den_idGroup == deg.deg_idGroup && pde->de_adenNodes[i].den_bAccessible;
    }
    if (!bAccessible) continue;
    // The item carries the group's name as its argument, which is where CmdOnCurrent looks for it.
    const CCmdArgHolder cah(deg.deg_idGroup.ConstData());
    pimp->AddItem(deg.deg_strInfo, IDENT(Formatted("Command.ToggleManagedGroup[%1]", deg.deg_idGroup).ConstData()),
                  cah.cah_pcalList, IDENT());
  }
  pimp->AddSection("Individual");
  for (INDEX i = 0; i < pde->de_adenNodes.Count(); i++) {
    const CDevEnvNode &den = pde->de_adenNodes[i];
    if (!den.den_bAccessible) continue;
    // Undesired wins over visible: a node with both flags set gets the delete icon, not the check.
    // A node with neither gets no icon.
    const IDENT idIcon = den.den_bUndesired ? IDENT("Icon.Delete_Enabled")
                         : den.den_bVisible ? IDENT("Icon.Check_Enabled")
                                            : IDENT();
    const CCmdArgHolder cah(den.den_idName.ConstData());
    pimp->AddItem(den.den_strInfo, IDENT(Formatted("Command.ToggleManagedNode[%1]", den.den_idName).ConstData()),
                  cah.cah_pcalList, idIcon);
  }
}

void guiRegisterDevEnvKind() {
  // Ties the object, its interface and the initializer to the identifier that guiCreateDevEnv asks
  // for, so this must run before a dev-env can be created; StartDevEnv does so at each start.
  guiRegisterObjectKind(IDENT("Interface.DevEnv"), IDENT(), &CreateDevEnv, &CreateDevEnvInterface, &InitializeDevEnv,
                        nullptr, &ClassInitDevEnv);
}
