#pragma once
// The graphics function table: every drawing call of the engine goes through gfxFunctionTable, whose 77
// entries the graphics API chosen at start-up fills (an OpenGL or Direct3D module, the software renderer, or
// the dummy API whose entries do nothing). Callers never ask which API runs; they call the entry, on the main
// thread only:
//
//   gfxEnableBlend();
//   gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
//
// Each entry name is a reference to its slot in the table, so a call always reaches the function the running
// API stored there. The same header declares the enumerations the entries take, the per-API information
// records and the capability variables that an API's start fills.

#include "core/base/String.h"
#include "core/base/Types.h"
// The stream element types, faces, polygon modes and simple-shader enumerations are declared with the
// software rasteriser's render state, which the front end shares.
#include "engine/gfx/GfxEnums.h"

class CCanvas;
class CDrawPort;
class CSystemWindow;
struct GfxProgramRecord;

// A pixel count or coordinate.
using PIX = SLONG;

enum GfxAPI : INDEX {
  GFX_API_CURRENT = -1,
  GFX_API_NULL = 0,
  GFX_API_OGL = 1,
  GFX_API_D3D = 2,
  GFX_API_SWR = 3,
};
// Number of per-API information records (indexed by GfxAPI 0..4).
inline constexpr INDEX GFX_API_RECORDS = 5;

enum GfxBlend : INDEX {
  GFX_ZERO = 20,
  GFX_ONE = 21,
  GFX_SRC_COLOR = 22,
  GFX_INV_SRC_COLOR = 23,
  GFX_DST_COLOR = 24,
  GFX_INV_DST_COLOR = 25,
  GFX_SRC_ALPHA = 26,
  GFX_INV_SRC_ALPHA = 27,
  GFX_BLEND_MIN = 20,
  GFX_BLEND_MAX = 27,
};

enum GfxComp : INDEX {
  GFX_NEVER = 40,
  GFX_LESS = 41,
  GFX_LESS_EQUAL = 42,
  GFX_EQUAL = 43,
  GFX_NOT_EQUAL = 44,
  GFX_GREATER_EQUAL = 45,
  GFX_GREATER = 46,
  GFX_ALWAYS = 47,
  GFX_COMP_MIN = 40,
  GFX_COMP_MAX = 47,
};

enum GfxMatrixType : INDEX {
  GFX_MODELVIEW = 70,
  GFX_MODELVIEWPROJ = 71,
  GFX_MODEL = 72,
  GFX_VIEW = 73,
  GFX_PROJECTION = 74,
  GFX_MATRIX_MIN = 70,
  GFX_MATRIX_MAX = 75,
};

enum GfxTexWrap : INDEX {
  GFX_REPEAT = 80,
  GFX_CLAMP = 81,
  GFX_BORDER = 82,
};

enum GfxCubeFace : INDEX {
  GFX_EAST = 100,
  GFX_WEST = 101,
  GFX_CEIL = 102,
  GFX_FLOOR = 103,
  GFX_NORTH = 104,
  GFX_SOUTH = 105,
  GFX_FACE_MIN = 100,
  GFX_FACE_MAX = 105,
};

// One of the first three, plus GFX_INDEX16 or GFX_INDEX32 for index data.
enum GfxBufferType : INDEX {
  GFX_SYSTEM = 30,
  GFX_STATIC = 31,
  GFX_NOREAD = 32,
  GFX_INDEX16 = 64,
  GFX_INDEX32 = 128,
};

enum GfxBufferUsage : INDEX {
  GFX_POSITION = 90,
  GFX_NORMAL = 91,
  GFX_TANGENT = 92,
  GFX_WEIGHT = 93,
  GFX_MTXINDEX = 94,
  GFX_COLOR = 95,
  GFX_TEXCOORD = 96,
  GFX_TEXCOORD2 = 97,
  GFX_BUSAGE_MIN = 90,
  GFX_BUSAGE_MAX = 97,
};

// Range markers of GfxUsageType (declared with the rasteriser's render state).
inline constexpr INDEX GFX_UTYPE_MIN = 130;
inline constexpr INDEX GFX_UTYPE_MAX = 138;

enum GfxAccessType : INDEX {
  GFX_READONLY = 140,
  GFX_WRITEONLY = 141,
  GFX_READWRITE = 142,
};

