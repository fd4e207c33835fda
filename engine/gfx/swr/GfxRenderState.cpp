/*
 * Defines the single render state shared by line and triangle drawing.
 */
#include "engine/gfx/swr/GfxRenderState.h"

CGfxRenderState gfx_grsRenderState;
