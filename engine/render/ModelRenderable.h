#pragma once
// The model renderable: draws one model instance where its aspect stands, with its own limits on the
// drawing distance and the fade. Its editor variant is seen only while the editor's models are shown; the
// envelope provider kind exposes the instance's bones in world space.
//
// Models are built on rendering, so everything the renderable asks of its instance (the configuration's
// distances and box, the renderer, the ray test, the modifiers, the animation queue) goes through the
// call-outs of RenderCallOuts.h; with an entry empty the renderable behaves as if its model had nothing to
// give: no instance is made, nothing is drawn, no ray hits.

#include "engine/model/EnvelopeProvider.h"
#include "engine/render/RenderCallOuts.h"
#include "engine/render/Renderable.h"

// The instance lives with the models; files name its class, which the models register.
MD_DECLARE_TYPE_NAME(CModelInstance, "CModelInstance");

class CModelRenderable : public CRenderable {
  MD_DECLARE_CLASS(CModelRenderable)
public:
  // Starts with a new, empty instance (none while the models are not linked).
  CModelRenderable();
  // Deletes the instance, then the envelope provider attached to it.
  ~CModelRenderable() override;

  // The instance's box; ±0.55 on every axis while the instance has no configuration.
  Box3f &GetBoundingBox(Box3f &boxOut) override;
  void Prepare() override;
  void Render(CRenderableRenCmd *pcmd) override;
  BOOL TestRay() override;
  // Only for a model in the static depth pass (static shadow, no dynamic one).
  void RenderShadowCaster() override;
  void Bake() override;
  // The configuration's file name, or "None".
  CString &GetDescription(CString &strOut) override;

  // The configuration's farthest drawing distance scaled by the largest absolute stretch, shortened by the
  // renderable's own cull distance when that is not negative. Only the renderable's own without a
  // configuration.
  FLOAT GetCullDistance();
  // Takes the handler out of the instance's animation queue; mechanisms call it before they delete one.
  void RemoveMotionHandler(CMotionHandler *pmh);

  CModelInstance *mr_pmiModelInstance = nullptr; // "1", owned
  FLOAT mr_fCullDistance = -1.0f;                // "2"; negative: no limit of its own
  FLOAT mr_fFadeLength = -1.0f;                  // "3"; negative: no fade length of its own
  BOOL mr_bBoxDistance = TRUE;                   // "4"; cull by the distance to the box, else to the origin

  // Attached by an owner, which hands over its ownership; not saved.
  CEnvelopeProvider *mr_pepEnvelopeProvider = nullptr;
};

// Seen, and hit by rays, only while the editor's models are shown (RSF_EDITORMODELS).
class CEditorModelRenderable : public CModelRenderable {
  MD_DECLARE_CLASS(CEditorModelRenderable)
public:
  void Prepare() override;
  BOOL TestRay() override;
};

// Answers for the instance of a model renderable, through the instance's own provider, with the matrices
// taken between the instance's space and world space by the renderable's absolute placement. Without an
// owner, an instance or its provider, every answer is the base's.
class CModelRenderableEnvelopeProvider : public CEnvelopeProvider {
  MD_DECLARE_CLASS(CModelRenderableEnvelopeProvider)
public:
  // Puts the owner into edit mode, or out of it.
  void SetEnvelopesActive(BOOL bActive) override;
  CAnimHost *GetAnimHost() override;
  CAnimQueue *GetAnimQueue() override;
  void GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aetTargets) override;
  void GetChannelDefaults(IDENT idTarget, CStaticStackArray<CChannelDefault> &acdDefaults) override;
  void OnEnvelopesChanged() override {}
  // In world space.
  Matrix34f GetEnvelopeMatrix(IDENT idTarget) override;
  // Takes a world-space matrix.
  Matrix34f ConvertEnvelopeMatrix(IDENT idTarget, const Matrix34f &m) override;
  // The owner's absolute placement.
  Matrix34f GetPlacementMatrix() override;
  Box3f GetEnvelopeBox(IDENT idTarget) override;
  void RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender, BOOL bSelected) override;

  CModelRenderable *mrep_pmrOwner = nullptr; // "1"

private:
  CEnvelopeProvider *InstanceProvider();
};

// The scale of a stretch: its largest absolute component (a mirrored axis counts by its size).
FLOAT renLargestStretch(const Vector3f &vStretch);