enum GfxPrimitive : INDEX {
  GFX_POINTS = 150,
  GFX_LINES = 151,
  GFX_LINESTRIP = 152,
  GFX_TRIANGLES = 153,
  GFX_TRISTRIP = 154,
  GFX_TRIFAN = 155,
  GFX_QUADS = 156,
  GFX_PRIM_MIN = 150,
  GFX_PRIM_MAX = 156,
};

enum GfxStatus : INDEX {
  GFX_DEPTH_WRITE = 1000,
  GFX_DEPTH_TEST = 1001,
  GFX_ALPHA_TEST = 1002,
  GFX_ALPHA_BLEND = 1003,
  GFX_CLIP_PLANE_TEST = 1004,
  GFX_BLEND_FUNC = 1010,
  GFX_DEPTH_FUNC = 1011,
  GFX_ALPHA_FUNC = 1012,
  GFX_ALPHA_REF = 1013,
  GFX_COLOR_MASK = 1020,
  GFX_CULL_FACE = 1021,
  GFX_FRONT_FACE = 1022,
  GFX_CLIP_PLANE = 1023,
  GFX_POLYGON_MODE = 1024,
  GFX_POLYGON_OFFSET = 1025,
  GFX_DEPTH_RANGE = 1026,
  GFX_POINT_SIZE = 1027,
  GFX_LINE_WIDTH = 1028,
  GFX_MODEL_MATRIX = 1030,
  GFX_VIEW_MATRIX = 1031,
  GFX_PROJECTION_MATRIX = 1032,
  GFX_VERTEX_PROGRAM = 1040,
  GFX_PIXEL_PROGRAM = 1041,
  GFX_CURRENT_TEXTURE = 1051,
  GFX_TEXTURE_FILTER = 1053,
  GFX_TEXTURE_ANISOTROPY = 1054,
  GFX_TEXTURE_LOD_BIAS = 1055,
  GFX_TEXTURE_WRAP_MODE = 1056,
  GFX_TEXTURE_BASE_MIPMAP = 1057,
  GFX_TEXTURE_BORDER_COLOR = 1058,
  GFX_STATUS_MIN = 1000,
  GFX_STATUS_MAX = 1100,
};

// Magnification, minification and mip-map filtering.
enum GfxTexFilter : INDEX {
  GFX_NEAREST_NEAREST_NONE = 200,
  GFX_BILINEAR_NEAREST_NONE = 201,
  GFX_NEAREST_BILINEAR_NONE = 202,
  GFX_BILINEAR_BILINEAR_NONE = 203,
  GFX_NEAREST_NEAREST_NEAREST = 204,
  GFX_BILINEAR_NEAREST_NEAREST = 205,
  GFX_NEAREST_BILINEAR_NEAREST = 206,
  GFX_BILINEAR_BILINEAR_NEAREST = 207,
  GFX_NEAREST_NEAREST_LINEAR = 208,
  GFX_BILINEAR_NEAREST_LINEAR = 209,
  GFX_NEAREST_BILINEAR_LINEAR = 210,
  GFX_BILINEAR_BILINEAR_LINEAR = 211,
  GFX_TEXFILTER_MIN = 200,
  GFX_TEXFILTER_MAX = 211,
  GFX_NEAREST = 200,
  GFX_BILINEAR = 203,
  GFX_NEAREST_NEAREST = 204,
  GFX_BILINEAR_MIPMAP = 207,
  GFX_NEAREST_LINEAR = 208,
  GFX_TRILINEAR = 211,
  GFX_TRILINEAR_SHARP = 209,
  GFX_BILINEAR_NEAREST = 207,
  GFX_BILINEAR_LINEAR = 211,
};

// Bit flags of the buffers a clear touches.
enum GfxTarget : ULONG {
  GFX_COLOR_BUFFER = 1,
  GFX_DEPTH_BUFFER = 2,
  GFX_STENCIL_BUFFER = 4,
  GFX_DEPTH_STENCIL = 6,
  GFX_ALL_BUFFERS = 7,
};

