// The GUI's preference file of a profile ("EngineGUI.prefs") lies in the user's folder, where anything may
// have changed it; the node placements kept in it are applied to windows as they open. The bytes are loaded
// as that file on a running GUI, and every identifier its placement record names is restored onto a node of
// that identifier, then laid out; so is every splitter ratio the file keeps, onto a splitter of its identifier,
// and every carrier record, onto a carrier of its identifier that restores the nodes its decks list.
// Every node a dev-env record names comes under a dev-env's management with the visibility recorded for it, and
// the groups are toggled both ways over them.
// Every stored dock source and docked node is restored onto a dockable node of its identifier, with the
// targets that the stored layouts name standing by.

#include "fuzz/FuzzTarget.h"

#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/MessagePump.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/augments/PersistentPlacementAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/core/SplitterNode.h"
#include "gui/panels/CarrierAugment.h"
#include "gui/panels/CarrierPanel.h"
#include "gui/panels/DevEnv.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"

#include <cstdlib>
#include <vector>

namespace {

// The offscreen window, the graphics layer and the window's canvas, made once for the process: they are not
// what this target reads, and starting them again for every input took much of an input's time. They are
// shut down at exit, before the leak check.
CSystemWindow *g_pswFuzz = nullptr;
CWindowCanvas *g_pwcFuzz = nullptr;

void StopFuzzWindow() {
  if (g_pwcFuzz != nullptr) gfxDestroyCanvas(g_pwcFuzz);
  gfxShutdown();
  sysSetMainWindow(nullptr);
  sysDestroyWindow(g_pswFuzz);
  sysStopWindowSystem();
}

CSystemWindow *FuzzWindow() {
  static const bool s_bStarted = [] {
    sysSetWindowBackend(new COffscreenBackend);
    g_pswFuzz = sysCreateWindow(nullptr, "Fuzz", {0, 0, 256, 256}, SWF_NOCAPTION, SWP_CLIENT);
    sysSetMainWindow(g_pswFuzz);
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    g_pwcFuzz = gfxCreateWindowCanvas(g_pswFuzz, GFX_DMAIN);
    return std::atexit(&StopFuzzWindow) == 0;
  }();
  (void)s_bStarted;
  return g_pswFuzz;
}

// A GUI on the offscreen window for the length of one input.
class CFuzzGui {
public:
  CFuzzGui() {
    sysSetWindowHandler(FuzzWindow(), &guiHandleWindowEvent, nullptr);
    guiSetContentPath("");
    guiStartEngineGui("Fuzz");
  }
  ~CFuzzGui() {
    guiStopEngineGui();
    // A quit that the input's steps asked for is taken here, not left for the next input.
    while (sysProcessMessages() == 0) {
    }
  }
  CFuzzGui(const CFuzzGui &) = delete;
  CFuzzGui &operator=(const CFuzzGui &) = delete;
};

// The preserved-data preferences of the module's "Gui/PreservedData" section, or null; the section keeps them.
CPreservedCustomDataPrefs *PreservedDataOf(CModulePreferences &mp) {
  CPreferenceSection *pps = guiFindPreferenceSection(&mp, IDENT("Gui/PreservedData"));
  return pps != nullptr ? dynamic_cast<CPreservedCustomDataPrefs *>(pps->ps_pbpPreferences) : nullptr;
}

void RestoreEveryIdentifier() {
  const CPlacementPData *pppd =
      guiObtainPlacementPData(guiGetPreservedDataHolder(), IDENT("PersistantData.NodePlacement"), FALSE);
  if (pppd == nullptr) return;
  std::vector<IDENT> aid;
  for (INDEX i = 0; i < pppd->ppd_anppdPlacements.Count(); i++) aid.push_back(pppd->ppd_anppdPlacements[i].nppd_idIdentifer);
  for (const IDENT &id : aid) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), id);
    if (pi == nullptr) continue;
    CGuiNode *pgn = pi->GetNode();
    guiAttachPersistentPlacementAugment(pgn);
    guiRestoreNodePlacement(pgn);
    guiStepGui(FALSE);
    guiDestroyNode(pgn);
    guiStepGui(FALSE);
  }
}

