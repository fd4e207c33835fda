// The thumbnail cache of the resource browsers against the plain work it stands on, in one run: a folder of
// 2,000 textures whose thumbnails are all in memory already (a browser scrolling back over a folder it has
// shown). One pass asks the cache for the thumbnail of every file; the baseline loop stats the same files,
// which a warm request has to do as well to see that its thumbnail is not outdated.
//
// Counters: cache_us and stat_us, the median microseconds of one pass over the folder and of one pass of the
// loop, and ratio, the first over the second.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/BenchSupport.h"
#include "editor/ThumbnailCache.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureService.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr INDEX CT_TEXTURES = 2000;
constexpr PIX TEXTURE_SIZE = 16;
using Clock = std::chrono::steady_clock;

void SaveTexture(const CString &strPath) {
  std::vector<COLOR> acol(size_t(TEXTURE_SIZE) * TEXTURE_SIZE, 0xFF336699);
  CStaticTexture *ptx = memNew<CStaticTexture>();
  Ptr<CStaticTexture> ptxHeld = ptx;
  ptx->Create(TEXTURE_SIZE, TEXTURE_SIZE, TXF_RGB8, TXF_MIPMAPS);
  ptx->SetPixels(acol.data());
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName(strPath);
  prf->AddResource(ptx, -1);
  prf->Save();
  ptxHeld = nullptr;
  memDeleteObject(prf);
}

// The folder of textures in a fresh root, the cache switched on, and every thumbnail made once.
class CScene {
public:
  CScene() {
    char strTemplate[] = "/tmp/ThumbnailBench.XXXXXX";
    if (mkdtemp(strTemplate) == nullptr) std::abort();
    sc_strRoot = strTemplate;
    try {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      mdRunRegistrations("Engine");
      mdRunRegistrations("EngineGui");
      filSetRootDirectory(CString((sc_strRoot + "/").c_str()));
      resRegisterResourceFileType();
      texRegisterTextureType();
      std::filesystem::create_directories(sc_strRoot + "/Textures");
      for (INDEX i = 0; i < CT_TEXTURES; i++) {
        char str[64];
        std::snprintf(str, sizeof(str), "Textures/Tex%04d.tex", int(i));
        SaveTexture(str);
        sc_astrPaths.emplace_back(str);
        sc_astrHostPaths.push_back(sc_strRoot + "/" + str);
      }
      resFreeUnusedStock();
    } catch (const CException &ex) {
      std::fprintf(stderr, "The benchmark's folder cannot be made: %s\n", ex.GetMessage());
      std::abort();
    }
    CThumbnailsPreferences *ptbnp = memNew<CThumbnailsPreferences>();
    ptbnp->tbnp_bAutoCache = TRUE;
    guiSetThumbnailsPreferences(ptbnp);
    for (const CString &strPath : sc_astrPaths) {
      if (guiGetThumbnail(strPath) == nullptr) {
        std::fprintf(stderr, "No thumbnail for %s\n", strPath.ConstData());
        std::abort();
      }
    }
  }
  ~CScene() {
    guiFreeThumbnailCache();
    guiSetThumbnailsPreferences(nullptr);
    resFreeUnusedStock();
    std::error_code ec;
    std::filesystem::remove_all(sc_strRoot, ec);
  }

  std::string sc_strRoot;
  std::vector<CString> sc_astrPaths;
  std::vector<std::string> sc_astrHostPaths;
};

CScene &Scene() {
  static CScene s_scene;
  return s_scene;
}

// The two are timed in turn within each iteration, so that a busy machine slows both alike.
void BM_ThumbnailWarmFolder(benchmark::State &state) {
  CScene &sc = Scene();
  std::vector<double> adCacheUs, adStatUs;
  for (auto _ : state) {
    auto t0 = Clock::now();
    INDEX ctFound = 0;
    for (const CString &strPath : sc.sc_astrPaths) ctFound += guiGetThumbnail(strPath) != nullptr ? 1 : 0;
    adCacheUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (ctFound != CT_TEXTURES) state.SkipWithError("the warm cache lost thumbnails");

    t0 = Clock::now();
    INDEX ctStated = 0;
    struct stat st;
    for (const std::string &strHost : sc.sc_astrHostPaths) ctStated += stat(strHost.c_str(), &st) == 0 ? 1 : 0;
    adStatUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(ctStated);
  }
  const double dCache = benchMedian(adCacheUs), dStat = benchMedian(adStatUs);
  state.counters["cache_us"] = dCache;
  state.counters["stat_us"] = dStat;
  state.counters["ratio"] = dStat > 0.0 ? dCache / dStat : 0.0;
}
BENCHMARK(BM_ThumbnailWarmFolder)->Iterations(30);

} // namespace
