// The meta tree's idle check against the plain work it stands on, in one run: a tree over an object holding
// 2,000 structures of four members, every row open (10,002 rows: the object, the array, 2,000 structures and
// their 8,000 members). The idle check with nothing changed resolves every row's path and counts its value's
// children; the baseline loop does the same over the same paths without the tree.
//
// Counters: idle_us and loop_us, the median microseconds of one idle check and of one pass of the loop, and
// ratio, the first over the second.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/testing/BenchSupport.h"
#include "editor/MetaTreeControl.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/RootNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

MD_MODULE("MetaTreeBench");

struct CBenchQuad {
  MD_DECLARE_STRUCT(CBenchQuad)
public:
  FLOAT bq_fA = 0.0f;
  FLOAT bq_fB = 0.0f;
  INDEX bq_iC = 0;
  INDEX bq_iD = 0;
};

class CBenchHolder : public CObject {
  MD_DECLARE_CLASS(CBenchHolder)
public:
  CStaticStackArray<CBenchQuad> bh_aQuads;
};

MD_BEGIN_CLASS(CBenchQuad, void, 1, MDO_CREATABLE)
  MD_MEMBER(bq_fA, "1").Label("A")
  MD_MEMBER(bq_fB, "2").Label("B")
  MD_MEMBER(bq_iC, "3").Label("C")
  MD_MEMBER(bq_iD, "4").Label("D")
MD_END_CLASS();

MD_BEGIN_CLASS(CBenchHolder, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(bh_aQuads, "1").Label("Quads")
MD_END_CLASS();

namespace {

constexpr PIX WINDOW_WIDTH = 800, WINDOW_HEIGHT = 600;
constexpr INDEX CT_QUADS = 2000;
using Clock = std::chrono::steady_clock;

class CHolderSource : public CDataSource {
public:
  CBenchHolder *hs_pbh = nullptr;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX i) override {
    return i == 0 ? CMetaPointer(CBenchHolder::mdGetStaticType(), hs_pbh) : CMetaPointer();
  }
};

// The GUI on an offscreen window, started once for the run.
void StartGui() {
  if (guiGetRootNode() != nullptr) return;
  char strTemplate[] = "/tmp/MetaTreeBench.XXXXXX";
  if (mkdtemp(strTemplate) == nullptr) std::abort();
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  mdRunRegistrations("EngineGui");
  mdRunRegistrations("MetaTreeBench");
  filSetRootDirectory(CString((std::string(strTemplate) + "/").c_str()));
  sysSetWindowBackend(new COffscreenBackend);
  CSystemWindow *psw = sysCreateWindow(nullptr, "MetaTreeBench", {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT},
                                       SWF_NOCAPTION, SWP_CLIENT);
  sysSetMainWindow(psw);
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  gfxCreateWindowCanvas(psw, GFX_DMAIN);
  sysSetWindowHandler(psw, &guiHandleWindowEvent, nullptr);
  psw->Show();
  guiSetContentPath("");
  guiStartEngineGui("MetaTreeBench");
}

// The object, its source and a tree with every row open.
class CScene {
public:
  CScene() {
    try {
      StartGui();
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's GUI does not start: %s\n", ex.GetMessage());
      std::abort();
    }
    for (INDEX i = 0; i < CT_QUADS; i++) s_bh.bh_aQuads.Push(CBenchQuad());
    s_hs.hs_pbh = &s_bh;
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.MetaTree"),
                                         CGNodeRect(Box2l{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}), IDENT());
    s_pmtc = edGetMetaTreeControl(pbc != nullptr ? CGuiObject::GetInterface(pbc) : nullptr);
    if (s_pmtc == nullptr) std::abort();
    s_pmtc->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
    s_pmtc->SetDataPath(CDataPath(&s_hs), "");
    s_pmtc->UpdateFromData();
    CTreeGridNode *ptgnRoot = tgnFirstOf(s_pmtc->tgc_lhRoots);
    CTreeGridNode *ptgnArray = ptgnRoot != nullptr ? ptgnRoot->FirstChild() : nullptr;
    if (ptgnArray == nullptr) std::abort();
    s_pmtc->ExpandNode(ptgnArray);
    for (CTreeGridNode *ptgn = ptgnArray->FirstChild(); ptgn != nullptr; ptgn = ptgn->Next())
      s_pmtc->ExpandNode(ptgn);
    CollectPaths(s_pmtc->tgc_lhRoots);
    if (s_adp.size() < 10000) std::abort();
    for (INDEX i = 0; i < 20; i++) guiStepGui(FALSE);
  }

  static CMetaTreeControl *s_pmtc;
  static CHolderSource s_hs;
  static CBenchHolder s_bh;
  static std::vector<CDataPath> s_adp;

private:
  static void CollectPaths(const CIntrusiveList &il) {
    for (CTreeGridNode *ptgn = tgnFirstOf(il); ptgn != nullptr; ptgn = ptgn->Next()) {
      CMetaTreeNodeData *pmtnd = s_pmtc->GetRowData(ptgn);
      if (pmtnd != nullptr) s_adp.push_back(*pmtnd->mtnd_pdpPath);
      CollectPaths(ptgn->tgn_lhChildren);
    }
  }
};

CMetaTreeControl *CScene::s_pmtc = nullptr;
CHolderSource CScene::s_hs;
CBenchHolder CScene::s_bh;
std::vector<CDataPath> CScene::s_adp;

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_MetaTreeIdleCheck(benchmark::State &state) {
  Scene();
  std::vector<double> adIdleUs, adLoopUs;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const BOOL bRebuilt = CScene::s_pmtc->UpdateFromData();
    adIdleUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (bRebuilt) state.SkipWithError("the idle check rebuilt an unchanged tree");

    t0 = Clock::now();
    INDEX ctTotal = 0;
    for (const CDataPath &dp : CScene::s_adp) {
      if (dp.Resolve(0, 0).IsValid()) ctTotal += dp.GetVisibleChildCount();
    }
    adLoopUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(ctTotal);
  }
  const double dIdle = benchMedian(adIdleUs), dLoop = benchMedian(adLoopUs);
  state.counters["idle_us"] = dIdle;
  state.counters["loop_us"] = dLoop;
  state.counters["ratio"] = dLoop > 0.0 ? dIdle / dLoop : 0.0;
}
BENCHMARK(BM_MetaTreeIdleCheck)->Iterations(60);

} // namespace
