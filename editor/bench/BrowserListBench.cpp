// The resource browser's listing against the plain work it stands on, in one run: a folder of 50,000 files,
// a third of them "*.tga" or "*.tex", thumbnails off, sorted by name. One listing (SetPath) reads the folder,
// builds a row of eight cells for each file that passes the masks, and sorts the rows; the baseline loop walks
// the folder with std::filesystem::directory_iterator, takes each file's size and time, makes the same
// wildcard test and sorts the names case-insensitively with std::sort.
//
// Counters: list_ms and loop_ms, the median milliseconds of one listing and of one pass of the loop, ratio,
// the first over the second, and read_ms, the median of the file layer's read of the folder alone (the part of
// a listing that is not the browser's own).

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/OffscreenBackend.h"
#include "core/platform/SystemWindow.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ThumbnailCache.h"
#include "gui/core/BrowserPaths.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxStartup.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiWindowEvents.h"
#include "gui/core/NodeRect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr PIX WINDOW_WIDTH = 800, WINDOW_HEIGHT = 600;
constexpr INDEX CT_FILES = 50000;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string g_strRoot;

void StartGui() {
  if (!g_strRoot.empty()) return;
  char strTemplate[] = "/tmp/BrowserListBench.XXXXXX";
  if (mkdtemp(strTemplate) == nullptr) std::abort();
  g_strRoot = strTemplate;
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("Engine");
  mdRunRegistrations("EngineGui");
  filSetRootDirectory(CString((g_strRoot + "/").c_str()));
  sysSetWindowBackend(new COffscreenBackend);
  CSystemWindow *psw =
      sysCreateWindow(nullptr, "BrowserListBench", {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}, SWF_NOCAPTION, SWP_CLIENT);
  sysSetMainWindow(psw);
  gfxStartup(GFX_API_SWR, 0, 0, 0, 0, 0);
  gfxCreateWindowCanvas(psw, GFX_DMAIN);
  sysSetWindowHandler(psw, &guiHandleWindowEvent, nullptr);
  psw->Show();
  guiSetContentPath("");
  guiStartEngineGui("BrowserListBench");
}

// The folder: names in no sorted order, a third with the two masked extensions.
void WriteFolder() {
  fs::create_directories(g_strRoot + "/Big");
  const char *astrExt[] = {".tga", ".wav", ".tex", ".mdl", ".txt", ".ogg"};
  for (INDEX i = 0; i < CT_FILES; i++) {
    char str[64];
    std::snprintf(str, sizeof(str), "/Big/File%05d%s", int((i * 7919) % CT_FILES), astrExt[i % 6]);
    std::ofstream(g_strRoot + str) << "x";
  }
}

class CScene {
public:
  CScene() {
    try {
      StartGui();
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's GUI does not start: %s\n", ex.GetMessage());
      std::abort();
    }
    WriteFolder();
    if (guiGetThumbnailsPreferences() != nullptr) guiGetThumbnailsPreferences()->tbnp_bUseThumbnails = FALSE;
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.ResourceBrowseList"),
                                         CGNodeRect(Box2l{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}), IDENT());
    s_prbc = dynamic_cast<CResourceBrowserControl *>(pbc);
    if (s_prbc == nullptr) std::abort();
    s_prbc->SetResourceFilter(ResourceFilter(CString("Pictures"), CString("*.tga;*.tex"), CString("")));
  }
  static CResourceBrowserControl *s_prbc;
};

CResourceBrowserControl *CScene::s_prbc = nullptr;

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

double Median(std::vector<double> &ad) {
  if (ad.empty()) return 0.0;
  std::sort(ad.begin(), ad.end());
  return ad[ad.size() / 2];
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_BrowserListing(benchmark::State &state) {
  Scene();
  std::vector<double> adListMs, adLoopMs, adReadMs;
  const std::string strFolder = g_strRoot + "/Big";
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      CStaticStackArray<CString> astr;
      guiListBrowserPath(CString("Big/"), CString("*"), astr);
    }
    adReadMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    t0 = Clock::now();
    CScene::s_prbc->SetPath(CString("Big/"), FALSE);
    adListMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    const INDEX ctRows = CScene::s_prbc->lst_apItems.Count();

    t0 = Clock::now();
    std::vector<std::string> astrNames;
    SQUAD sqBytes = 0;
    for (const fs::directory_entry &de : fs::directory_iterator(strFolder)) {
      const std::string strName = de.path().filename().string();
      if (!strMatchesWildcard(strName.c_str(), "*.tga") && !strMatchesWildcard(strName.c_str(), "*.tex")) continue;
      sqBytes += SQUAD(de.file_size());
      benchmark::DoNotOptimize(de.last_write_time());
      astrNames.push_back(strName);
    }
    std::sort(astrNames.begin(), astrNames.end(),
              [](const std::string &a, const std::string &b) { return strCompareNoCase(a.c_str(), b.c_str()) < 0; });
    adLoopMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(sqBytes);
    // The files that pass, the parent row above them.
    if (ctRows != INDEX(astrNames.size()) + 1) state.SkipWithError("the listing shows the wrong rows");
  }
  const double dList = Median(adListMs), dLoop = Median(adLoopMs);
  state.counters["list_ms"] = dList;
  state.counters["loop_ms"] = dLoop;
  state.counters["read_ms"] = Median(adReadMs);
  state.counters["ratio"] = dLoop > 0.0 ? dList / dLoop : 0.0;
}
BENCHMARK(BM_BrowserListing)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
