#pragma once
// Metadata names of the graphics enumerations that resources store (texture wrapping, buffer types) and of
// the API object handle. Their values are registered with the "Engine" module.

#include "core/meta/ClassDeclaration.h"
#include "engine/gfx/GfxFunctionTable.h"

MD_DECLARE_ENUM(GfxTexWrap);
MD_DECLARE_ENUM(GfxBufferType);
