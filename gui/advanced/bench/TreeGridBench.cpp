// The tree grid's paint and re-layout on a large tree against the same on a small one, in one run: an
// 800 x 600 offscreen window with the software renderer and a tree grid filling it, three text columns, every
// root expanded. The large tree has 1,000 roots of 100 rows each (101,000 rows), the small one 10 roots of 10.
// A screen (the tree grid with its border, headers and scroll bar) is painted with the view at the top, in the middle, and a page further down, as PageDown moves it.
// Expanding and collapsing one root of the large tree measures the re-layout that follows a change of shape.
//
// Counters: median_us, the median microseconds of one screen's paint (or of one change with its layout).

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/BenchSupport.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/SkinRegistries.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef TELMORA_BAKED_FONT_DIR
#define TELMORA_BAKED_FONT_DIR "fonts"
#endif

namespace {

constexpr PIX WINDOW_WIDTH = 800, WINDOW_HEIGHT = 600;
using Clock = std::chrono::steady_clock;

// The GUI on an offscreen window, started once for the run (or the one another benchmark of this program
// started already).
class CTreeBenchGui {
public:
  CTreeBenchGui() {
    if (guiGetRootNode() == nullptr) Start();
    // The rows' text in the baked fixed-width font, under the name the tree grid draws with.
    const std::string strFont = std::string(filGetRootDirectory().ConstData()) + "TreeBench.fnt";
    std::filesystem::copy_file(std::string(TELMORA_BAKED_FONT_DIR) + "/Fixed.fnt", strFont,
                               std::filesystem::copy_options::overwrite_existing);
    if (guiRegisterFont(IDENT("Font.Default_Normal"), "TreeBench.fnt") == nullptr) {
      std::fprintf(stderr, "The baked font %s/Fixed.fnt does not load\n", TELMORA_BAKED_FONT_DIR);
      std::abort();
    }
  }

  CWindowCanvas *tbg_pwc = nullptr;

private:
  void Start() {
    char strTemplate[] = "/tmp/TreeGridBench.XXXXXX";
    if (mkdtemp(strTemplate) == nullptr) std::abort();
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    mdRunRegistrations("EngineGui");
    filSetRootDirectory(CString((std::string(strTemplate) + "/").c_str()));
    sysSetWindowBackend(new COffscreenBackend);
    CSystemWindow *psw =
        sysCreateWindow(nullptr, "TreeBench", {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, SWF_NOCAPTION, SWP_CLIENT);
    sysSetMainWindow(psw);
    gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
    tbg_pwc = gfxCreateWindowCanvas(psw, GFX_DMAIN);
    sysSetWindowHandler(psw, &guiHandleWindowEvent, nullptr);
    psw->Show();
    guiSetContentPath("");
    guiStartEngineGui("TreeBench");
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    fntRegisterFontType();
  }
};

CTreeBenchGui &BenchGui() {
  static CTreeBenchGui *s_ptbg = [] {
    try {
      return new CTreeBenchGui;
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's GUI does not start: %s\n", ex.GetMessage());
      std::abort();
    }
  }();
  return *s_ptbg;
}

// A tree of a number of roots, each filled with a number of rows when it expands.
class CBenchTree : public CTreeGridControl {
public:
  INDEX bt_ctRoots = 0;
  INDEX bt_ctChildren = 0;

