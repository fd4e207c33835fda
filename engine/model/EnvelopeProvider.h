#pragma once
// Envelope providers: the objects through which other code reaches the targets that envelopes drive (bones
// and channels of a model instance, or of a renderable that wraps one): their names and parents, rest
// values, matrices and boxes. The base answers with nothing: no targets, the zero matrix, the empty box,
// so a provider that keeps it never draws a box and never reports a hit.
//
// A matrix is three rows of rotation and translation; a box is its minimum and maximum corner.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Ray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"

class CAnimHost;
class CAnimQueue;

struct CEnvelopeTarget {
  MD_DECLARE_STRUCT(CEnvelopeTarget)
public:
  IDENT et_idTargetName;
  IDENT et_idParentTargetName; // empty for a root
};

// The rest value of one scalar channel of a target (a bone's "Pos.X" ... "Rot.B").
struct CChannelDefault {
  MD_DECLARE_STRUCT(CChannelDefault)
public:
  IDENT cd_idName;
  FLOAT cd_fValue = 0.0f;
};

// The colour of the edges RenderEnvelopeBox draws.
inline constexpr COLOR ANI_ENVELOPE_BOX_COLOR = 0x50FFFFC0;

class CEnvelopeProvider : public CObject {
  MD_DECLARE_CLASS(CEnvelopeProvider)
public:
  // Whether envelopes are being applied to the owner; nothing here.
  virtual void SetEnvelopesActive(BOOL bActive);
  virtual CAnimHost *GetAnimHost() = 0;
  virtual CAnimQueue *GetAnimQueue() = 0;
  // Appends the targets with their parents; nothing here.
  virtual void GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aetTargets);
  // Appends the target's channel rest values; nothing here.
  virtual void GetChannelDefaults(IDENT idTarget, CStaticStackArray<CChannelDefault> &acdDefaults);
  // Nothing here.
  virtual void OnEnvelopesChanged();
  // The target's current matrix in the provider's space; the zero matrix here.
  virtual Matrix34f GetEnvelopeMatrix(IDENT idTarget);
  // A matrix of the provider's space re-expressed relative to the target's parent; unchanged here.
  virtual Matrix34f ConvertEnvelopeMatrix(IDENT idTarget, const Matrix34f &m);
  // The provider's own placement; the identity here.
  virtual Matrix34f GetPlacementMatrix();
  // The target's box; the empty box here.
  virtual Box3f GetEnvelopeBox(IDENT idTarget);
  // The parent of the first listed target of that name; the empty identifier when none is listed.
  virtual IDENT GetParentTargetName(IDENT idTarget);
  // When bRender is set, the twelve edges of the target's box under the matrix; nothing for the empty box.
  // The second flag is for overrides that choose a colour.
  virtual void RenderEnvelopeBox(const Matrix34f &m, IDENT idTarget, BOOL bRender, BOOL bSelected);
  // The ray against the target's box under the matrix: an entry nearer than the current ray query's nearest
  // hit and beyond its start is recorded there; TRUE then.
  virtual BOOL HitTestEnvelope(const Matrix34f &m, IDENT idTarget, const Ray3f &ray);
};

// How the envelope hit test reaches the physics' current ray query; the physics installs it. Without it no
// envelope is ever hit.
struct CEnvelopeRayQueryCallOuts {
  // The distance a hit must lie beyond (the query's start less its tolerance) and the nearest hit so far.
  void (*erq_pfGetLimits)(FLOAT &fStart, FLOAT &fNearest) = nullptr;
  // Records a hit at that distance as the nearest.
  void (*erq_pfRecordHit)(FLOAT fDistance) = nullptr;
};
// Installs the call-outs; returns the previous ones.
CEnvelopeRayQueryCallOuts aniSetEnvelopeRayQueryCallOuts(const CEnvelopeRayQueryCallOuts &erq);
