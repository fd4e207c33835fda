#pragma once
// Animation sets ("*.ans"): resources of named animations. Each animation is a list of envelopes, keyed
// tracks of positions, rotations, strengths or colours addressed by the name of the target they drive (a
// bone, a morph channel, a colour channel). After a set is read or copied, every animation indexes its
// envelopes by target name in lookup rows sorted by identifier address, which the evaluation walks in step
// with a query sorted the same way:
//
//   CAnimation *pan = ...;                      // from CAnimHost::FindAnimation
//   INDEX iKey = FindKeyFrame(*paeRotation, paeRotation->ae_aafKeyFrames, iFrame);
//
// The derived envelope fields (first and last frame, key count, inverse span) and the lookup rows are never
// trusted from a file: they are rebuilt after every load.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"
#include "engine/model/AnimEvents.h"

#include <cmath>

// Also the index into an envelope lookup row.
enum AnimEnvelopeType : INDEX {
  AET_STRENGTH = 0,
  AET_POSITION = 1,
  AET_ROTATION = 2,
  AET_COLOR = 3,
  AET_POSLENGTH = 4,
};
MD_DECLARE_ENUM(AnimEnvelopeType);
inline constexpr INDEX ANI_ENVELOPE_TYPES = 5;

struct CAnimFrame {
  MD_DECLARE_STRUCT(CAnimFrame)
public:
  INDEX af_iFrameNumber = 0;
};
struct CVec3AnimFrame : CAnimFrame {
  MD_DECLARE_STRUCT(CVec3AnimFrame)
public:
  Vector3f af_Value = {0, 0, 0};
};
struct CQuatAnimFrame : CAnimFrame {
  MD_DECLARE_STRUCT(CQuatAnimFrame)
public:
  Quaternion4f af_Value = Quaternion4f::Identity();
};
struct CColorAnimFrame : CAnimFrame {
  MD_DECLARE_STRUCT(CColorAnimFrame)
public:
  COLOR af_Value = 0;
};
struct CFloatAnimFrame : CAnimFrame {
  MD_DECLARE_STRUCT(CFloatAnimFrame)
public:
  FLOAT af_Value = 0.0f;
};

class CAnimEnvelope : public CObject {
  MD_DECLARE_CLASS(CAnimEnvelope)
public:
  IDENT ae_idTargetName;
  // Derived from the keys by UpdateFrameRange, for the key search.
  INDEX ae_iFirstFrame = 0;
  INDEX ae_iLastFrame = 0;
  INDEX ae_ctKeyFrames = 0;
  FLOAT ae_fOoFrameNum = 1.0f;

  virtual AnimEnvelopeType GetEnvelopeType() const = 0;
  // Refreshes the derived fields from the keys; returns the span last − first + 1 (0 without keys).
  virtual INDEX UpdateFrameRange() = 0;
  // The number of keys the envelope actually holds (the derived count may be stale).
  virtual INDEX GetKeyCount() const = 0;
  // The frame of key i, which must exist.
  virtual INDEX GetKeyFrame(INDEX iKey) const = 0;

protected:
  // The derived fields from the first and last key of a key array.
  template <class Frame> INDEX UpdateFrameRangeOf(const CStaticArray<Frame> &aaf);
};

class CVec3AnimEnvelope : public CAnimEnvelope {
  MD_DECLARE_CLASS(CVec3AnimEnvelope)
public:
  CStaticArray<CVec3AnimFrame> ae_aafKeyFrames;
  AnimEnvelopeType GetEnvelopeType() const override { return AET_POSITION; }
  INDEX UpdateFrameRange() override { return UpdateFrameRangeOf(ae_aafKeyFrames); }
  INDEX GetKeyCount() const override { return ae_aafKeyFrames.Count(); }
  INDEX GetKeyFrame(INDEX iKey) const override { return ae_aafKeyFrames[iKey].af_iFrameNumber; }
};

