#include "engine/gfx/GfxStartup.h"

#include <algorithm>

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Ident.h"
#include "core/base/Profiler.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/meta/Service.h"
#include "core/platform/Monitors.h"
#include "core/resources/DynamicLoader.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/DrawPort.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/GfxTables.h"
#include "engine/gfx/OcclusionQueries.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/VertexBuffer.h"

CProfileNode *gfx_pprnGfxAPI = nullptr;
CProfileNode *gfx_pprnRenderedTextures = nullptr;

namespace {

// Profile nodes are known by the address of their name.
constexpr const char *PRF_GFX_API = "GfxAPI";
constexpr const char *PRF_RENDERED_TEXTURES = "RenderedTextures";

constexpr const char *GFX_STARTUP_SYMBOL = "gfxStartupAPI";
// The modules of GFX_API_OGL, GFX_API_D3D and GFX_API_SWR.
constexpr const char *GFX_API_MODULES[] = {"Bin/GfxOGL.module", "Bin/GfxD3D.module", "Bin/GfxSWR.module"};

// The host's surfaces have one colour plane of 32 bits a pixel.
constexpr INDEX DESKTOP_COLOR_PLANES = 1;
constexpr INDEX DESKTOP_BITS_PER_PIXEL = 32;

constexpr INDEX GFX_MAX_ANTIALIASING = 4;
constexpr INDEX GFX_GROUP_STARTED = 10;

struct CGfxLibraryState {
  BOOL ls_bFirstStart = TRUE;
  // Set once a start has made the main canvas, cleared by the shutdown.
  BOOL ls_bStarted = FALSE;
  CDynamicLoader *ls_pdlLoader = nullptr;
  GfxShaderHooks ls_shHooks;
};

CGfxLibraryState &State() {
  static CGfxLibraryState s_ls;
  return s_ls;
}

IDENT GfxGroup() {
  static const IDENT s_idGroup("Group.GFX");
  return s_idGroup;
}

CDynamicLoader &Loader() {
  CGfxLibraryState &ls = State();
  if (ls.ls_pdlLoader == nullptr) ls.ls_pdlLoader = CDynamicLoader::Create();
  return *ls.ls_pdlLoader;
}

void RunHook(void (*pfHook)()) {
  if (pfHook != nullptr) pfHook();
}

void ReportDesktop() {
  CStaticStackArray<CMonitorInfo> ami;
  sysEnumMonitors(ami);
  Box2l boxPrimary = {0, 0, 0, 0};
  Box2l boxVirtual = {0, 0, 0, 0};
  for (INDEX i = 0; i < ami.Count(); i++) {
    const Box2l &box = ami[i].mi_boxMonitor;
    if (ami[i].mi_bPrimary) boxPrimary = box;
    if (i == 0) {
      boxVirtual = box;
      continue;
    }
    boxVirtual = {std::min(boxVirtual.x0, box.x0), std::min(boxVirtual.y0, box.y0),
                  std::max(boxVirtual.x1, box.x1), std::max(boxVirtual.y1, box.y1)};
  }
  conLog(strTranslate("ETRSGFXWrapper.DesktopSettings=\nDesktop settings:\n"));
  conLog(strTranslate("ETRSGFXWrapper.ColorDepth=  Color depth: %1-bit\n"),
         DESKTOP_COLOR_PLANES * DESKTOP_BITS_PER_PIXEL);
  conLog(strTranslate("ETRSGFXWrapper.DesktopResolution=  Desktop resolution: %1 x %2\n"),
         boxPrimary.GetWidth(), boxPrimary.GetHeight());
  conLog(strTranslate("ETRSGFXWrapper.VirtualScreen=  Virtual screen: %1 x %2\n"), boxVirtual.GetWidth(),
         boxVirtual.GetHeight());
  conLog(strTranslate("ETRSGFXWrapper.MonitorsAttached=  Monitors attached: %1\n"), ami.Count());
}

// The base-2 logarithm, rounded up (1 gives 0, 4 give 2).
INDEX CeilLog2(INDEX ct) {
  INDEX iLog = 0;
  while (iLog < 31 && (INDEX(1) << iLog) < ct)
    iLog++;
  return iLog;
}

// Fills the table through the module's entry point.
void StartModule(GfxAPI eAPI) {
  CDynamicLoader &dl = Loader();
  dl.Load(GFX_API_MODULES[eAPI - GFX_API_OGL]);
  const FStaticFunction pfStartup = dl.GetSymbol(GFX_STARTUP_SYMBOL);
  // A module linked into the program that does not publish the entry point gives no function at all.
  if (pfStartup == nullptr) {
    throw CSimpleException(strPrintF(strTranslate("VODODynamicLoader.SymbolNotFound=Symbol %1 not found!"),
                                     fmtSpec(GFX_STARTUP_SYMBOL, "q")));
  }
  pfStartup();
}

// Takes the chosen API up for the main window; on failure leaves the dummy API and throws.
void StartAPI(GfxAPI eAPI, PIX &pixWidth, PIX &pixHeight, INDEX iBitsPerPixel, INDEX iReserved,
              INDEX iRefreshRate) {
  gfx_pgsMainSurface = nullptr;
  try {
    gfxStartAPI(eAPI);
    gfxInitialize(&pixWidth, &pixHeight, iBitsPerPixel, iReserved, iRefreshRate);
  } catch (const CException &ex) {
    const CString strMessage = ex.GetMessage();
    // No canvas will take the surface record that the API may have left.
    delete gfx_pgsMainSurface;
    gfx_pgsMainSurface = nullptr;
    gfxStartAPI(GFX_API_NULL);
    errThrowF("GfxAPI error: %1", strMessage);
  }
}

void CreateMainCanvas(PIX pixWidth, PIX pixHeight) {
  gfx_pwcMainCanvas = new CWindowCanvas(gfx_pgsMainSurface, nullptr, pixWidth, pixHeight);
  gfxDeferSwaps(FALSE);
}

void DeleteMainCanvas() {
  delete gfx_pwcMainCanvas;
  gfx_pwcMainCanvas = nullptr;
  // The canvas owned the surface record.
  gfx_pgsMainSurface = nullptr;
}

// Runs one step of the shutdown; an engine exception is logged and the shutdown goes on.
template <class Step> void ShutdownStep(Step step) {
  try {
    step();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

} // namespace

GfxShaderHooks gfxSetShaderHooks(const GfxShaderHooks &sh) {
  const GfxShaderHooks shOld = State().ls_shHooks;
  State().ls_shHooks = sh;
  return shOld;
}

void gfxStartAPI(GfxAPI eAPI) {
  gfx_pprnGfxAPI = prf_prnRoot.GetChild(PRF_GFX_API);
  gfx_pprnRenderedTextures = gfx_pprnGfxAPI->GetChild(PRF_RENDERED_TEXTURES);
  gfx_ulAPIFlags = 0;
  if (eAPI >= GFX_API_OGL && eAPI <= GFX_API_SWR) {
    StartModule(eAPI);
    return;
  }
  gfxSetDummyAPI(eAPI);
  gfx_iCurrentAPI = GFX_API_NULL;
}

INDEX gfxGetPixelProgramVersion() {
  INDEX iVersion = d3d_iMaxAllowedPixelProgramVersion;
  if (d3d_bForcePixelProgramVersion2) iVersion = std::max<INDEX>(iVersion, 20);
  if (iVersion >= 20) {
    iVersion = std::clamp<INDEX>(iVersion / 10, 2, 4) * 10;
  } else {
    iVersion = std::clamp<INDEX>(iVersion, 11, 14);
  }
  d3d_iMaxAllowedPixelProgramVersion = iVersion;
  switch (gfx_iCurrentAPI) {
  case GFX_API_OGL:
    return 20;
  case GFX_API_D3D:
    return iVersion;
  case GFX_API_SWR:
    return 11;
  default:
    return 0;
  }
}

void gfxStartup(GfxAPI eAPI, PIX pixWidth, PIX pixHeight, INDEX iBitsPerPixel, INDEX iReserved,
                INDEX iRefreshRate) {
  CGfxLibraryState &ls = State();
  if (ls.ls_bFirstStart) {
    ls.ls_bFirstStart = FALSE;
    ReportDesktop();
  }
  svcSetGroupRunLevel(GfxGroup(), -1);
  if (eAPI == GFX_API_CURRENT) eAPI = gfx_iCurrentAPI;
  // A start over a running library would lose its main canvas, its built-ins and its API objects.
  if (ls.ls_bStarted || gfx_iCurrentAPI != GFX_API_NULL) gfxShutdown();
  gfxResetState();
  gfx_iAntiAliasing = std::clamp<INDEX>(gfx_iAntiAliasing, 0, GFX_MAX_ANTIALIASING);
  gfx_ctAntiAliasingSamples = 1;

  StartAPI(eAPI, pixWidth, pixHeight, iBitsPerPixel, iReserved, iRefreshRate);
  gfx_iPixelProgramVersionInUse = gfxGetPixelProgramVersion();
  gfx_iAntiAliasing = CeilLog2(gfx_ctAntiAliasingSamples);
  CreateMainCanvas(pixWidth, pixHeight);
  ls.ls_bStarted = TRUE;
  gfxCreateBuiltIns();
  gfuCreateSimpleShaders();
  gfxInitOcclusionQueries();
  svcSetGroupRunLevel(GfxGroup(), GFX_GROUP_STARTED);
  texReloadTextures();
  vbUploadAll();
  RunHook(ls.ls_shHooks.sh_pfInitShaders);
}

void gfxShutdown() {
  CGfxLibraryState &ls = State();
  RunHook(ls.ls_shHooks.sh_pfEndShaders);
  vbDownloadAll();
  texReleaseAllTextures();
  svcSetGroupRunLevel(GfxGroup(), -1);
  if (gfx_iCurrentAPI == GFX_API_NULL && !ls.ls_bStarted) return;

  while (gfuGetDrawPortStackDepth() > 0)
    gfuPopDrawPort();
  gfxReleaseOcclusionQueries();
  gfuDeleteSimpleShaders();
  gfxDeleteBuiltIns();
  DeleteMainCanvas();
  ShutdownStep([] { gfxFinalize(); });
  ShutdownStep([] { gfxStartAPI(GFX_API_NULL); });
  gfx_iCurrentDevice = -1;
  gfxFreeTables();
  ls.ls_bStarted = FALSE;
}
