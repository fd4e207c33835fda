#pragma once
// The console variables of the graphics library that configure the API choice, the display and the API
// modules. The front end reads only a few of them (the start-up, the graphics report); the others are kept
// for the API modules and the rendering code. The state entries, the swap, the gamma ramp and the
// occlusion-query pool keep their own variables beside their code; the metadata declares them all together.

#include "core/base/Types.h"
#include "engine/gfx/GfxFunctionTable.h"

// The API choice (a GfxAPI number) and the display.
extern INDEX gfx_iAPI;
extern BOOL gfx_bFullScreen;
extern PIX gfx_pixResWidth;
extern PIX gfx_pixResHeight;
extern INDEX gfx_iRefreshRate;
extern BOOL gfx_bMaximized;
extern PIX gfx_pixWinWidth;
extern PIX gfx_pixWinHeight;
extern PIX gfx_pixWinPosX;
extern PIX gfx_pixWinPosY;

// Declared for the console; nothing reads it.
extern UBYTE gfx_ubAllowTextureUnits;
extern BOOL gfx_bOutputGPUPrograms;
// Keeps static geometry out of the GPU's memory.
extern BOOL gfx_bNoStaticGeometry;
// 0..4 before an API starts; afterwards the base-2 logarithm of the sample count in force.
extern INDEX gfx_iAntiAliasing;
extern BOOL gfx_bHDRRendering;
extern FLOAT gfx_fSubPixelPrecision;
extern INDEX gfx_iWaitVSyncs;
extern INDEX gfx_iMaxFPSActive;
extern INDEX gfx_iMaxFPSInactive;

// Settings of the OpenGL and Direct3D modules.
extern BOOL ogl_bForcePixelProgramPartialPrecision;
extern BOOL d3d_bReferenceRasterizer;
extern INDEX d3d_iRenderingDevice;
extern BOOL d3d_bNoHardwareVertexProcessing;
extern BOOL d3d_bForcePixelProgramPartialPrecision;
// The highest pixel program version (major x 10 + minor) that may be used; gfxGetPixelProgramVersion holds it
// to its range.
extern INDEX d3d_iMaxAllowedPixelProgramVersion;
extern BOOL d3d_bForcePixelProgramVersion2;
extern INDEX d3d_ctCommonVertexBuffers;
extern INDEX d3d_iCommonVertexBuffersSize;

// Settings of the rendering code.
extern BOOL efx_bFog;
extern INDEX efx_iLensFlareQuality;
extern BOOL gfx_bRenderParticles;
