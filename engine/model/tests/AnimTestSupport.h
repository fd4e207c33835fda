#pragma once
// What the animation tests share: animations and sets built in code, a queue whose host the test sets, and
// the clock set in seconds.

#include "core/base/Memory.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/AnimSet.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

inline void atSetClock(DOUBLE dSeconds) {
  aniSetAnimationTime(Time{SQUAD(dSeconds * 4294967296.0)});
}

// An animation of a frame range at a rate, without envelopes.
inline CAnimation *atNewAnimation(const char *strName, INDEX iFirst, INDEX iLast, FLOAT fFramesPerSec) {
  CAnimation *pan = memNew<CAnimation>();
  pan->an_idAnimationName = IDENT(strName);
  pan->an_iFirstFrame = iFirst;
  pan->an_iLastFrame = iLast;
  pan->an_fFramesPerSec = fFramesPerSec;
  pan->an_fSecPerFrame = 1.0f / fFramesPerSec;
  return pan;
}

// An envelope of a kind for a target with (frame, value) keys, appended to the animation.
template <class Envelope, class Value>
Envelope *atAddEnvelope(CAnimation &an, const char *strTarget, const std::vector<std::pair<INDEX, Value>> &aKeys) {
  Envelope *pae = memNew<Envelope>();
  pae->ae_idTargetName = IDENT(strTarget);
  pae->ae_aafKeyFrames.New(INDEX(aKeys.size()));
  for (size_t i = 0; i < aKeys.size(); i++) {
    pae->ae_aafKeyFrames[INDEX(i)].af_iFrameNumber = aKeys[i].first;
    pae->ae_aafKeyFrames[INDEX(i)].af_Value = aKeys[i].second;
  }
  an.an_caeAnimEnvelopes.Add(pae);
  return pae;
}

inline CAnimSet *atNewSet(std::initializer_list<CAnimation *> apan) {
  CAnimSet *pas = memNew<CAnimSet>();
  for (CAnimation *pan : apan) pas->as_canAnimations.Add(pan);
  BuildLookupTables(pas);
  return pas;
}

// A host whose owner the test names, and a queue that samples in it.
class CTestAnimHost : public CAnimHost {
public:
  CResource *GetOwnerResource() override { return tah_prsOwner; }
  CResource *tah_prsOwner = nullptr;
};

class CTestAnimQueue : public CAnimQueue {
public:
  CAnimHost *GetAnimHost() override { return taq_pah; }
  CAnimHost *GetSamplingHost() override { return taq_pah; }
  CAnimHost *taq_pah = nullptr;
};

// A host listing the sets.
inline void atSetHostSets(CAnimHost &ah, std::initializer_list<CAnimSet *> apas) {
  ah.ah_aasiAnimSets.Clear();
  ah.ah_aasiAnimSets.New(INDEX(apas.size()));
  INDEX i = 0;
  for (CAnimSet *pas : apas) ah.ah_aasiAnimSets[i++].asi_pasAnimSet = pas;
}

// A query for the names, sorted by identifier address, with the kinds asked for; every value starts at 0
// (the identity for rotations).
struct CQueryKinds {
  bool bPositions = false;
  bool bRotations = false;
  bool bStrengths = false;
  bool bColors = false;
  bool bLengths = false;
};
inline void atFillQuery(CEvaluationQuery &eq, std::vector<const char *> astrNames, CQueryKinds qk) {
  eq.Clear();
  std::vector<IDENT> aid;
  for (const char *str : astrNames) aid.push_back(IDENT(str));
  std::sort(aid.begin(), aid.end(), [](const IDENT &a, const IDENT &b) {
    return reinterpret_cast<std::uintptr_t>(a.ConstData()) < reinterpret_cast<std::uintptr_t>(b.ConstData());
  });
  for (const IDENT &id : aid) {
    eq.eq_aidEnvelopes.Push(id);
    if (qk.bPositions) eq.eq_apePositions.Push(CPositionEval());
    if (qk.bRotations) eq.eq_areRotations.Push(CRotationEval());
    if (qk.bStrengths) eq.eq_aseStrengths.Push(CStrengthEval());
    if (qk.bColors) eq.eq_aceColors.Push(CColorEval());
    if (qk.bLengths) eq.eq_afPosLengths.Push(3.0f);
  }
}
inline INDEX atIndexOf(const CEvaluationQuery &eq, const char *strName) {
  for (INDEX i = 0; i < eq.eq_aidEnvelopes.Count(); i++) {
    if (eq.eq_aidEnvelopes[i] == IDENT(strName)) return i;
  }
  return -1;
}
