// The command list's text search against the plain work it stands on, in one run: 20,000 registered
// commands, one in a hundred containing the searched text. One keystroke's search empties the result list,
// walks the command tree and adds a row for each match; the baseline loop makes the same case-insensitive
// substring tests on the same names, held in a plain array.
//
// Counters: search_us and loop_us, the median microseconds of one search and of one pass of the loop, and
// ratio, the first over the second.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "core/testing/BenchSupport.h"
#include "editor/CommandListDlg.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiDebugger.h"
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

namespace {

constexpr PIX WINDOW_WIDTH = 800, WINDOW_HEIGHT = 600;
constexpr INDEX CT_COMMANDS = 20000;
const char *const SEARCHED = "zqmatch";
using Clock = std::chrono::steady_clock;

INDEX Nothing(void *) { return 1; }

void StartGui() {
  if (guiGetRootNode() != nullptr) return;
  char strTemplate[] = "/tmp/CommandListBench.XXXXXX";
  if (mkdtemp(strTemplate) == nullptr) std::abort();
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  mdRunRegistrations("EngineGui");
  filSetRootDirectory(CString((std::string(strTemplate) + "/").c_str()));
  sysSetWindowBackend(new COffscreenBackend);
  CSystemWindow *psw =
      sysCreateWindow(nullptr, "CommandListBench", {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, SWF_NOCAPTION, SWP_CLIENT);
  sysSetMainWindow(psw);
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  gfxCreateWindowCanvas(psw, GFX_DMAIN);
  sysSetWindowHandler(psw, &guiHandleWindowEvent, nullptr);
  psw->Show();
  guiSetContentPath("");
  guiStartEngineGui("CommandListBench");
}

CTreeGridControl *MakeTree(const Box2l &box) {
  CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.TreeGrid"), CGNodeRect(box), IDENT());
  CTreeGridControl *ptgc = pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
  if (ptgc == nullptr) std::abort();
  return ptgc;
}

// The handler's commands in the list's tree (commands without shortcuts are listed in the debug mode), a
// result list, and the names for the loop.
class CScene {
public:
  CScene() {
    try {
      StartGui();
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's GUI does not start: %s\n", ex.GetMessage());
      std::abort();
    }
    CCommandHandler *pch = guiCreateCommandHandler(IDENT("CommandHandler.Bench"));
    for (INDEX i = 0; i < CT_COMMANDS; i++) {
      char str[64];
      std::snprintf(str, sizeof(str), i % 100 == 0 ? "Command.BenchZqMatch%05d" : "Command.BenchEntry%05d", int(i));
      CCommandHandler::RegisterCommand(pch, str, "A command of the benchmark", &Nothing, nullptr);
      s_astrNames.push_back(str);
    }
    if (!guiIsDebugCommandRouterActive()) guiToggleDebuggerCommands(nullptr);
    s_ptgcTree = MakeTree(Box2l{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT / 2});
    s_ptgcTree->AddColumn("Command", IDENT(), 0.4f, IDENT("Column.Command"));
    s_ptgcTree->AddColumn("Shortcut", IDENT(), 0.2f, IDENT("Column.Shortcut"));
    s_ptgcTree->AddColumn("Desc", IDENT(), 0.4f, IDENT("Column.Desc"));
    s_ptgcResult = MakeTree(Box2l{0, WINDOW_HEIGHT / 2, WINDOW_WIDTH, WINDOW_HEIGHT});
    for (const char *str : {"Column.Router", "Column.Shortcut", "Column.Command", "Column.Desc"}) {
      s_ptgcResult->AddColumn(str, IDENT(), 0.25f, IDENT(str));
    }
    CCommandListDlg *pcld = memNew<CCommandListDlg>();
    pcld->AddHandler(s_ptgcTree, pch, "CommandHandler.Bench");
    memDeleteObject(pcld);
    for (INDEX i = 0; i < 20; i++) guiStepGui(FALSE);
  }

  static CTreeGridControl *s_ptgcTree;
  static CTreeGridControl *s_ptgcResult;
  static std::vector<std::string> s_astrNames;
};

CTreeGridControl *CScene::s_ptgcTree = nullptr;
CTreeGridControl *CScene::s_ptgcResult = nullptr;
std::vector<std::string> CScene::s_astrNames;

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_CommandListSearch(benchmark::State &state) {
  Scene();
  std::vector<double> adSearchUs, adLoopUs;
  const std::string strSearched(SEARCHED);
  for (auto _ : state) {
    auto t0 = Clock::now();
    CScene::s_ptgcResult->ClearTree(TRUE);
    guiCommandListSearchText(CScene::s_ptgcTree, "ZqMatch", CScene::s_ptgcResult);
    adSearchUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    CStaticStackArray<CTreeGridNode *> aptgn;
    CScene::s_ptgcResult->GetChildNodes(nullptr, aptgn);
    if (aptgn.Count() != CT_COMMANDS / 100) state.SkipWithError("the search found the wrong number of commands");

    t0 = Clock::now();
    INDEX ctFound = 0;
    std::string strLower;
    for (const std::string &strName : CScene::s_astrNames) {
      strLower = strName;
      std::transform(strLower.begin(), strLower.end(), strLower.begin(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
      });
      if (strLower.find(strSearched) != std::string::npos) ctFound++;
    }
    adLoopUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(ctFound);
  }
  const double dSearch = benchMedian(adSearchUs), dLoop = benchMedian(adLoopUs);
  state.counters["search_us"] = dSearch;
  state.counters["loop_us"] = dLoop;
  state.counters["ratio"] = dLoop > 0.0 ? dSearch / dLoop : 0.0;
}
BENCHMARK(BM_CommandListSearch)->Iterations(40);

} // namespace
