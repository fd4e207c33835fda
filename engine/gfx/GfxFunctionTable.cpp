/*
 * Supplies a do-nothing implementation of the graphics entry points and defines the table and the
 * variables that describe the running API. Small stub functions, shared between entries with the
 * same signature, fill a constant table. The live table starts as a copy of it, and gfxSetDummyAPI
 * copies it in again. Because the entry names in the header are references to slots of the live
 * table, that one assignment redirects their callers at once. The capability variables start at
 * values that promise no optional features.
 */
#include "engine/gfx/GfxFunctionTable.h"

namespace {

void dumVoid() {}
// Writes nothing back through the two size pointers, so the caller's width and height stay as
// passed.
void dumInitialize(PIX *, PIX *, INDEX, INDEX, INDEX) {}
void dumBlendFunc(GfxBlend, GfxBlend) {}
void dumAlphaFunc(GfxComp, FLOAT) {}
void dumDepthFunc(GfxComp) {}
void dumFloat2(FLOAT, FLOAT) {}
void dumFloat(FLOAT) {}
void dumFace(GfxPolyFace) {}
void dumClipPlane(const FLOAT *) {}
void dumColorMask(BOOL, BOOL, BOOL, BOOL) {}
// Serves both switching fog on and switching it off, so the previous state it reports is off
// either way.
BOOL dumFog() {
  return FALSE;
}
void dumColor(COLOR) {}
void dumMatrix(const FLOAT *) {}
void dumIndex(INDEX) {}
void dumPolygonMode(GfxPolyMode) {}
void dumClearDrawPort(ULONG, COLOR, FLOAT, ULONG) {}
void dumClearRectangle(ULONG, PIX, PIX, PIX, PIX, COLOR, FLOAT, ULONG) {}
BOOL dumSetClipRect(PIX, PIX, PIX, PIX) {
  return FALSE;
}
void dumGammaTable(const UWORD *) {}
// FALSE comes back without a write to the pixel count, so a caller must not read the count after
// this result.
BOOL dumQueryResult(INDEX, ULONG *, BOOL) {
  return FALSE;
}
ULONG dumCreateTexture(PIX, PIX, PIX, BOOL, GfxColorFormat) {
  return 0;
}
void dumHandle(ULONG) {}
void dumBindTexture(INDEX, ULONG) {}
void dumWrapping(INDEX, GfxTexWrap, GfxTexWrap, GfxTexWrap) {}
void dumFiltering(INDEX, GfxTexFilter, INDEX, FLOAT) {}
void dumUnitColor(INDEX, COLOR) {}
void dumUnitIndex(INDEX, INDEX) {}
void dumUpload(ULONG, const void *, GfxColorFormat, INDEX, INDEX, GfxCubeFace, INDEX) {}
void dumCompress(const ULONG *, void *, PIX, PIX, INDEX, GfxColorFormat) {}
void dumReleaseProgram(GfxProgramRecord *, BOOL) {}
ULONG dumCreateProgram(const char *, BOOL) {
  return 0;
}
void dumConstants(INDEX, INDEX, const FLOAT *) {}
ULONG dumCreateBufferObject(SLONG, INDEX, const void *) {
  return 0;
}
void dumDeleteBufferObject(ULONG, BOOL) {}
void dumWriteBufferObject(ULONG, BOOL, const void *, SLONG, SLONG) {}
// There is no buffer memory behind the dummy API, so code that locks a buffer has to check for
// null before writing.
void *dumLockBufferObject(ULONG, BOOL, GfxAccessType, SLONG, SLONG) {
  return nullptr;
}
void dumUnlockBufferObject(ULONG, BOOL, INDEX) {}
void dumSetStreamBuffer(INDEX, ULONG, GfxUsageType, SLONG, SLONG, SLONG) {}
void dumSetStream(INDEX, const void *, GfxUsageType, SLONG, SLONG) {}
void dumSetIndexBuffer(ULONG, INDEX, INDEX) {}
void dumSetIndices(const void *, INDEX, GfxUsageType) {}
void dumDrawPrimitives(GfxPrimitive, INDEX, INDEX) {}
void dumDrawIndexedPrimitives(GfxPrimitive, INDEX, INDEX, INDEX) {}
BOOL dumPresent(CCanvas *, BOOL) {
  return TRUE;
}
INDEX dumSpare2() {
  return 0;
}
// Unlike the other creation stubs, this one returns a real heap record, so a caller that needs a
// non-null window surface can go on. Its pixel, depth and bitmap pointers stay null through the
// member defaults.
GfxSurface *dumCreateWindowSurface(CSystemWindow *, GfxColorFormat) {
  GfxSurface *pgs = new GfxSurface;
  pgs->gs_ctBuffers = 2;
  return pgs;
}
GfxSurface *dumCreateRenderTargetSurface(PIX, PIX, INDEX, GfxColorFormat, GfxColorFormat, ULONG *) {
  return nullptr;
}
void dumCanvas(CCanvas *) {}
BOOL dumResize(CCanvas *) {
  return TRUE;
}
void dumSetViewport(CDrawPort *) {}
void dumActivateSurface(CCanvas *, INDEX) {}
ULONG *dumReadPixels(const SLONG *, INDEX) {
  return nullptr;
}

// The initialisers are matched to the table's members by position, so a new entry must be inserted
// at the same place here. The compiler notices a shift only where the signatures differ, and a
// missing last initialiser would leave a null pointer.
constexpr GfxFunctionTable dum_gftDummy = {
    dumInitialize,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumVoid,
    dumBlendFunc,
    dumAlphaFunc,
    dumDepthFunc,
    dumFloat2,
    dumFace,
    dumFace,
    dumClipPlane,
    dumColorMask,
    dumFog,
    dumFog,
    dumColor,
    dumFloat2,
    dumMatrix,
    dumIndex,
    dumFloat,
    dumFloat,
    dumPolygonMode,
    dumFloat2,
    dumClearDrawPort,
    dumClearRectangle,
    dumSetClipRect,
    dumGammaTable,
    dumIndex,
    dumIndex,
    dumQueryResult,
    dumIndex,
    dumCreateTexture,
    dumHandle,
    dumBindTexture,
    dumWrapping,
    dumFiltering,
    dumUnitColor,
    dumUnitIndex,
    dumUpload,
    dumCompress,
    dumReleaseProgram,
    dumCreateProgram,
    dumHandle,
    dumHandle,
    dumConstants,
    dumConstants,
    dumVoid,
    dumCreateBufferObject,
    dumDeleteBufferObject,
    dumWriteBufferObject,
    dumLockBufferObject,
    dumUnlockBufferObject,
    dumVoid,
    dumIndex,
    dumSetStreamBuffer,
    dumSetStream,
    dumSetIndexBuffer,
    dumSetIndices,
    dumDrawPrimitives,
    dumDrawIndexedPrimitives,
    dumPresent,
    dumSpare2,
    dumCreateWindowSurface,
    dumCreateRenderTargetSurface,
    dumCanvas,
    dumResize,
    dumSetViewport,
    dumActivateSurface,
    dumVoid,
    dumReadPixels,
};

} // namespace