// Each splitter record's ratio onto a splitter of its identifier, laid out in a parent of some width.
void RestoreEverySplitter() {
  std::vector<IDENT> aid;
  const CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  for (INDEX i = 0; pcdh != nullptr && i < pcdh->cdh_ccdCustomDatas.Count(); i++) {
    const CCustomData *pcd = pcdh->cdh_ccdCustomDatas[i];
    if (guiIsOfClass(pcd, CPersistentSplitterData::mdGetStaticType())) aid.push_back(pcd->cd_idIdentifier);
  }
  for (const IDENT &id : aid) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT());
    if (pi == nullptr) continue;
    ISplitterNode *pisn = guiCreateSplitter(pi->GetNode(), 0.5f, GND_HORIZONTAL, id);
    if (pisn != nullptr) ISplitterNode::RestoreRatio(pisn);
    guiStepGui(FALSE);
    guiDestroyNode(pi->GetNode());
    guiStepGui(FALSE);
  }
}

// Each carrier record onto a carrier of its identifier: a node for each identifier its decks list (a few at
// most), each restored, then laid out, stored again and torn down.
void RestoreEveryCarrier() {
  std::vector<IDENT> aidCarriers;
  const CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  for (INDEX i = 0; pcdh != nullptr && i < pcdh->cdh_ccdCustomDatas.Count(); i++) {
    const CCustomData *pcd = pcdh->cdh_ccdCustomDatas[i];
    if (guiIsOfClass(pcd, CCarrierPanelPData::mdGetStaticType())) aidCarriers.push_back(pcd->cd_idIdentifier);
  }
  constexpr size_t MAX_NODES = 8;
  for (const IDENT &idCarrier : aidCarriers) {
    const CCarrierPanelPData *pcppd = guiFindCarrierPanelPData(guiGetPreservedDataHolder(), idCarrier, FALSE);
    if (pcppd == nullptr) continue;
    std::vector<IDENT> aidNodes;
    for (INDEX iDeck = 0; iDeck < pcppd->cppd_acdpdDecks.Count() && aidNodes.size() < MAX_NODES; iDeck++) {
      const CStaticStackArray<IDENT> &aid = pcppd->cppd_acdpdDecks[iDeck].cdpd_aidCargoNodes;
      for (INDEX i = 0; i < aid.Count() && aidNodes.size() < MAX_NODES; i++) aidNodes.push_back(aid[i]);
    }
    ICarrierPanel *picp = guiCreateCarrierPanel(guiGetNodeInterface(guiGetRootNode()),
                                                CGNodeRect(Box2l{0, 0, 200, 100}), 1, idCarrier);
    if (picp == nullptr) continue;
    IPlainNode *piHome = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 10, 10}), IDENT());
    std::vector<Handle<CGuiNode>> ahgn;
    for (const IDENT &id : aidNodes) {
      IPlainNode *pi = guiCreatePlainNode(piHome->GetNode(), CGNodeRect(Box2l{0, 0, 10, 10}), id);
      if (pi == nullptr) continue;
      ahgn.push_back(Handle<CGuiNode>(pi->GetNode()));
      picp->RestoreCargo(pi->GetNode());
    }
    guiStepGui(FALSE);
    for (const Handle<CGuiNode> &hgn : ahgn) {
      if (hgn.Get() != nullptr) picp->StoreNodePlacement(hgn.Get());
    }
    guiDestroyNode(picp->GetNode());
    guiDestroyNode(piHome->GetNode());
    guiStepGui(FALSE);
  }
}