  void CreateColumns() override {
    AddColumn("Name", IDENT(), 0.5f, IDENT("Name"));
    AddColumn("Size", IDENT(), 0.25f, IDENT("Size"));
    AddColumn("Kind", IDENT(), 0.25f, IDENT("Kind"));
  }
  void FillTree() override {
    for (INDEX i = 0; i < bt_ctRoots; i++) Fill(nullptr, "Folder " + std::to_string(i), i);
  }
  void FillNode(CTreeGridNode *ptgn) override {
    const std::string strParent = GetNodeText(ptgn, 0).ConstData();
    for (INDEX i = 0; i < bt_ctChildren; i++) Fill(ptgn, strParent + " / file " + std::to_string(i), i);
  }

private:
  void Fill(CTreeGridNode *ptgnParent, const std::string &strName, INDEX i) {
    CTreeGridNode *ptgn = AddNode(ptgnParent, ptgnParent == nullptr, FALSE, FALSE, IDENT());
    SetNodeText(ptgn, 0, strName.c_str(), IDENT());
    SetNodeText(ptgn, 1, std::to_string(i * 1024 + 17).c_str(), IDENT());
    SetNodeText(ptgn, 2, ptgnParent == nullptr ? "folder" : "file", IDENT());
  }
};

// One tree grid over the window, every root expanded.
class CTreeScene {
public:
  CTreeScene(INDEX ctRoots, INDEX ctChildren) {
    CTreeBenchGui &tbg = BenchGui();
    (void)tbg;
    ts_pbt = memNew<CBenchTree>();
    ts_pbt->bt_ctRoots = ctRoots;
    ts_pbt->bt_ctChildren = ctChildren;
    ts_pbt->tgc_ulFlags &= ~ULONG(TGF_AUTO_EXPAND);
    IGuiObject *pgoi = guiCreateInterfaceOfObject(ts_pbt, IDENT("Control.TreeGrid"));
    guiInitializeObject(pgoi);
    guiPreInitializeNode(ts_pbt);
    guiSetParent(ts_pbt, guiGetRootNode());
    guiSetRelativeBox(ts_pbt, Box2l{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT});
    ts_pbt->ApplyStyle(IDENT("Control.TreeGrid"));
    guiInitializeNode(ts_pbt);
    guiCompleteObject(pgoi);
    ts_pbt->Rebuild();
    for (CTreeGridNode *ptgn = tgnFirstOf(ts_pbt->tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
      ts_pbt->ExpandNode(ptgn);
    }
    Settle();
  }
  ~CTreeScene() {
    guiDestroyObject(CGuiObject::GetInterface(ts_pbt));
    Settle();
  }
  CTreeScene(const CTreeScene &) = delete;
  CTreeScene &operator=(const CTreeScene &) = delete;

  static void Settle() {
    for (INDEX i = 0; i < 20; i++) guiStepGui(FALSE);
  }
  CDrawPort *WindowPort() const {
    CWindowCanvas *pwc = BenchGui().tbg_pwc;
    return pwc != nullptr ? pwc->cv_pdpDrawPort : nullptr;
  }

  CBenchTree *ts_pbt;
};

enum ViewPlace { VP_TOP, VP_MIDDLE, VP_PAGE_DOWN };

void ReportMedian(benchmark::State &state, std::vector<double> &adUs) {
  if (adUs.empty()) return;
  state.counters["median_us"] = benchMedian(adUs);
}

void BM_TreeGridPaint(benchmark::State &state) {
  const INDEX ctRoots = INDEX(state.range(0)), ctChildren = INDEX(state.range(1));
  const ViewPlace vp = ViewPlace(state.range(2));
  CTreeScene ts(ctRoots, ctChildren);
  CBenchTree *pbt = ts.ts_pbt;
  const SLONG slPage = guiGetClientBox(pbt).GetHeight();
  const SLONG slHeight = guiGetLogicalSize(pbt).y;
  SLONG slY = 0;
  if (vp == VP_MIDDLE) slY = slHeight / 2;
  if (vp == VP_PAGE_DOWN) slY = slHeight / 2 + slPage;
  guiSetPhysicalOffset(pbt, {0, slY});
  CTreeScene::Settle();
  CDrawPort *pdp = ts.WindowPort();
  std::vector<double> adUs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // The tree grid covers the window from its corner: the window's port is the tree's own.
    pbt->Paint(pdp);
    const double dSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(dSeconds);
    adUs.push_back(dSeconds * 1e6);
  }
  ReportMedian(state, adUs);
  state.counters["rows"] = double(ctRoots * (ctChildren + 1));
}

void BM_TreeGridRelayout(benchmark::State &state) {
  CTreeScene ts(1000, 100);
  CBenchTree *pbt = ts.ts_pbt;
  CTreeGridNode *ptgnRoot = tgnFirstOf(pbt->tgc_lhRoots);
  for (INDEX i = 0; i < 500 && ptgnRoot->Next() != nullptr; i++) ptgnRoot = ptgnRoot->Next();
  const Box2l boxClient = guiGetClientBox(pbt);
  std::vector<double> adUs;
  for (auto _ : state) {
    // A collapse and an expansion each with the layout they cause: the median is of one change.
    for (INDEX iChange = 0; iChange < 2; iChange++) {
      const auto t0 = Clock::now();
      if (ptgnRoot->IsExpanded()) pbt->CollapseNode(ptgnRoot);
      else pbt->ExpandNode(ptgnRoot);
      benchmark::DoNotOptimize(pbt->CalculateLogicalSize(boxClient));
      adUs.push_back(std::chrono::duration<double>(Clock::now() - t0).count() * 1e6);
    }
    state.SetIterationTime(adUs[adUs.size() - 1] / 1e6 + adUs[adUs.size() - 2] / 1e6);
  }
  ReportMedian(state, adUs);
}

} // namespace

BENCHMARK(BM_TreeGridPaint)
    ->ArgNames({"roots", "children", "view"})
    ->Args({1000, 100, VP_TOP})
    ->Args({1000, 100, VP_MIDDLE})
    ->Args({1000, 100, VP_PAGE_DOWN})
    ->Args({10, 10, VP_TOP})
    ->Args({10, 10, VP_MIDDLE})
    ->Args({10, 10, VP_PAGE_DOWN})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeGridRelayout)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
