/*
 * Gives the graphics console variables their start values and registers them by name with the
 * metadata, along with the two report functions. Some of the registered variables are defined
 * beside the code that uses them, and only their registration is here. The values are not fixed
 * after loading: gfxStartup and gfxGetPixelProgramVersion write corrected values back into some of
 * them.
 */
#include "engine/gfx/GfxSettings.h"

#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/GfxReport.h"
#include "engine/gfx/OcclusionQueries.h"

// gfxStartup does not read this; its caller passes the API as an argument.
INDEX gfx_iAPI = GFX_API_D3D;
BOOL gfx_bFullScreen = TRUE;
PIX gfx_pixResWidth = 1024;
PIX gfx_pixResHeight = 768;
INDEX gfx_iRefreshRate = 0;
BOOL gfx_bMaximized = FALSE;
PIX gfx_pixWinWidth = 640;
PIX gfx_pixWinHeight = 480;
PIX gfx_pixWinPosX = 0;
PIX gfx_pixWinPosY = 0;

UBYTE gfx_ubAllowTextureUnits = 255;
BOOL gfx_bOutputGPUPrograms = FALSE;
BOOL gfx_bNoStaticGeometry = FALSE;
// gfxStartup clamps this to 0..4 and, once the API runs, replaces it with the logarithm of the
// sample count obtained: 4 samples leave 2, and 1 sample leaves 0.
INDEX gfx_iAntiAliasing = 0;
BOOL gfx_bHDRRendering = FALSE;
FLOAT gfx_fSubPixelPrecision = 1.0f;
INDEX gfx_iWaitVSyncs = 0;
INDEX gfx_iMaxFPSActive = 10000;
INDEX gfx_iMaxFPSInactive = 20;

BOOL ogl_bForcePixelProgramPartialPrecision = FALSE;
BOOL d3d_bReferenceRasterizer = FALSE;
INDEX d3d_iRenderingDevice = 0;
BOOL d3d_bNoHardwareVertexProcessing = FALSE;
BOOL d3d_bForcePixelProgramPartialPrecision = FALSE;
// Stands for version 3.0. gfxGetPixelProgramVersion writes back 11..14, 20, 30 or 40: 15 becomes
// 14, 25 becomes 20 and 50 becomes 40.
INDEX d3d_iMaxAllowedPixelProgramVersion = 30;
// When set, it raises the maximum above to at least 20; it does not lower a higher one.
BOOL d3d_bForcePixelProgramVersion2 = FALSE;
INDEX d3d_ctCommonVertexBuffers = 4;
INDEX d3d_iCommonVertexBuffersSize = 1024;

BOOL efx_bFog = TRUE;
INDEX efx_iLensFlareQuality = 3;
BOOL gfx_bRenderParticles = TRUE;

// The user's settings are declared with flags 6, the diagnostic ones with 2. A label is the setting's short
// name (or its caption).
MD_MODULE("Engine");

MD_VARIABLE(gfx_iAPI, 6, "gfxapi");
// The _AS form names the type as text, so a change to the variable's type must be repeated here by
// hand.
MD_VARIABLE_AS(gfx_bFullScreen, "BOOL", 6, "fullscreen");
MD_VARIABLE_AS(gfx_pixResWidth, "PIX", 6, "width");
MD_VARIABLE_AS(gfx_pixResHeight, "PIX", 6, "height");
MD_VARIABLE(gfx_iRefreshRate, 6);
MD_VARIABLE_AS(gfx_bMaximized, "BOOL", 6, "maximized");
MD_VARIABLE_AS(gfx_pixWinWidth, "PIX", 6, "winwidth");
MD_VARIABLE_AS(gfx_pixWinHeight, "PIX", 6, "winheight");
MD_VARIABLE_AS(gfx_pixWinPosX, "PIX", 6);
MD_VARIABLE_AS(gfx_pixWinPosY, "PIX", 6);
MD_VARIABLE(gfx_ubAllowTextureUnits, 2);
// Defined outside this group of settings, as are the finish mode, the occlusion-query variables
// and the colour adjustments below.
MD_VARIABLE_AS(gfx_bNoAlphaTesting, "BOOL", 2);
MD_VARIABLE_AS(gfx_bNoAlphaBlending, "BOOL", 2);
MD_VARIABLE_AS(gfx_bOutputGPUPrograms, "BOOL", 2);
MD_VARIABLE_AS(gfx_bNoStaticGeometry, "BOOL", 2);
MD_VARIABLE(gfx_iAntiAliasing, 6);
MD_VARIABLE_AS(gfx_bHDRRendering, "BOOL", 6);
MD_VARIABLE(gfx_fSubPixelPrecision, 6);
MD_VARIABLE(gfx_iFinish, 6);
MD_VARIABLE(gfx_iWaitVSyncs, 6);
MD_VARIABLE(gfx_iMaxFPSActive, 6, "maxfps");
MD_VARIABLE(gfx_iMaxFPSInactive, 6, "maxfpsinactive");
MD_VARIABLE(gfx_ctMaxOcclusionQueries, 6);
MD_VARIABLE_AS(gfx_bRelaxedOcclusionTest, "BOOL", 6);
MD_VARIABLE_AS(ogl_bForcePixelProgramPartialPrecision, "BOOL", 6);
MD_VARIABLE_AS(d3d_bReferenceRasterizer, "BOOL", 2);
MD_VARIABLE(d3d_iRenderingDevice, 6);
MD_VARIABLE_AS(d3d_bNoHardwareVertexProcessing, "BOOL", 2);
MD_VARIABLE_AS(d3d_bForcePixelProgramPartialPrecision, "BOOL", 6);
MD_VARIABLE(d3d_iMaxAllowedPixelProgramVersion, 6);
MD_VARIABLE_AS(d3d_bForcePixelProgramVersion2, "BOOL", 6);
MD_VARIABLE(d3d_ctCommonVertexBuffers, 6);
MD_VARIABLE(d3d_iCommonVertexBuffersSize, 6);
MD_VARIABLE_AS(efx_bFog, "BOOL", 2);
// Declared as a BOOL although it holds a quality level.
MD_VARIABLE_AS(efx_iLensFlareQuality, "BOOL", 6);
MD_VARIABLE_AS(gfx_bRenderParticles, "BOOL", 2, "Render particles");
MD_VARIABLE(gfx_fBrightness, 6);
MD_VARIABLE(gfx_fContrast, 6);
MD_VARIABLE(gfx_fGamma, 6);
MD_VARIABLE(gfx_fRedBias, 6);
MD_VARIABLE(gfx_fGreenBias, 6);
MD_VARIABLE(gfx_fBlueBias, 6);
MD_VARIABLE(gfx_iLevels, 6);

MD_FUNCTION(gfxInfo, 2);
MD_FUNCTION(texInfo, 2);