// The names are taken first: managing the nodes writes to the same record.
void RestoreDevEnv() {
  const auto *pdepd = static_cast<const CDevEnvPData *>(
      guiFindCustomData(guiGetPreservedDataHolder(), CDevEnvPData::mdGetStaticType(), IDENT("PersistantData.DevEnv")));
  if (pdepd == nullptr) return;
  std::vector<IDENT> aid;
  for (INDEX i = 0; i < pdepd->depd_amnpdNodes.Count(); i++) aid.push_back(pdepd->depd_amnpdNodes[i].pmnd_idNode);
  IDevEnv *pide = guiCreateDevEnv();
  IPlainNode *piFrame = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT());
  if (pide == nullptr || piFrame == nullptr) return;
  guiSetCurrentDevEnv(pide);
  const IDENT aidGroups[2] = {IDENT("ManagedGroup.Output"), IDENT("ManagedGroup.Property")};
  for (size_t i = 0; i < aid.size(); i++) {
    IPlainNode *pi = guiCreatePlainNode(piFrame->GetNode(), CGNodeRect(Box2l{0, 0, 20, 20}), IDENT());
    // An empty name or one listed twice is refused; the first record of a name is the one applied.
    if (pi != nullptr) pide->AddManagedNode(pi->GetNode(), aid[i], aidGroups[i % 2], "Node", TRUE);
  }
  guiStepGui(FALSE);
  for (const IDENT &idGroup : aidGroups) {
    pide->ToggleGroup(idGroup);
    guiStepGui(FALSE);
    pide->ToggleGroup(idGroup);
    guiStepGui(FALSE);
  }
  guiSetCurrentDevEnv(nullptr);
  guiDestroyObject(pide);
  guiDestroyNode(piFrame->GetNode());
  guiStepGui(FALSE);
}

// A file may hold many records; a few of each kind find what there is to find.
constexpr size_t MAX_RESTORES = 32;

CGuiNode *NewNode(IDENT id) {
  IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 30}), id);
  return pi != nullptr ? pi->GetNode() : nullptr;
}

void RestoreDockable(IDENT id, CGuiNode *pgnTarget) {
  CGuiNode *pgn = NewNode(id);
  if (pgn == nullptr) return;
  IDockSourceAugment *pids = guiAttachDockSourceAugment(pgn);
  if (pids != nullptr) pids->Restore();
  IDockTargetAugment *pidt = pgnTarget != nullptr ? guiFindDockTargetAugment(pgnTarget) : nullptr;
  if (pidt != nullptr && pids != nullptr && !pids->IsDocked()) pidt->RestoreDockedNode(pgn);
  guiStepGui(FALSE);
  guiDestroyNode(pgn);
  guiStepGui(FALSE);
}

void RestoreEveryDockable() {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  std::vector<CGuiNode *> apgnTargets;
  std::vector<IDENT> aidTargets, aidDocked;
  for (INDEX i = 0; pcdh != nullptr && i < pcdh->cdh_ccdCustomDatas.Count(); i++) {
    const CCustomData *pcd = pcdh->cdh_ccdCustomDatas[i];
    if (!guiIsOfClass(pcd, CDockTargetPData::mdGetStaticType())) continue;
    aidTargets.push_back(pcd->cd_idIdentifier);
    const auto *pdtpd = static_cast<const CDockTargetPData *>(pcd);
    for (INDEX j = 0; j < pdtpd->dtpd_andspdSources.Count() && aidDocked.size() < MAX_RESTORES; j++) {
      aidDocked.push_back(pdtpd->dtpd_andspdSources[j].ndspd_idIdentifier);
    }
  }
  for (size_t i = 0; i < aidTargets.size() && i < MAX_RESTORES; i++) {
    CGuiNode *pgn = NewNode(aidTargets[i]);
    if (pgn == nullptr) continue;
    guiSetRelativeRect(pgn, CGNodeRect(Box2l{0, 0, 200, 200}));
    guiAttachDockTargetAugment(pgn);
    apgnTargets.push_back(pgn);
  }
  guiStepGui(FALSE);
  CGuiNode *pgnFirstTarget = apgnTargets.empty() ? nullptr : apgnTargets.front();
  std::vector<IDENT> aidSources;
  const auto *pdspd = static_cast<const CDockSourcePData *>(
      pcdh == nullptr ? nullptr
                      : guiFindCustomData(pcdh, CDockSourcePData::mdGetStaticType(), IDENT("PersistantData.DockSource")));
  for (INDEX i = 0; pdspd != nullptr && i < pdspd->dspd_andtpdTargets.Count() && aidSources.size() < MAX_RESTORES; i++) {
    aidSources.push_back(pdspd->dspd_andtpdTargets[i].ndtpd_idIdentifier);
  }
  for (const IDENT &id : aidSources) RestoreDockable(id, nullptr);
  for (const IDENT &id : aidDocked) RestoreDockable(id, pgnFirstTarget);
  for (CGuiNode *pgn : apgnTargets) guiDestroyNode(pgn);
  guiStepGui(FALSE);
}