enum GfxColorFormat : INDEX {
  GFX_COLFORMAT_NONE = 0,
  GFX_TEXFORMAT_NONE = 0,
  GFX_DEPFORMAT_NONE = 0,
  GFX_RGB8 = 220,
  GFX_RGBA8 = 221,
  GFX_RGB5 = 222,
  GFX_RGB5A1 = 223,
  GFX_RGBA4 = 224,
  GFX_LA8 = 225,
  GFX_L8 = 226,
  GFX_A8 = 227,
  GFX_RGBA16F = 228,
  GFX_COLFORMAT_MIN = 220,
  GFX_COLFORMAT_MAX = 228,
  // Block-compressed texture formats.
  GFX_RGBc = 229,
  GFX_RGBcA = 230,
  GFX_RGBAc = 231,
  GFX_YUV = 232,
  GFX_TEXFORMAT_MIN = 220,
  GFX_TEXFORMAT_MAX = 232,
  // Depth formats; GFX_DMAIN is the window's own depth buffer.
  GFX_D16 = 233,
  GFX_D32 = 234,
  GFX_D24S8 = 235,
  GFX_DMAIN = 236,
  GFX_DEPFORMAT_MIN = 233,
  GFX_DEPFORMAT_MAX = 236,
  // Planar video frames.
  GFX_YV12 = 239,
};

// Range markers of GfuSimpleShader and GfuSimpleShaderInput (declared with the rasteriser's render state).
inline constexpr INDEX GFU_SIMPSHAD_MIN = 0;
inline constexpr INDEX GFU_SIMPSHAD_MAX = 3;
inline constexpr INDEX GFU_SIMPINP_MIN = 0;
inline constexpr INDEX GFU_SIMPINP_MAX = 3;

enum GfuBlendType : INDEX {
  GFU_BT_NONE = 0,
  GFU_BT_OPAQUE = 500,
  GFU_BT_TRANSLUCENT = 501,
  GFU_BT_SHADE = 502,
  GFU_BT_ADD = 503,
  GFU_BT_ADDALPHA = 504,
  GFU_BT_MULTIPLY = 505,
  GFU_BT_INVMULTIPLY = 506,
  GFU_BT_BLEND = 501,
  GFU_BLENDTYPE_MIN = 500,
  GFU_BLENDTYPE_MAX = 506,
};

// The drawable surface of a canvas. A window surface of the software renderer: the colour bits are its
// bitmap's pixel memory (32-bit, rows from the top, the canvas's width a row), the depth buffer width x
// height 32-bit values from the engine heap, the bitmap handle the renderer's own bitmap record.
struct GfxSurface {
  void *gs_pColorBits = nullptr;
  ULONG *gs_pulDepthBuffer = nullptr;
  void *gs_hBitmap = nullptr;
  GfxColorFormat gs_eColorFormat = GFX_COLFORMAT_NONE;
  GfxColorFormat gs_eDepthFormat = GFX_DEPFORMAT_NONE;
  INDEX gs_ctBuffers = 0;
  ULONG gs_ulSpare = 0;
};

