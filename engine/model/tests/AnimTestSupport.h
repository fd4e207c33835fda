#pragma once
// What the animation tests share: animations and sets built in code, a queue whose host the test sets, and
// the clock set in seconds.

#include "core/base/Memory.h"
#include "engine/model/AnimClock.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/AnimSet.h"
#include "engine/model/tests/ModelTestSupport.h"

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
