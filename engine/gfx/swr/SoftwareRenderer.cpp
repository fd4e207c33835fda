/*
 * Connects a software rasteriser to the engine by pointing the entries of the shared graphics
 * function table at its own routines. Filling the table only stores pointers; the real start comes
 * when sfwInitialize runs, which picks full screen or window, resets the state, publishes the
 * capabilities and marks this renderer as the current API. sfwFinalize acts only while that mark
 * holds, and gives back the display mode, tables and textures. Occlusion queries work by lending
 * the rasteriser a counter in the shared state. Entries with nothing behind them get stubs that do
 * nothing or return 0 or null.
 */
#include "engine/gfx/swr/SoftwareRenderer.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticSymbol.h"
#include "core/base/Translate.h"
#include "core/platform/SystemWindow.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"
#include "engine/gfx/DisplayMode.h"
#include "engine/gfx/swr/SoftwareRendererInternal.h"

#include <cmath>

// One instance serves the whole renderer, so only one occlusion query can run at a time. In it,
// sws_iRunningQuery is -1 while no query runs.
CSfwState sfw_swsState;

namespace {

void sfwEmpty() {}
void sfwClipPlane(const FLOAT *) {}
void sfwFinish(INDEX) {}
void sfwSetGammaTable(const UWORD *) {}
void sfwBeginOcclusionQuery(INDEX iQuery) {
  CSfwState &sws = sfw_swsState;
  if (iQuery < 0) return;
  // Beginning a query while another runs replaces it: the old count is dropped, and the later end
  // call for the old index is ignored because it no longer matches.
  sws.sws_iRunningQuery = iQuery;
  sws.sws_ulQueryPixels = 0;
  // The rasteriser counts straight into the shared state through this pointer, so it has to be set
  // back to null when the query ends.
  ras_rsState.rs_pulPassedPixels = &sws.sws_ulQueryPixels;
}
void sfwEndOcclusionQuery(INDEX iQuery) {
  CSfwState &sws = sfw_swsState;
  if (iQuery != sws.sws_iRunningQuery) return;
  // Results are stored by query index, so the array grows with zeros up to it. Ending query 5 on
  // an empty array pushes six zeros, then overwrites the last one.
  CStaticStackArray<ULONG> &aul = sws.sws_aulQueryResults;
  while (aul.Count() <= iQuery) aul.Push(0);
  aul[iQuery] = sws.sws_ulQueryPixels;
  sws.sws_iRunningQuery = -1;
  ras_rsState.rs_pulPassedPixels = nullptr;
}
// Every query is ready as soon as it ends; one that never ran counted nothing.
BOOL sfwGetOcclusionQueryResult(INDEX iQuery, ULONG *pulVisiblePixels, BOOL) {
  const CStaticStackArray<ULONG> &aul = sfw_swsState.sws_aulQueryResults;
  *pulVisiblePixels = iQuery >= 0 && iQuery < aul.Count() ? aul[iQuery] : 0;
  // TRUE also for an index outside the array, where the count written is 0. The unnamed last
  // argument has no effect, as there is never anything to wait for.
  return TRUE;
}
// Only zeroes the slot. The array keeps its length, so the indices of other queries stay valid.
void sfwDeleteOcclusionQuery(INDEX iQuery) {
  CStaticStackArray<ULONG> &aul = sfw_swsState.sws_aulQueryResults;
  if (iQuery >= 0 && iQuery < aul.Count()) aul[iQuery] = 0;
}
void sfwCompressTexture(const ULONG *, void *, PIX, PIX, INDEX, GfxColorFormat) {}
void sfwReleaseProgram(GfxProgramRecord *, BOOL) {}
ULONG sfwCreateProgram(const char *, BOOL) {
  return 0;
}
void sfwSetProgram(ULONG) {}
void sfwSetProgramConstants(INDEX, INDEX, const FLOAT *) {}
ULONG sfwCreateBufferObject(SLONG, INDEX, const void *) {
  return 0;
}
void sfwDeleteBufferObject(ULONG, BOOL) {}
void sfwWriteBufferObject(ULONG, BOOL, const void *, SLONG, SLONG) {}
void *sfwLockBufferObject(ULONG, BOOL, GfxAccessType, SLONG, SLONG) {
  return nullptr;
}
void sfwUnlockBufferObject(ULONG, BOOL, INDEX) {}
INDEX sfwSpareEntry2() {
  return 0;
}
GfxSurface *sfwCreateRenderTargetSurface(PIX, PIX, INDEX, GfxColorFormat, GfxColorFormat, ULONG *pulTexture) {
  // The handle is written even though no surface is made, so the caller doesn't read an
  // uninitialised value.
  if (pulTexture != nullptr) *pulTexture = 0;
  return nullptr;
}
ULONG *sfwReadPixels(const SLONG *, INDEX) {
  return nullptr;
}

void sfwCleanupModule(CDynamicModuleFile *) {}

// The renderer's capabilities and its line in the API records.
void FillCapabilities() {
  // Device 0 is the same one that CreateContext selects as current.
  GfxDeviceInfo &di = gfx_aaiAPIs[GFX_API_SWR].ai_adiDevices[0];
  di.di_strVendor = "Vostrel";
  di.di_strRenderer = "Software";
  di.di_strVersion = "0.21";
  gfx_iVertexProgramVersion = 11;
  gfx_iPixelProgramVersion = 11;
  gfx_fMaxPointSize = 63.0f;
  gfx_fMaxLineWidth = 63.0f;
  // Same constant as the bound of the sampler loop in sfwResetState, so each unit reported here
  // also gets its defaults there.
  gfx_ctTextureUnits = SFW_TEXTURE_UNITS;
  gfx_ctVertexProgramConstants = 256;
  gfx_ctPixelProgramConstants = 256;
  gfx_iMaxTextureSize = 4096;
  gfx_iMaxVolumeTextureSize = 1;
  gfx_fLODBiasRange = 0.0f;
  gfx_iMaxAnisotropy = 1;
  // No gamma ramp and no compression; occlusion queries count the pixels that pass the tests.
  gfx_ulAPIFlags &= ~(0x1EUL | (1UL << 10));
  gfx_ulAPIFlags |= GFX_OCCLUSION_QUERIES;
}

// Device 0, a fresh state, and the main window's surface as an empty record: the windows draw through window
// canvases of their own.
void CreateContext() {
  gfx_iCurrentDevice = 0;
  sfwResetState();
  gfx_pgsMainSurface = new GfxSurface;
  gfx_pgsMainSurface->gs_ctBuffers = 2;
}

// The translated text is passed as an argument and not as the format, so a percent sign in it
// isn't read as a placeholder. The attribute relies on errThrowF never returning.
[[noreturn]] void ThrowTranslated(const char *strLiteral) {
  errThrowF("%1", strTranslate(strLiteral));
}

const CStaticSymbol sfw_ssStartupAPI("gfxStartupAPI", &sfwFillFunctionTable);
// The module file calls its entry points with itself.
const CStaticSymbol sfw_ssStartup("GfxSWR_Startup_t", reinterpret_cast<FStaticFunction>(&sfwStartModule));
// The cast hides the parameter from the compiler: a changed signature here or in sfwStartModule
// would still build, but the call through the stored pointer would go wrong.
const CStaticSymbol sfw_ssCleanup("GfxSWR_Cleanup", reinterpret_cast<FStaticFunction>(&sfwCleanupModule));

} // namespace