// The entries of gfxFunctionTable, in their fixed order. Handles of textures, vertex buffers and programs name
// records of the front end's tables with their generation (GfxTables.h), 0 for none.
struct GfxFunctionTable {
  // 0: starts the API for the main window; a width and height above 0 ask for full screen at that size, 0 for
  // a window; writes back the size in use. Throws CSimpleException on failure.
  void (*gfxInitialize)(PIX *ppixWidth, PIX *ppixHeight, INDEX iBitsPerPixel, INDEX iReserved,
                        INDEX iRefreshRate);
  // 1: stops the API and restores the display mode it changed.
  void (*gfxFinalize)();
  // 2-11: switch states on and off.
  void (*gfxEnableDepthWrite)();
  void (*gfxEnableDepthTest)();
  void (*gfxEnableAlphaTest)();
  void (*gfxEnableBlend)();
  void (*gfxEnableClipPlane)();
  void (*gfxDisableDepthWrite)();
  void (*gfxDisableDepthTest)();
  void (*gfxDisableAlphaTest)();
  void (*gfxDisableBlend)();
  void (*gfxDisableClipPlane)();
  // 12-19: render state.
  void (*gfxBlendFunc)(GfxBlend eSource, GfxBlend eDestination);
  void (*gfxAlphaFunc)(GfxComp eFunction, FLOAT fReference);
  void (*gfxDepthFunc)(GfxComp eFunction);
  void (*gfxDepthRange)(FLOAT fNear, FLOAT fFar);
  void (*gfxCullFace)(GfxPolyFace eFace);
  void (*gfxFrontFace)(GfxPolyFace eWinding);
  // The user clip plane (a, b, c, d); no caller in the system.
  void (*gfxClipPlane)(const FLOAT *pfPlane);
  void (*gfxColorMask)(BOOL bRed, BOOL bGreen, BOOL bBlue, BOOL bAlpha);
  // 20-23: fog; on and off return the previous state.
  BOOL (*gfxEnableFog)();
  BOOL (*gfxDisableFog)();
  void (*gfxFogColor)(COLOR colFog);
  void (*gfxFogRange)(FLOAT fStart, FLOAT fEnd);
  // 24: 16 FLOATs, 4 x 4 by rows, for the current draw port.
  void (*gfxSetProjectionMatrix)(const FLOAT *pfMatrix);
  // 25: waits for the device's queued work; callers pass 0.
  void (*gfxFinish)(INDEX iReserved);
  // 26-29.
  void (*gfxPointSize)(FLOAT fSize);
  void (*gfxLineWidth)(FLOAT fWidth);
  void (*gfxPolygonMode)(GfxPolyMode eMode);
  void (*gfxPolygonOffset)(FLOAT fFactor, FLOAT fUnits);
  // 30-32: clearing (GfxTarget bits) and the clip rectangle, in draw-port pixels. A negative clip width or
  // height means the whole draw port; the result tells whether anything is left to draw into.
  void (*gfxClearDrawPort)(ULONG ulTargets, COLOR colColor, FLOAT fDepth, ULONG ulStencil);
  void (*gfxClearRectangle)(ULONG ulTargets, PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight, COLOR colColor,
                            FLOAT fDepth, ULONG ulStencil);
  BOOL (*gfxSetClipRect)(PIX pixX, PIX pixY, PIX pixWidth, PIX pixHeight);
  // 33: 3 x 256 UWORDs (red, green, blue); called only when the API reports gamma support.
  void (*gfxSetGammaTable)(const UWORD *puwRamps);
  // 34-37: occlusion queries of the query pool.
  void (*gfxBeginOcclusionQuery)(INDEX iQuery);
  void (*gfxEndOcclusionQuery)(INDEX iQuery);
  BOOL (*gfxGetOcclusionQueryResult)(INDEX iQuery, ULONG *pulVisiblePixels, BOOL bFlag);
  void (*gfxDeleteOcclusionQuery)(INDEX iQuery);
  // 38-46: textures. A cube map is asked for with height 0.
  ULONG (*gfxCreateTexture)(PIX pixWidth, PIX pixHeight, PIX pixDepth, BOOL bMipMaps, GfxColorFormat eFormat);
  void (*gfxDeleteTexture)(ULONG ulTexture);
  void (*gfxBindTexture)(INDEX iUnit, ULONG ulTexture);
  void (*gfxSetTextureWrapping)(INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW);
  void (*gfxSetTextureFiltering)(INDEX iUnit, GfxTexFilter eFilter, INDEX iAnisotropy, FLOAT fLODBias);
  void (*gfxSetTextureBorderColor)(INDEX iUnit, COLOR colBorder);
  void (*gfxSetTextureBaseMip)(INDEX iUnit, INDEX iLevel);
  void (*gfxUploadTexture)(ULONG ulTexture, const void *pData, GfxColorFormat eSourceFormat,
                           INDEX iFirstLevel, INDEX iLastLevel, GfxCubeFace eFace, INDEX iReserved);
  void (*gfxCompressTexture)(const ULONG *pulPixels, void *pDestination, PIX pixWidth, PIX pixHeight,
                             INDEX iDepth, GfxColorFormat eFormat);
  // 47-52: vertex and pixel programs.
  void (*gfxReleaseProgram)(GfxProgramRecord *pRecord, BOOL bVertex);
  ULONG (*gfxCreateProgram)(const char *strProgram, BOOL bVertex);
  void (*gfxSetVertexProgram)(ULONG ulProgram);
  void (*gfxSetPixelProgram)(ULONG ulProgram);
  void (*gfxSetVertexProgramConstants)(INDEX iFirstRegister, INDEX ctRows, const FLOAT *pfRows);
  void (*gfxSetPixelProgramConstants)(INDEX iFirstRegister, INDEX ctRows, const FLOAT *pfRows);
  // 53.
  void (*gfxSpareEntry1)();
  // 54-58: API objects of GFX_STATIC buffers; index bits 0 for vertex data, 16 or 32 for indices.
  ULONG (*gfxCreateBufferObject)(SLONG slSize, INDEX iIndexBits, const void *pInitialData);
  void (*gfxDeleteBufferObject)(ULONG ulObject, BOOL bIndexBuffer);
  void (*gfxWriteBufferObject)(ULONG ulObject, BOOL bIndexBuffer, const void *pSource, SLONG slSize,
                               SLONG slOffset);
  void *(*gfxLockBufferObject)(ULONG ulObject, BOOL bIndexBuffer, GfxAccessType eAccess, SLONG slSize,
                               SLONG slOffset);
  void (*gfxUnlockBufferObject)(ULONG ulObject, BOOL bIndexBuffer, INDEX ctLocksBefore);
  // 59-64: vertex streams and indices. A stride of 0 means the element type's own size.
  void (*gfxResetStreams)();
  void (*gfxDisableStream)(INDEX iChannel);
  void (*gfxSetStreamBuffer)(INDEX iChannel, ULONG ulVertexBuffer, GfxUsageType eType, SLONG slOffset,
                             SLONG slSize, SLONG slStride);
  void (*gfxSetStream)(INDEX iChannel, const void *pData, GfxUsageType eType, SLONG slSize, SLONG slStride);
  void (*gfxSetIndexBuffer)(ULONG ulVertexBuffer, INDEX iFirstIndex, INDEX ctIndices);
  void (*gfxSetIndices)(const void *pIndices, INDEX ctIndices, GfxUsageType eType);
  // 65-66: the count is of primitives (lines, triangles or quads), not of vertices.
  void (*gfxDrawPrimitives)(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX iFirstVertex);
  void (*gfxDrawIndexedPrimitives)(GfxPrimitive ePrimitive, INDEX ctPrimitives, INDEX ctVertices,
                                   INDEX iFirstVertex);
  // 67: shows a window canvas's back buffer in its window.
  BOOL (*gfxPresent)(CCanvas *pCanvas, BOOL bNotFirst);
  // 68.
  INDEX (*gfxSpareEntry2)();
  // 69-72: surfaces.
  GfxSurface *(*gfxCreateWindowSurface)(CSystemWindow *pswWindow, GfxColorFormat eDepthFormat);
  GfxSurface *(*gfxCreateRenderTargetSurface)(PIX pixWidth, PIX pixHeight, INDEX iReserved,
                                              GfxColorFormat eColorFormat, GfxColorFormat eDepthFormat,
                                              ULONG *pulTexture);
  void (*gfxDestroySurface)(CCanvas *pCanvas);
  BOOL (*gfxResizeWindowSurface)(CCanvas *pCanvas);
  // 73-74: the viewport is the draw port's rectangle in its canvas; callers activate with -1.
  void (*gfxSetViewport)(CDrawPort *pDrawPort);
  void (*gfxActivateSurface)(CCanvas *pCanvas, INDEX iReserved);
  // 75.
  void (*gfxSpareEntry3)();
  // 76: the rectangle (left, top, right, bottom in canvas pixels) of the active canvas as width x height
  // 32-bit pixels in a new engine-heap block (freed with memHeapFree), or null.
  ULONG *(*gfxReadPixels)(const SLONG *pslRect, INDEX iCubeFace);
};