// Each stored carried node onto a node of its identifier, in a home of its own; the panels the restores find
// or make go with the home.
void RestoreEveryCarried() {
  CCustomDataHolder *pcdh = guiGetPreservedDataHolder();
  const auto *pcapd = static_cast<const CCarrierAugmentPData *>(
      pcdh == nullptr ? nullptr
                      : guiFindCustomData(pcdh, CCarrierAugmentPData::mdGetStaticType(), IDENT("PersistantData.CarrierAugment")));
  std::vector<IDENT> aid;
  for (INDEX i = 0; pcapd != nullptr && i < pcapd->capd_actpdTargets.Count() && aid.size() < MAX_RESTORES; i++) {
    aid.push_back(pcapd->capd_actpdTargets[i].ctpd_idNode);
  }
  for (const IDENT &id : aid) {
    CGuiNode *pgn = NewNode(id);
    if (pgn == nullptr) continue;
    const Handle<CGuiNode> hgn(pgn); // the panel may take the node with it
    ICarrierAugment *pica = guiAttachCarrierAugment(pgn);
    if (pica != nullptr) pica->Restore();
    guiStepGui(FALSE);
    ICarrierPanel *picp = pica != nullptr ? pica->GetCarrier() : nullptr;
    if (picp != nullptr) guiDestroyNode(picp->GetNode());
    guiStepGui(FALSE);
    if (hgn.Get() != nullptr && !CGuiObject::IsTerminating(hgn.Get())) guiDestroyNode(hgn.Get());
    guiStepGui(FALSE);
  }
}

} // namespace

TELMORA_FUZZ_TARGET(preserved_data) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  fuzStartGameRoot();
  fuzWriteFile("Game/Profiles/Fuzz/EngineGUI.prefs", pubData, slSize);

  CFuzzGui fg;
  // A file the reader refuses ends here with its exception; the GUI stops on the way out.
  CModulePreferences *pmp = guiLoadPreferenceModule("Profiles/Fuzz/", IDENT("EngineGUI"));
  if (pmp == nullptr) return;
  CPreservedCustomDataPrefs *ppFile = PreservedDataOf(*pmp);
  if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  CPreservedCustomDataPrefs *ppRun = guiGetPreservedDataPrefs();
  if (ppFile != nullptr && ppRun != nullptr) {
    // The file's records stand in for the run's while the nodes restore, as if the run had read this file.
    // Preserving stays allowed meanwhile: a forbidding run would replace the file's holder on every request.
    CCustomDataHolder *pcdhRun = ppRun->pcdp_pcdhDataHolder;
    const BOOL bForbiddenRun = ppRun->pcdp_bForbiden;
    ppRun->pcdp_pcdhDataHolder = ppFile->pcdp_pcdhDataHolder;
    ppRun->pcdp_bForbiden = FALSE;
    RestoreEveryIdentifier();
    RestoreEverySplitter();
    RestoreEveryCarrier();
    RestoreDevEnv();
    RestoreEveryDockable();
    RestoreEveryCarried();
    ppFile->pcdp_pcdhDataHolder = ppRun->pcdp_pcdhDataHolder;
    ppRun->pcdp_pcdhDataHolder = pcdhRun;
    ppRun->pcdp_bForbiden = bForbiddenRun;
  }
  memDelete(pmp);
}