void sfwStartModule(CDynamicModuleFile *pdmf) {
  modAddModuleBeacon(pdmf);
}

// Runs on each sfwInitialize through CreateContext. Most defaults go through the same setters that
// the function table hands out.
void sfwResetState() {
  CSfwState &sws = sfw_swsState;
  // The loops have different bounds: this one clears the engine's array, the next the rasteriser's
  // slots, and the last sets up this renderer's own units. They aren't interchangeable.
  for (INDEX iUnit = 0; iUnit < GFX_MAX_TEXTURE_UNITS; iUnit++)
    gfx_aulBoundTextures[iUnit] = 0;
  for (INDEX iSlot = 0; iSlot < RAS_TEXTURE_SLOTS; iSlot++)
    rasSetTexture(iSlot, nullptr, 0, 0);
  for (INDEX iChannel = 0; iChannel < SFW_STREAM_CHANNELS; iChannel++)
    rasClearArray(iChannel);
  sws.sws_uqStreamMask = 0;
  sws.sws_uqRasterStreamMask = 0;
  // Pointer and count are cleared together, so a count never describes indices that are gone.
  sws.sws_pIndices = nullptr;
  sws.sws_ctIndices = 0;
  sws.sws_iRunningQuery = -1;
  sws.sws_ulQueryPixels = 0;
  sws.sws_aulQueryResults.Clear();
  // Goes with the -1 above: no running query means no counter for the rasteriser.
  ras_rsState.rs_pulPassedPixels = nullptr;

  sfwDisableDepthTest();
  sfwDisableDepthWrite();
  sfwDisableAlphaTest();
  sfwDisableBlend();
  sfwDisableClipPlane();
  sfwCullFace(GFX_BACK);
  sfwFrontFace(GFX_CCW);
  sfwDepthFunc(GFX_LESS_EQUAL);
  // Blending and alpha test are off at this point, so these are just starting values. One and zero
  // keep the source unchanged: 200 drawn over 50 gives 200 * 1 + 50 * 0 = 200.
  sfwBlendFunc(GFX_ONE, GFX_ZERO);
  sfwAlphaFunc(GFX_GREATER, 0.5f);
  sfwDepthRange(0.0f, 1.0f);
  sfwColorMask(TRUE, TRUE, TRUE, TRUE);
  sfwPolygonMode(GFX_FILL);

  FillCapabilities();
  for (INDEX iUnit = 0; iUnit < SFW_TEXTURE_UNITS; iUnit++) {
    sws.sws_atoSamplers[iUnit].to_ubFilter = UBYTE(GFX_BILINEAR_BILINEAR_NEAREST);
    sws.sws_atoSamplers[iUnit].to_ubAnisotropy = 1;
    // Units repeat their textures until told otherwise, as new textures do.
    sfwSetTextureBorderColor(iUnit, 0);
    sfwSetTextureWrapping(iUnit, GFX_REPEAT, GFX_REPEAT, GFX_REPEAT);
  }
  // Released again by sfwFreeIndexTables in sfwFinalize.
  sfwBuildIndexTables();
  conLog("%1", strTranslate("VODOGfxSoftware.Created=\n* Software Renderer context created.\n"));
}

