#pragma once
// What the sampling of a queue leaves for the evaluation within the model code: the current queue and host,
// one sample per played animation and one per sampled list. Filled by aniBeginEvaluation, emptied by
// aniEndEvaluation; reused between calls. Not for other areas.

#include "engine/model/AnimQueue.h"

struct CAnimSample {
  FLOAT as_fPlayTime = 0.0f;   // seconds
  FLOAT as_fFrame = 0.0f;      // fractional frame
  INDEX as_iFrame = 0;         // whole frame within the animation's range
  ULONG as_ulFlags = 0;        // PlayedAnimFlags
  INDEX as_iLoopLength = 0;    // frames
  FLOAT as_fWeight = 0.0f;
  const PlayedAnimImp *as_ppai = nullptr;
  const CAnimation *as_pan = nullptr;
};

struct CListSample {
  FLOAT ls_fAge = 0.0f;        // seconds
  FLOAT ls_fAgeAndFade = 0.0f; // age + fade time
  FLOAT ls_fFadeWeight = 0.0f;
  INDEX ls_iFirstSample = 0;
  INDEX ls_ctSamples = 0;
  const PlayedListImp *ls_ppli = nullptr;
};

struct CAnimSampling {
  CAnimQueue *asg_paq = nullptr;
  CAnimQueueImp *asg_paqi = nullptr;
  CAnimHost *asg_pah = nullptr;
  CStaticStackArray<CListSample> asg_alsLists;   // newest sampled list first
  CStaticStackArray<CAnimSample> asg_aasSamples; // the oldest sampled list's first
};

CAnimSampling &aniGetSampling();