class CQuatAnimEnvelope : public CAnimEnvelope {
  MD_DECLARE_CLASS(CQuatAnimEnvelope)
public:
  CStaticArray<CQuatAnimFrame> ae_aafKeyFrames;
  AnimEnvelopeType GetEnvelopeType() const override { return AET_ROTATION; }
  INDEX UpdateFrameRange() override { return UpdateFrameRangeOf(ae_aafKeyFrames); }
  INDEX GetKeyCount() const override { return ae_aafKeyFrames.Count(); }
  INDEX GetKeyFrame(INDEX iKey) const override { return ae_aafKeyFrames[iKey].af_iFrameNumber; }
};

class CColorAnimEnvelope : public CAnimEnvelope {
  MD_DECLARE_CLASS(CColorAnimEnvelope)
public:
  CStaticArray<CColorAnimFrame> ae_aafKeyFrames;
  AnimEnvelopeType GetEnvelopeType() const override { return AET_COLOR; }
  INDEX UpdateFrameRange() override { return UpdateFrameRangeOf(ae_aafKeyFrames); }
  INDEX GetKeyCount() const override { return ae_aafKeyFrames.Count(); }
  INDEX GetKeyFrame(INDEX iKey) const override { return ae_aafKeyFrames[iKey].af_iFrameNumber; }
};

class CFloatAnimEnvelope : public CAnimEnvelope {
  MD_DECLARE_CLASS(CFloatAnimEnvelope)
public:
  CStaticArray<CFloatAnimFrame> ae_aafKeyFrames;
  AnimEnvelopeType GetEnvelopeType() const override { return AET_STRENGTH; }
  INDEX UpdateFrameRange() override { return UpdateFrameRangeOf(ae_aafKeyFrames); }
  INDEX GetKeyCount() const override { return ae_aafKeyFrames.Count(); }
  INDEX GetKeyFrame(INDEX iKey) const override { return ae_aafKeyFrames[iKey].af_iFrameNumber; }
};

// Positions divided by a reference length; the evaluation multiplies them by this factor and the caller's
// own length.
class CVec3LenAnimEnvelope : public CAnimEnvelope {
  MD_DECLARE_CLASS(CVec3LenAnimEnvelope)
public:
  FLOAT ae_fOneOverLength = 1.0f;
  CStaticArray<CVec3AnimFrame> ae_aafKeyFrames;
  AnimEnvelopeType GetEnvelopeType() const override { return AET_POSLENGTH; }
  INDEX UpdateFrameRange() override { return UpdateFrameRangeOf(ae_aafKeyFrames); }
  INDEX GetKeyCount() const override { return ae_aafKeyFrames.Count(); }
  INDEX GetKeyFrame(INDEX iKey) const override { return ae_aafKeyFrames[iKey].af_iFrameNumber; }
};

// One target of an animation: for each envelope type the index of its envelope in the animation's list, or
// -1.
struct EnvelopeLookup {
  MD_DECLARE_STRUCT(EnvelopeLookup)
public:
  IDENT el_idEnvelopeName;
  INDEX el_aiEnvIndices[ANI_ENVELOPE_TYPES] = {-1, -1, -1, -1, -1};
};

struct CAnimation {
  MD_DECLARE_STRUCT(CAnimation)
public:
  CAnimation() = default;
  CAnimation(const CAnimation &) = delete;
  CAnimation &operator=(const CAnimation &) = delete;
  ~CAnimation();

  IDENT an_idAnimationName;
  INDEX an_iFirstFrame = 0;
  INDEX an_iLastFrame = 30;
  FLOAT an_fSecPerFrame = 1.0f;
  FLOAT an_fFramesPerSec = 1.0f;
  CDynamicContainer<CAnimEnvelope> an_caeAnimEnvelopes; // owned
  CStaticStackArray<EnvelopeLookup> an_aelEnvelopeLookupTable; // rebuilt, one row per target, sorted
  CAnimEventHolder *an_paehHolder = nullptr;                    // owned; null without events

