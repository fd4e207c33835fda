#pragma once
// The lint reports of texture loading: warnings about textures that are probably not what their author
// wanted (too small, banding, constant, unused channels...). The console variable tex_iReportAnomalies picks
// the one report level in use (0 none, 1 to 7).

#include "core/base/String.h"
#include "core/base/Types.h"
#include "engine/gfx/TextureContent.h"

// Console variables; each is clamped, and written back, whenever a texture is loaded.
extern INDEX tex_iReportAnomalies;      // 0..7
extern FLOAT tex_fLowCoverageThreshold; // 0.01..0.99, the unused-space report's threshold

// Prints the warnings of the current level for a texture just read; strName is the stream's name.
void texReportAnomalies(const TexContentView &tcv, const CString &strName);
