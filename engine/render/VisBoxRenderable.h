#pragma once
// A box-shaped visibility group: its members are drawn only while the box itself could be seen. The box
// asks an occlusion query about its own faces while it is judged hidden and reads the answer in the next
// frame; while it is judged visible, a frame in which none of its collected members was drawn makes it
// hidden for the next one. With RSF_VISIBILITY the box is also drawn as a translucent green box and can be
// picked by rays. Main thread only.

#include "core/base/Vector.h"
#include "engine/render/Renderable.h"

class CVisBoxRenderable : public CVisGroupRenderable {
  MD_DECLARE_CLASS(CVisBoxRenderable)
public:
  // From -re_vSize/2 to +re_vSize/2.
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override { GetVisibility(); }
  void Render(CRenderableRenCmd *pcmd) override;
  // Only while RSF_VISIBILITY is set.
  BOOL TestRay() override;
  void TestVisibility(CVisGroupRenCmd *pcmd) override;

  // Queues the box's own commands and, when the box is judged visible, prepares its members.
  void GetVisibility();

  Vector3f re_vSize = {1.0f, 1.0f, 1.0f}; // "1"; the full size, centred on the origin
  FLOAT re_fCullDistance = 3e38f;         // "2"; beyond it the box and all its members are culled
  BOOL re_bOcclusionTest = TRUE;          // "3"; whether occlusion queries decide its visibility
};

// The colours of the box's debug drawing.
inline constexpr COLOR REN_VISBOX_COLOR = 0x5500FF00;
inline constexpr COLOR REN_VISBOX_HIDDEN = 0x00FF00FF;
inline constexpr COLOR REN_VISBOX_TESTED = 0x003FFF3F;
inline constexpr COLOR REN_VISBOX_UNTESTED = 0x0000FFFF;
