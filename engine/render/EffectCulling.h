#pragma once
// Rendering-effect culling: a rendering effect (haze and other volume effects) is drawn only while the
// viewer is inside the effect's bounding box. The effect allocates its command during collection, asks
// EffectCulling, and takes the command back when the answer is FALSE. Main thread only.

#include "core/base/Box.h"
#include "core/base/Quaternion.h"
#include "engine/render/RenderCommands.h"

class CRenderable;

class CEffectRenCmd : public CRenCmd {
public:
  // Draws the effect through its renderable, unless ren_bOpaqueOnly is set and the depth is negative.
  void Execute() override;

  CRenderable *erc_preRenderable = nullptr;
  QuatVect erc_qvPlacement = QuatVect::Identity(); // the renderable's absolute placement when it was made
  Box3f erc_boxLocal;                              // its bounding box in its own space
};

// Fills the command from the renderable; TRUE when the viewer is inside the box (faces count as inside),
// and the command's depth is then 0.
BOOL EffectCulling(CEffectRenCmd *pcmd, CRenderable *pre);
