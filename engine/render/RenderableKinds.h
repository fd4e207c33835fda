#pragma once
// The plain kinds of renderables: a coloured primitive shape, its editor-only variant, the editor's pie
// slice, and haze. Each changes only the operations it declares; the rest are CRenderable's.

#include "core/base/PrimitiveDesc.h"
#include "core/meta/Object.h"
#include "engine/render/Renderable.h"

// A primitive shape in one colour, drawn with the opaque commands when its colour is opaque and sorted far
// to near with the translucent ones otherwise.
class CPrimitiveRenderable : public CRenderable {
  MD_DECLARE_CLASS(CPrimitiveRenderable)
public:
  CPrimitiveRenderable() = default;

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  // A fully transparent primitive is never hit.
  BOOL TestRay() override;

  CPrimitiveDesc re_pdPrimitive;  // "1"
  COLOR re_colColor = 0xFFC87878; // "2"
  BOOL re_bDoubleSided = FALSE;   // "3"
};

// A primitive seen only while the editor's models are shown (RSF_EDITORMODELS): otherwise it queues
// nothing and rays pass through it.
class CEditorPrimitiveRenderable : public CPrimitiveRenderable {
  MD_DECLARE_CLASS(CEditorPrimitiveRenderable)
public:
  void Prepare() override;
  BOOL TestRay() override;
};

// A ring sector between two radii and two angles around the Y axis, extruded upwards, drawn in world
// coordinates for the editor. The inherited primitive and colour are not drawn; rays still test against
// them, as for any editor primitive.
class CPieSliceRenderable : public CEditorPrimitiveRenderable {
  MD_DECLARE_CLASS(CPieSliceRenderable)
public:
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;

  FLOAT re_fRMin = 0.0f;          // "1"
  FLOAT re_fRMax = 1.0f;          // "2"
  FLOAT re_fStartAngle = 0.0f;    // "3", degrees
  FLOAT re_fEndAngle = 360.0f;    // "4", degrees
  FLOAT re_fHeight = 1.0f;        // "5"
  COLOR re_colColor = 0x190000FF; // "6"; hides the primitive's colour of the same name
};

// Haze over a box: while the viewer is inside, the view gets a haze layer whose strength falls from 1 to 0
// over the last fade distance towards the box's faces. Prepared in every view, never in a grid or group.
class CHazeEffectRenderable : public CRenderable {
  MD_DECLARE_CLASS(CHazeEffectRenderable)
public:
  CHazeEffectRenderable() { as_ulFlags |= ASF_HIGHPRIORITY; }

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  BOOL TestRay() override { return FALSE; }

  Box3f re_boxInfluence = {3e38f, 3e38f, 3e38f, -3e38f, -3e38f, -3e38f}; // "1"
  FLOAT re_fFadeDistance = 0.1f;  // "2"
  COLOR re_colHaze = 0x00FFFFFF;  // "3"
  FLOAT re_fNear = 0.0f;          // "4"
  FLOAT re_fFar = 100.0f;         // "5"
  FLOAT re_fFarClip = 0.0f;       // "7"
};

// The effect aspect of haze.
class CHazeEffect : public CRenderingEffect {
  MD_DECLARE_CLASS(CHazeEffect)
public:
};

// The strength of a haze layer for a viewer at a point in the haze's own space: 1 inside the box shrunk
// by the fade distance, falling linearly to 0 at that distance from the shrunken box (0 beyond, and 0
// when the box or point is not a number).
FLOAT renHazeStrength(const Box3f &boxInfluence, FLOAT fFadeDistance, const Vector3f &vViewer);

// Renders a second, distant part of the world behind everything the view draws: from the viewer's own
// direction, standing where this renderable stands, out to twice bv_fDistance. Its view draws in the depth
// range 0.9 to 1 and the enclosing view's in 0 to 0.9.
class CSimpleBackgroundViewerRenderable : public CRenderable {
  MD_DECLARE_CLASS(CSimpleBackgroundViewerRenderable)
public:
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  BOOL TestRay() override { return FALSE; }

  FLOAT bv_fDistance = 0.0f; // "1"
  // Set while its own view collects, so that the background does not collect itself again inside it.
  BOOL bv_bBusy = FALSE;
};

// A type of its own that nothing uses; files may name it.
class CSimpleBackgroundViewer : public CObject {
  MD_DECLARE_CLASS(CSimpleBackgroundViewer)
public:
};

// The joint class lives with physics; files name it, and physics registers it.
class CJointTemplate;
MD_DECLARE_TYPE_NAME(CJointTemplate, "CJointTemplate");

// Shows a physics joint for the editor (only with RSF_EDITORMODELS): its template draws itself, and a
// renderable without one draws a small green sphere.
class CJointRenderable : public CRenderable {
  MD_DECLARE_CLASS(CJointRenderable)
public:
  // Deletes the template.
  ~CJointRenderable() override;

  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  BOOL TestRay() override;

  CJointTemplate *jr_pjtJointToRender = nullptr; // "2", owned
};