// The table starts as the dummy API, so a call made before any API starts returns at once instead of jumping
// through a null pointer.
GfxFunctionTable gfxFunctionTable = dum_gftDummy;

GfxAPIInfo gfx_aaiAPIs[GFX_API_RECORDS];
GfxAPI gfx_iCurrentAPI = GFX_API_NULL;
// Stays -1 until a start selects a device; gfxSetDummyAPI sets it to 0.
INDEX gfx_iCurrentDevice = -1;
ULONG gfx_ulAPIFlags = 0;
FLOAT gfx_fLODBiasRange = 0.0f;
INDEX gfx_iMaxTextureSize = 0;
INDEX gfx_iMaxVolumeTextureSize = 0;
INDEX gfx_ctTextureUnits = 0;
// The neutral value here is 1, as for point size, line width and sample count below, whereas the
// limits that start at 0 mean nothing is available yet.
INDEX gfx_iMaxAnisotropy = 1;
FLOAT gfx_fMaxPointSize = 1.0f;
FLOAT gfx_fMaxLineWidth = 1.0f;
INDEX gfx_ctAntiAliasingSamples = 1;
INDEX gfx_ctVertexProgramConstants = 0;
INDEX gfx_ctPixelProgramConstants = 0;
INDEX gfx_iVertexProgramVersion = 0;
INDEX gfx_iPixelProgramVersion = 0;
INDEX gfx_iPixelProgramVersionInUse = 0;
GfxSurface *gfx_pgsMainSurface = nullptr;
BOOL gfx_bNoAlphaTesting = FALSE;
BOOL gfx_bNoAlphaBlending = FALSE;

// Leaves gfx_iCurrentAPI and the size and count limits as they were; only the table, one device
// record, the device number and the flags change.
void gfxSetDummyAPI(GfxAPI eAPI) {
  // The gamma entry is replaced too: the entry the previous API left there may belong to a module that is no
  // longer loaded, and the dummy API reports no gamma support anyway.
  gfxFunctionTable = dum_gftDummy;
  // GFX_API_CURRENT is -1, so it lands in record 0 instead of indexing before the array; 4 is
  // still accepted, 5 is not.
  if (eAPI < 0 || eAPI >= GFX_API_RECORDS) {
    eAPI = GFX_API_NULL;
  }
  GfxDeviceInfo &di = gfx_aaiAPIs[eAPI].ai_adiDevices[0];
  di.di_strVendor = "Vostrel";
  di.di_strRenderer = "dummy";
  di.di_strVersion = "0.11";
  gfx_iCurrentDevice = 0;
  gfx_ulAPIFlags = 0;
}
