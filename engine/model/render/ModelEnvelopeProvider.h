#pragma once
// The envelope provider of a model instance: it shows the skeleton's bones to the animation system and to
// editors as envelopes. Targets and rest values come from the skeleton, current placements from the model
// renderer's bone placement query, and a bone is drawn as a glyph (mdlDrawBoneGlyph).
//
// Made by CModelInstance::GetEnvelopeProvider on the first request and deleted with the instance.

#include "engine/model/EnvelopeProvider.h"
#include "engine/model/render/ModelInstance.h"

class CModelEnvelopeProvider : public CEnvelopeProvider {
  MD_DECLARE_CLASS(CModelEnvelopeProvider)
public:
  CAnimHost *GetAnimHost() override;
  CAnimQueue *GetAnimQueue() override;
  // Every bone of the finest skeleton LOD with its parent, in bone order.
  void GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aetTargets) override;
  // "Pos.X" ... "Rot.B" from the last LOD that has the bone; zeros for a bone no LOD has.
  void GetChannelDefaults(IDENT idTarget, CStaticStackArray<CChannelDefault> &acdDefaults) override;
  // The bone's posed placement in the instance's space; all zeros when it cannot be placed.
  Matrix34f GetEnvelopeMatrix(IDENT idTarget) override;
  // Relative to the parent's posed placement when the parent can be placed, else unchanged.
  Matrix34f ConvertEnvelopeMatrix(IDENT idTarget, const Matrix34f &m) override;
  // A bone of length L: (-L/18, -L/18, -L) to (L/18, L/18, 0); the empty box for an unknown bone.
  Box3f GetEnvelopeBox(IDENT idTarget) override;
  // The bone glyph in a colour chosen by the two flags; nothing for an unknown bone.
  void RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender, BOOL bSelected) override;

  CModelInstance *maq_pmiModel = nullptr; // the instance served; not saved
};

// The posed placement of a bone in the instance's space, as the model renderer poses it; FALSE (and the
// identity) when the bone cannot be placed.
BOOL mdlGetBonePlacement(CModelInstance *pmi, IDENT idBone, Matrix34f &mPlacement);