// The size pointers are read as the requested size and, in a window, written back with the actual
// one. Throws if the full-screen mode can't be set.
void sfwInitialize(PIX *ppixWidth, PIX *ppixHeight, INDEX iBitsPerPixel, INDEX, INDEX iRefreshRate) {
  const PIX pixWidth = ppixWidth != nullptr ? *ppixWidth : 0;
  const PIX pixHeight = ppixHeight != nullptr ? *ppixHeight : 0;
  // Both sizes must be positive: 800 by 600 asks for full screen, while 0 by 600 or a null pointer
  // means a window.
  const BOOL bFullScreen = pixWidth > 0 && pixHeight > 0;
  CSystemWindow *pswMain = sysGetMainWindow();
  if (pswMain != nullptr) pswMain->Hide();
  if (bFullScreen) {
    if (!gfxSetDisplayMode(pixWidth, pixHeight, iBitsPerPixel, iRefreshRate)) {
      // ThrowTranslated doesn't come back, so the window hidden above must be shown here or it
      // would stay hidden.
      if (pswMain != nullptr) pswMain->Show();
      ThrowTranslated(
          "VODOGfxWrapperSw.CannotSetupFullScreen=Cannot setup full-screen mode for software renderer.");
    }
    // Set only after the mode switch succeeded, because sfwFinalize uses this flag to decide
    // whether to restore the display mode.
    gfx_ulAPIFlags |= GFX_FULLSCREEN;
    if (pswMain != nullptr) pswMain->SetRect({0, 0, pixWidth, pixHeight}, FALSE, FALSE);
  }
  if (pswMain != nullptr) pswMain->Show();
  CreateContext();
  // A window runs at its client size.
  if (!bFullScreen && pswMain != nullptr && ppixWidth != nullptr && ppixHeight != nullptr) {
    *ppixWidth = pswMain->GetClientRect().GetWidth();
    *ppixHeight = pswMain->GetClientRect().GetHeight();
  }
  // Comes last, so a start that throws doesn't mark this renderer as current.
  gfx_iCurrentAPI = GFX_API_SWR;
}

void sfwFinalize() {
  if (gfx_iCurrentAPI != GFX_API_SWR) return;
  if (gfx_ulAPIFlags & GFX_FULLSCREEN) {
    // Cleared along with the restore, so a second call doesn't reset the display mode again.
    gfx_ulAPIFlags &= ~GFX_FULLSCREEN;
    gfxResetDisplayMode();
  }
  sfwFreeIndexTables();
  CSfwState &sws = sfw_swsState;
  sws.sws_iRunningQuery = -1;
  sws.sws_aulQueryResults.Clear();
  ras_rsState.rs_pulPassedPixels = nullptr;
  // The texture memory is the renderer's; nothing may outlive the API that made it.
  sfwFreeTextures();
}