inline constexpr INDEX GFX_FUNCTION_COUNT = 77;
static_assert(sizeof(GfxFunctionTable) == GFX_FUNCTION_COUNT * sizeof(void (*)()),
              "the function table is 77 plain pointers");

extern GfxFunctionTable gfxFunctionTable;

// Fills the table with the dummy API: every entry returns at once (texture, program, buffer-object and pixel
// reads give 0, presenting and resizing 1, a window surface is an empty record with two buffers); records the
// API's name in the information record of eAPI, selects device 0 and clears the capability flags.
void gfxSetDummyAPI(GfxAPI eAPI);

// Display modes, devices and APIs as the report lists them.
struct GfxDisplayMode {
  PIX dm_pixWidth = 640;
  PIX dm_pixHeight = 480;
};

inline constexpr INDEX GFX_MAX_DISPLAY_MODES = 50;
inline constexpr INDEX GFX_MAX_DEVICES = 4;

struct GfxDeviceInfo {
  GfxDisplayMode di_admModes[GFX_MAX_DISPLAY_MODES];
  INDEX di_ctModes = 0;
  CString di_strVendor;
  CString di_strRenderer;
  CString di_strVersion;
};

struct GfxAPIInfo {
  GfxDeviceInfo ai_adiDevices[GFX_MAX_DEVICES];
  ULONG ai_ulReserved1 = 0;
  ULONG ai_ulReserved2 = 0;
};

