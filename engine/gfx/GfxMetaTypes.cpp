#include "engine/gfx/GfxMetaTypes.h"

#include "core/meta/Registration.h"

MD_MODULE("Engine");

MD_BEGIN_ENUM(GfxTexWrap)
  MD_VALUE(GFX_REPEAT)
  MD_VALUE(GFX_CLAMP)
  MD_VALUE(GFX_BORDER)
MD_END_ENUM();

MD_BEGIN_ENUM(GfxBufferType)
  MD_VALUE(GFX_SYSTEM)
  MD_VALUE(GFX_STATIC)
  MD_VALUE(GFX_NOREAD)
  MD_VALUE(GFX_INDEX16)
  MD_VALUE(GFX_INDEX32)
MD_END_ENUM();

// The handle of an API object (texture, vertex buffer, program) as stored by the graphics resources.
MD_TYPEDEF(ULONG, "GFXHANDLE", "ULONG");