// Touches no renderer state, so it can run before any window or context exists. It is registered
// above under the name gfxStartupAPI.
void sfwFillFunctionTable() {
  GfxFunctionTable &gft = gfxFunctionTable;
  gft.gfxInitialize = sfwInitialize;
  gft.gfxFinalize = sfwFinalize;
  gft.gfxEnableDepthWrite = sfwEnableDepthWrite;
  gft.gfxEnableDepthTest = sfwEnableDepthTest;
  gft.gfxEnableAlphaTest = sfwEnableAlphaTest;
  gft.gfxEnableBlend = sfwEnableBlend;
  gft.gfxEnableClipPlane = sfwEnableClipPlane;
  gft.gfxDisableDepthWrite = sfwDisableDepthWrite;
  gft.gfxDisableDepthTest = sfwDisableDepthTest;
  gft.gfxDisableAlphaTest = sfwDisableAlphaTest;
  gft.gfxDisableBlend = sfwDisableBlend;
  gft.gfxDisableClipPlane = sfwDisableClipPlane;
  gft.gfxBlendFunc = sfwBlendFunc;
  gft.gfxAlphaFunc = sfwAlphaFunc;
  gft.gfxDepthFunc = sfwDepthFunc;
  gft.gfxDepthRange = sfwDepthRange;
  gft.gfxCullFace = sfwCullFace;
  gft.gfxFrontFace = sfwFrontFace;
  gft.gfxClipPlane = sfwClipPlane;
  gft.gfxColorMask = sfwColorMask;
  gft.gfxEnableFog = sfwEnableFog;
  gft.gfxDisableFog = sfwDisableFog;
  gft.gfxFogColor = sfwFogColor;
  gft.gfxFogRange = sfwFogRange;
  gft.gfxSetProjectionMatrix = sfwSetProjectionMatrix;
  gft.gfxFinish = sfwFinish;
  gft.gfxPointSize = sfwPointSize;
  gft.gfxLineWidth = sfwLineWidth;
  gft.gfxPolygonMode = sfwPolygonMode;
  gft.gfxPolygonOffset = sfwPolygonOffset;
  gft.gfxClearDrawPort = sfwClearDrawPort;
  gft.gfxClearRectangle = sfwClearRectangle;
  gft.gfxSetClipRect = sfwSetClipRect;
  gft.gfxSetGammaTable = sfwSetGammaTable;
  gft.gfxBeginOcclusionQuery = sfwBeginOcclusionQuery;
  gft.gfxEndOcclusionQuery = sfwEndOcclusionQuery;
  gft.gfxGetOcclusionQueryResult = sfwGetOcclusionQueryResult;
  gft.gfxDeleteOcclusionQuery = sfwDeleteOcclusionQuery;
  gft.gfxCreateTexture = sfwCreateTexture;
  gft.gfxDeleteTexture = sfwDeleteTexture;
  gft.gfxBindTexture = sfwBindTexture;
  gft.gfxSetTextureWrapping = sfwSetTextureWrapping;
  gft.gfxSetTextureFiltering = sfwSetTextureFiltering;
  gft.gfxSetTextureBorderColor = sfwSetTextureBorderColor;
  gft.gfxSetTextureBaseMip = sfwSetTextureBaseMip;
  gft.gfxUploadTexture = sfwUploadTexture;
  gft.gfxCompressTexture = sfwCompressTexture;
  gft.gfxReleaseProgram = sfwReleaseProgram;
  gft.gfxCreateProgram = sfwCreateProgram;
  // One stub serves both vertex and pixel programs, since it ignores its argument; the constants
  // below share one in the same way.
  gft.gfxSetVertexProgram = sfwSetProgram;
  gft.gfxSetPixelProgram = sfwSetProgram;
  gft.gfxSetVertexProgramConstants = sfwSetProgramConstants;
  gft.gfxSetPixelProgramConstants = sfwSetProgramConstants;
  gft.gfxSpareEntry1 = sfwEmpty;
  gft.gfxCreateBufferObject = sfwCreateBufferObject;
  gft.gfxDeleteBufferObject = sfwDeleteBufferObject;
  gft.gfxWriteBufferObject = sfwWriteBufferObject;
  gft.gfxLockBufferObject = sfwLockBufferObject;
  gft.gfxUnlockBufferObject = sfwUnlockBufferObject;
  gft.gfxResetStreams = sfwResetStreams;
  gft.gfxDisableStream = sfwDisableStream;
  gft.gfxSetStreamBuffer = sfwSetStreamBuffer;
  gft.gfxSetStream = sfwSetStream;
  gft.gfxSetIndexBuffer = sfwSetIndexBuffer;
  gft.gfxSetIndices = sfwSetIndices;
  gft.gfxDrawPrimitives = sfwDrawPrimitives;
  gft.gfxDrawIndexedPrimitives = sfwDrawIndexedPrimitives;
  gft.gfxPresent = sfwPresent;
  gft.gfxSpareEntry2 = sfwSpareEntry2;
  gft.gfxCreateWindowSurface = sfwCreateWindowSurface;
  // Unlike the window surface entry above, this one always yields null, so callers have to check
  // the result.
  gft.gfxCreateRenderTargetSurface = sfwCreateRenderTargetSurface;
  gft.gfxDestroySurface = sfwDestroySurface;
  gft.gfxResizeWindowSurface = sfwResizeWindowSurface;
  gft.gfxSetViewport = sfwSetViewport;
  gft.gfxActivateSurface = sfwActivateSurface;
  gft.gfxSpareEntry3 = sfwEmpty;
  gft.gfxReadPixels = sfwReadPixels;
}