// Capability flag bits (gfx_ulAPIFlags).
enum : ULONG {
  GFX_FULLSCREEN = 1UL << 0,
  GFX_GAMMA_RAMP = 1UL << 1,
  GFX_TEXTURE_ANYSIZE = 1UL << 3,
  GFX_TEXTURE_COMPRESSION = 1UL << 4,
  GFX_OCCLUSION_QUERIES = 1UL << 11,
  GFX_EVENT_QUERIES = 1UL << 12,
  GFX_HW_VERTEX_PROCESSING = 1UL << 16,
  GFX_D3D_GEOMETRY_IN_VRAM = 1UL << 17,
  GFX_OGL_GEOMETRY_IN_VRAM = 1UL << 19,
  GFX_PARTIAL_PRECISION = 1UL << 20,
};

// Filled by an API's start, read by the report and the front end.
extern GfxAPIInfo gfx_aaiAPIs[GFX_API_RECORDS];
extern GfxAPI gfx_iCurrentAPI;   // the running API; GFX_API_NULL (0) while none runs
extern INDEX gfx_iCurrentDevice; // -1 while no API runs
extern ULONG gfx_ulAPIFlags;
extern FLOAT gfx_fLODBiasRange;   // in mip levels; 0 = no LOD bias
extern INDEX gfx_iMaxTextureSize; // 2D and cube-map textures
extern INDEX gfx_iMaxVolumeTextureSize;
extern INDEX gfx_ctTextureUnits;
extern INDEX gfx_iMaxAnisotropy;
extern FLOAT gfx_fMaxPointSize;
extern FLOAT gfx_fMaxLineWidth;
extern INDEX gfx_ctAntiAliasingSamples; // 1 = none
extern INDEX gfx_ctVertexProgramConstants;
extern INDEX gfx_ctPixelProgramConstants;
// Program versions as major x 10 + minor (11 = 1.1).
extern INDEX gfx_iVertexProgramVersion;
extern INDEX gfx_iPixelProgramVersion;
extern INDEX gfx_iPixelProgramVersionInUse;
// The main window's surface made by gfxInitialize, for the main canvas.
extern GfxSurface *gfx_pgsMainSurface;

// Console variables that the state entries honour: while set, the alpha test or blending stays off.
extern BOOL gfx_bNoAlphaTesting;
extern BOOL gfx_bNoAlphaBlending;

