#pragma once
// Culling: whether a renderable's command survives its view, and how it is drawn.
//
// - ObjectCulling runs when a renderable creates its command: distance and frustum tests against the
//   current view, and the command's placement, boxes, level-of-detail distance and sort depth.
// - TestOcclusionCulling runs when the command executes: an occlusion query is wrapped around the object's
//   drawing, or around an invisible drawing of its bounding box when it was found hidden, and its result is
//   read one frame later under a key that identifies the renderable in its view.
// - A visibility group's command hands the group's own occlusion test to the group renderable.
//
// Two debugging aids: freezing the visible set (ren_bFreezeVisibility) and showing what the occlusion test
// decided (ren_bShowOccludees). Main thread only.

#include "core/base/Box.h"
#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "engine/render/RenderCommands.h"
#include "engine/render/ViewFrustum.h"

class CRenderable;
class CVisGroupRenCmd;

// The command a renderable creates for itself; its execution is TestOcclusionCulling.
class CRenderableRenCmd : public CRenCmd {
public:
  void Execute() override { TestOcclusionCulling(); }
  void TestOcclusionCulling();
  // The identity under which its occlusion results are found (renGetOcclusionKey).
  ULONG GetQueryID() const;

  CRenderable *rrc_preRenderable = nullptr;
  QuatVect rrc_qvPlacement = QuatVect::Identity(); // the renderable's absolute placement at culling time
  FLOAT rrc_fLODDistance = 0.0f;
  FLOAT rrc_fLODBias = 1.0f;
  FLOAT rrc_fLODFactor = 1.0f;
  Box3f rrc_boxLocal;     // the bounding box in the renderable's own space
  COrientedBox rrc_obView; // the same box in view space
  BOOL rrc_bClipped = FALSE; // the view box crosses a frustum plane
  CVisGroupRenCmd *rrc_pvgcParentGroup = nullptr; // the group being prepared when this was culled
};

// The command of a visibility group renderable; its execution lets the group test its visibility.
class CVisGroupRenCmd : public CRenderableRenCmd {
public:
  void Execute() override;

  BOOL vgc_bVisible = FALSE; // what the group's own occlusion result said when it prepared its members
};

// Fills the command and decides whether it survives. Renderables pass 3e38 as the maximum distance unless
// they have a visibility distance of their own. On FALSE the caller discards the command.
BOOL ObjectCulling(CRenderableRenCmd *pcmd, CRenderable *pre, FLOAT fMaxDistance, BOOL bBoxDistance);
// The identity of the command's renderable in the command's view, stable from frame to frame.
ULONG renGetOcclusionKey(const CRenderableRenCmd *pcmd);

// The group command whose members are being prepared; the visibility group sets and restores it.
extern CVisGroupRenCmd *renCurrentVisGroupCmd;
// The renderable whose Render call runs now (null between them).
CRenderable *renGetCurrentRenderable();
void renSetCurrentRenderable(CRenderable *pre);

// Console settings of culling.
extern BOOL ren_bFrustumCulling;
extern BOOL ren_bOcclusionCulling;
extern BOOL ren_bVisibilityGroups;
extern BOOL ren_bShowOccludees;
extern BOOL ren_bFreezeVisibility;  // 0 off, 1 record the visible set, 2 draw only the recorded set
extern BOOL ren_bOpaqueOnly;
extern INDEX ren_ctOcclusionPassThreshold; // raised to 1 when read below it
extern FLOAT ren_fOcclusionSizeTreshold;
extern FLOAT ren_fLODBias;

// Colours in which ren_bShowOccludees draws a tested command's box.
inline constexpr COLOR REN_OCCLUDEE_UNTESTED = 0x3F3FFF;
inline constexpr COLOR REN_OCCLUDEE_DRAWN = 0xBF00;
inline constexpr COLOR REN_OCCLUDEE_HIDDEN = 0xFF0000;