  CString GetDescription() const { return an_idAnimationName.ConstData(); }
  // The lookup rows rebuilt from the envelopes; envelopes without keys are left out.
  void BuildLookupTable();
};

// Editor-side source data of a set; not used at run time.
class CEditAnimSet : public CObject {
  MD_DECLARE_CLASS(CEditAnimSet)
};

class CAnimSet : public CResource {
  MD_DECLARE_CLASS(CAnimSet)
public:
  CAnimSet() = default;
  CAnimSet(const CAnimSet &) = delete;
  CAnimSet &operator=(const CAnimSet &) = delete;
  ~CAnimSet() override;

  CDynamicContainer<CAnimation> as_canAnimations; // owned
  CEditAnimSet *as_peasEdit = nullptr;            // owned, editor data
  IDENT as_idAnimSetName = "Invalid";

  CResourceStatistics GetStatistics() override;

  // After a read: refuses, through the reader, what the evaluation cannot use; then the lookup rows.
  void AfterLoad();
  // After a copy: the lookup rows.
  void AfterCopy();
};

// Every animation's lookup rows rebuilt; a null set is a broken expectation.
void BuildLookupTables(CAnimSet *pas);

// The key at or before a frame: the proportional guess from the derived fields, then a short scan. Frames
// before the first key give key 0 and frames after the last give the last key; -1 for an envelope without
// keys.
template <class Frame> INDEX FindKeyFrame(const CAnimEnvelope &ae, const CStaticArray<Frame> &aaf, INDEX iFrame) {
  const INDEX ctKeys = aaf.Count();
  if (ctKeys <= 0) return -1;
  const Frame *paf = aaf.begin();
  // The guess in floating point first: a stale or damaged inverse span must not overflow the index.
  const DOUBLE dGuess = DOUBLE(FLOAT(FLOAT(SQUAD(iFrame) - SQUAD(ae.ae_iFirstFrame)) * ae.ae_fOoFrameNum) *
                               FLOAT(ae.ae_ctKeyFrames));
  INDEX iGuess = 0;
  if (dGuess >= DOUBLE(ctKeys - 1)) {
    iGuess = ctKeys - 1;
  } else if (dGuess > 0.0) {
    iGuess = INDEX(dGuess);
  }
  const INDEX iGuessFrame = paf[iGuess].af_iFrameNumber;
  if (iGuessFrame == iFrame) return iGuess;
  if (iGuessFrame > iFrame) {
    for (INDEX i = iGuess - 1; i >= 0; i--) {
      if (paf[i].af_iFrameNumber <= iFrame) return i;
    }
    return 0;
  }
  for (INDEX i = iGuess + 1; i < ctKeys; i++) {
    if (paf[i].af_iFrameNumber == iFrame) return i;
    if (paf[i].af_iFrameNumber > iFrame) return i - 1;
  }
  return ctKeys - 1;
}

template <class Frame> INDEX CAnimEnvelope::UpdateFrameRangeOf(const CStaticArray<Frame> &aaf) {
  ae_ctKeyFrames = aaf.Count();
  if (ae_ctKeyFrames == 0) {
    ae_iFirstFrame = 0;
    ae_iLastFrame = 0;
    ae_fOoFrameNum = 1.0f;
    return 0;
  }
  ae_iFirstFrame = aaf[0].af_iFrameNumber;
  ae_iLastFrame = aaf[ae_ctKeyFrames - 1].af_iFrameNumber;
  const SQUAD sqSpan = SQUAD(ae_iLastFrame) - SQUAD(ae_iFirstFrame) + 1;
  // Keys out of order make no span; the search then finds its way by scanning alone.
  ae_fOoFrameNum = sqSpan > 0 ? FLOAT(1.0 / DOUBLE(sqSpan)) : 0.0f;
  return sqSpan > 0 && sqSpan <= 0x7FFFFFFF ? INDEX(sqSpan) : 0;
}