// The entry names: each refers to its slot, so gfxEnableBlend() calls whatever the running API stored.
#define GFX_ENTRY_NAME(name) inline auto &name = gfxFunctionTable.name;
GFX_ENTRY_NAME(gfxInitialize)
GFX_ENTRY_NAME(gfxFinalize)
GFX_ENTRY_NAME(gfxEnableDepthWrite)
GFX_ENTRY_NAME(gfxEnableDepthTest)
GFX_ENTRY_NAME(gfxEnableAlphaTest)
GFX_ENTRY_NAME(gfxEnableBlend)
GFX_ENTRY_NAME(gfxEnableClipPlane)
GFX_ENTRY_NAME(gfxDisableDepthWrite)
GFX_ENTRY_NAME(gfxDisableDepthTest)
GFX_ENTRY_NAME(gfxDisableAlphaTest)
GFX_ENTRY_NAME(gfxDisableBlend)
GFX_ENTRY_NAME(gfxDisableClipPlane)
GFX_ENTRY_NAME(gfxBlendFunc)
GFX_ENTRY_NAME(gfxAlphaFunc)
GFX_ENTRY_NAME(gfxDepthFunc)
GFX_ENTRY_NAME(gfxDepthRange)
GFX_ENTRY_NAME(gfxCullFace)
GFX_ENTRY_NAME(gfxFrontFace)
GFX_ENTRY_NAME(gfxClipPlane)
GFX_ENTRY_NAME(gfxColorMask)
GFX_ENTRY_NAME(gfxEnableFog)
GFX_ENTRY_NAME(gfxDisableFog)
GFX_ENTRY_NAME(gfxFogColor)
GFX_ENTRY_NAME(gfxFogRange)
GFX_ENTRY_NAME(gfxSetProjectionMatrix)
GFX_ENTRY_NAME(gfxFinish)
GFX_ENTRY_NAME(gfxPointSize)
GFX_ENTRY_NAME(gfxLineWidth)
GFX_ENTRY_NAME(gfxPolygonMode)
GFX_ENTRY_NAME(gfxPolygonOffset)
GFX_ENTRY_NAME(gfxClearDrawPort)
GFX_ENTRY_NAME(gfxClearRectangle)
GFX_ENTRY_NAME(gfxSetClipRect)
GFX_ENTRY_NAME(gfxSetGammaTable)
GFX_ENTRY_NAME(gfxBeginOcclusionQuery)
GFX_ENTRY_NAME(gfxEndOcclusionQuery)
GFX_ENTRY_NAME(gfxGetOcclusionQueryResult)
GFX_ENTRY_NAME(gfxDeleteOcclusionQuery)
GFX_ENTRY_NAME(gfxCreateTexture)
GFX_ENTRY_NAME(gfxDeleteTexture)
GFX_ENTRY_NAME(gfxBindTexture)
GFX_ENTRY_NAME(gfxSetTextureWrapping)
GFX_ENTRY_NAME(gfxSetTextureFiltering)
GFX_ENTRY_NAME(gfxSetTextureBorderColor)
GFX_ENTRY_NAME(gfxSetTextureBaseMip)
GFX_ENTRY_NAME(gfxUploadTexture)
GFX_ENTRY_NAME(gfxCompressTexture)
GFX_ENTRY_NAME(gfxReleaseProgram)
GFX_ENTRY_NAME(gfxCreateProgram)
GFX_ENTRY_NAME(gfxSetVertexProgram)
GFX_ENTRY_NAME(gfxSetPixelProgram)
GFX_ENTRY_NAME(gfxSetVertexProgramConstants)
GFX_ENTRY_NAME(gfxSetPixelProgramConstants)
GFX_ENTRY_NAME(gfxSpareEntry1)
GFX_ENTRY_NAME(gfxCreateBufferObject)
GFX_ENTRY_NAME(gfxDeleteBufferObject)
GFX_ENTRY_NAME(gfxWriteBufferObject)
GFX_ENTRY_NAME(gfxLockBufferObject)
GFX_ENTRY_NAME(gfxUnlockBufferObject)
GFX_ENTRY_NAME(gfxResetStreams)
GFX_ENTRY_NAME(gfxDisableStream)
GFX_ENTRY_NAME(gfxSetStreamBuffer)
GFX_ENTRY_NAME(gfxSetStream)
GFX_ENTRY_NAME(gfxSetIndexBuffer)
GFX_ENTRY_NAME(gfxSetIndices)
GFX_ENTRY_NAME(gfxDrawPrimitives)
GFX_ENTRY_NAME(gfxDrawIndexedPrimitives)
GFX_ENTRY_NAME(gfxPresent)
GFX_ENTRY_NAME(gfxSpareEntry2)
GFX_ENTRY_NAME(gfxCreateWindowSurface)
GFX_ENTRY_NAME(gfxCreateRenderTargetSurface)
GFX_ENTRY_NAME(gfxDestroySurface)
GFX_ENTRY_NAME(gfxResizeWindowSurface)
GFX_ENTRY_NAME(gfxSetViewport)
GFX_ENTRY_NAME(gfxActivateSurface)
GFX_ENTRY_NAME(gfxSpareEntry3)
GFX_ENTRY_NAME(gfxReadPixels)
#undef GFX_ENTRY_NAME
