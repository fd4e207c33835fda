/*
 * Keeps what a queue plays and turns it into samples for the evaluation. NewPlayedList and
 * PlayAnimation store start times and parameters and hand out handles made of identifiers, not
 * addresses, because array entries move. aniBeginEvaluation compares those start times with the
 * animation clock, picks the lists that still show and fills the one shared CAnimSampling;
 * aniEvaluate reads it until aniEndEvaluation clears it. PlayStateOf holds the timing rules for
 * both sampling and RemoveExpired, so the two agree on when a play is over. The samples point into
 * the queue, whose lists therefore have to stay put between begin and end.
 */
#include "engine/model/AnimQueue.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimSampling.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_FLAGS(PlayedAnimFlags)
MD_VALUE(PAF_LOOPING, "Looping")
MD_VALUE(PAF_REMOVEONEND, "RemoveOnEnd")
MD_VALUE(PAF_REVERSE, "Reverse")
MD_VALUE(PAF_MANUAL_STEP, "Manual step")
MD_END_ENUM();

MD_BEGIN_CLASS(CAnimSetInstance, void, 1, MDO_CREATABLE)
MD_MEMBER(asi_pasAnimSet, "1").Label("Animset").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditAnimHost, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimHost, void, 1, MDO_CREATABLE)
MD_MEMBER(ah_aasiAnimSets, "1").Label("AnimSets").Flags(SMF_NEW | SMF_RESIZE | SMF_REARRANGE | SMF_AUTOEXPAND)
MD_MEMBER(ah_peahEdit, "2").Flags(SMF_EDIT | SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(PlayedAnim, void, 4, MDO_CREATABLE)
MD_MEMBER(pa_ulAnim, "10")
MD_MEMBER(pa_ulList, "11")
MD_MEMBER(pa_paq, "12")
MD_END_CLASS();

MD_BEGIN_CLASS(PlayedList, void, 2, MDO_CREATABLE)
MD_MEMBER(pl_ulList, "10")
MD_MEMBER(pl_paq, "11")
MD_END_CLASS();

MD_BEGIN_CLASS(PlayedAnimImp, void, 2, MDO_CREATABLE)
MD_MEMBER(pai_ulIdent, "1")
MD_MEMBER(pai_tmStartTime, "2")
MD_MEMBER(pai_fSpeedMul, "3")
MD_MEMBER(pai_fOoSpeedMul, "4")
MD_MEMBER(pai_fTimeOffset, "5")
MD_MEMBER(pai_fAnimStrength, "6")
MD_MEMBER(pai_idAnimation, "7")
MD_MEMBER(pai_ulFlags, "8").Type("PlayedAnimFlags")
MD_MEMBER(pai_iAnimationGroup, "9")
MD_END_CLASS();

MD_BEGIN_CLASS(PlayedListImp, void, 1, MDO_CREATABLE)
MD_MEMBER(pli_ulIdent, "1")
MD_MEMBER(pli_tmStartTime, "2")
MD_MEMBER(pli_fFadeTime, "3")
MD_MEMBER(pli_fOoFadeTime, "4")
MD_MEMBER(pli_apaPlayedAnims, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(ActiveAnimEvent, void, 3, MDO_CREATABLE)
MD_MEMBER(aae_ulEvent, "1")
MD_MEMBER(aae_ulAnimation, "2")
MD_MEMBER(aae_ulLastActive, "6")
MD_MEMBER(aae_paeEvent, "4")
MD_MEMBER(aae_idAnimation, "7")
MD_MEMBER(aae_iEventIndex, "8")
MD_MEMBER(aae_paehHandler, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimQueueImp, void, 5, MDO_CREATABLE)
MD_MEMBER(aq_ulAge, "1").Flags(SMF_TEMPORARY)
MD_MEMBER(aq_aplLists, "6")
MD_MEMBER(aq_amhMotionHandlers, "4").Flags(SMF_OWNED)
MD_MEMBER(aq_aaaeActiveEvents, "9")
MD_MEMBER(aq_ulPlayedLists, "7")
MD_MEMBER(aq_ulPlayedAnims, "8")
MD_MEMBER(aq_ulEventCounter, "5")
MD_HOOK(DTFN_POSTLOAD, AfterLoad)
MD_HOOK(DTFN_POSTCLONE, AfterClone)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimQueue, CObject, 2, MDO_ABSTRACT)
MD_MEMBER(aq_paqi, "1").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

FAnimHostEditRelease _pfEditRelease = nullptr;

constexpr DOUBLE TIME_UNITS_PER_SECOND = 4294967296.0;

// A start time read from a file may lie anywhere: the difference wraps instead of overflowing.
DOUBLE SecondsSince(Time tmStart) {
  // A start ahead of the clock gives a negative age, which callers treat as not yet begun;
  // 6442450944 units give 1.5 seconds.
  return DOUBLE(SQUAD(UQUAD(aniCurrentTime.value) - UQUAD(tmStart.value))) / TIME_UNITS_PER_SECOND;
}

// The inverse kept beside a fade time or a speed; 0 stands for "none" where the value is 0.
FLOAT InverseOf(FLOAT f) { return f != 0.0f ? 1.0f / f : 0.0f; }

// Where a played animation stands on the clock: the sample the evaluation uses, or a weight of 0.
struct CPlayState {
  DOUBLE ps_dPlayTime = 0.0;
  // May lie between the last and the first frame of a loop, as with 29.5 in frames 0 to 29;
  // ps_iFrame is then 29.
  DOUBLE ps_dFrame = 0.0;
  INDEX ps_iFrame = 0;
  INDEX ps_iLoopLength = 0;
  FLOAT ps_fWeight = 0.0f;
  bool ps_bEnded = false;
};

// Turns time into frames: at 30 frames per second and speed 2, half a second makes d = 30 frames.
// A looping play wraps d, any other play holds its final frame.
CPlayState PlayStateOf(const PlayedAnimImp &pai, const PlayedListImp &pli, const CAnimation &an) {
  CPlayState ps;
  const ULONG ulFlags = pai.pai_ulFlags;
  // A manually stepped play ignores the clock: its offset is the whole play time.
  ps.ps_dPlayTime = (ulFlags & PAF_MANUAL_STEP) ? DOUBLE(pai.pai_fTimeOffset)
                                                 : SecondsSince(pai.pai_tmStartTime) + DOUBLE(pai.pai_fTimeOffset);
  const DOUBLE t = ps.ps_dPlayTime;
  const SQUAD sqFirst = an.an_iFirstFrame;
  // A last frame below the first is treated as one single frame. The 64-bit type keeps the
  // subtraction and the added 1 from overflowing.
  const SQUAD sqLast = std::max<SQUAD>(an.an_iLastFrame, sqFirst);
  // A loop counts the step from the last frame back to the first: frames 0 to 29 loop after 30
  // frames but play once in 29. It is at least 1 when looping, so fmod below has a valid divisor.
  const SQUAD sqLoop = sqLast - sqFirst + ((ulFlags & PAF_LOOPING) ? 1 : 0);
  ps.ps_iLoopLength = INDEX(std::min<SQUAD>(sqLoop, 0x7FFFFFFF));
  DOUBLE d = DOUBLE(an.an_fFramesPerSec) * DOUBLE(pai.pai_fSpeedMul) * t;
  // The extra -1 makes a reverse play start on the last frame: at time 0 in a loop of 30, d = -1
  // wraps to 29.
  if (ulFlags & PAF_REVERSE) d = -d - 1.0;
  ps.ps_fWeight = pai.pai_fAnimStrength;
  if (ulFlags & PAF_LOOPING) {
    // fmod keeps the sign of d, so a negative remainder is lifted into the loop: -11 in a loop of
    // 30 becomes 19.
    DOUBLE r = std::fmod(d, DOUBLE(sqLoop));
    if (!std::isfinite(r)) r = 0.0;
    if (r < 0.0) r += DOUBLE(sqLoop);
    ps.ps_dFrame = DOUBLE(sqFirst) + r;
  } else {
    const bool bReverse = (ulFlags & PAF_REVERSE) != 0;
    ps.ps_dFrame = bReverse ? DOUBLE(sqLast) + 1.0 + d : DOUBLE(sqFirst) + d;
    const bool bBeyond = bReverse ? ps.ps_dFrame < DOUBLE(sqFirst) : ps.ps_dFrame > DOUBLE(sqLast);
    if (bBeyond) {
      ps.ps_dFrame = DOUBLE(bReverse ? sqFirst : sqLast);
      ps.ps_bEnded = true;
      if (ulFlags & PAF_REMOVEONEND) {
        // The play ends after the loop length at the played speed; from then on it fades out over its
        // list's fade time.
        DOUBLE x = 1.0;
        // Without a fade time x stays 1, so the weight drops to 0 at once.
        if (pli.pli_fFadeTime != 0.0f) {
          // Example: 30 frames at 1/30 second and speed 1 end at 1 second; with a fade time of
          // 0.5, at 1.25 seconds x is 0.25 × 2 = 0.5 and so is the weight.
          const DOUBLE dEnd = DOUBLE(an.an_fSecPerFrame) * DOUBLE(pai.pai_fOoSpeedMul) * DOUBLE(sqLoop);
          x = std::max(0.0, (t - dEnd) * DOUBLE(pli.pli_fOoFadeTime));
        }
        ps.ps_fWeight = x > 1.0 ? 0.0f : FLOAT(1.0 - x);
      }
    }
  }
  if (!std::isfinite(ps.ps_dFrame)) ps.ps_dFrame = DOUBLE(sqFirst);
  // Clamped before the conversion, because turning a double outside INDEX's range into an integer
  // is undefined.
  const DOUBLE dWhole = std::clamp(std::floor(ps.ps_dFrame), DOUBLE(sqFirst), DOUBLE(sqLast));
  ps.ps_iFrame = INDEX(dWhole);
  return ps;
}

// The set a host's entry resolves to, or null when it resolves to nothing that is a set.
CAnimSet *ResolvedSet(const CAnimSetInstance &asi) {
  CSmartObject *pso = asi.asi_pasAnimSet.GetObject();
  if (pso == nullptr) return nullptr;
  CDataType *pdtSet = CAnimSet::mdGetStaticType();
  // The type test guards the static_cast below, which would accept any smart object.
  if (pdtSet == nullptr || !mdtIsDerivedFrom(pso->mdGetDataType(), pdtSet)) return nullptr;
  return static_cast<CAnimSet *>(pso);
}

void WarnMissingAnimation(CAnimHost *pah, IDENT idAnimation) {
  CResource *prs = pah->GetOwnerResource();
  const CString strOwner = prs != nullptr ? prs->GetOwnerFileName() : CString("");
  conPrintOnce(CMT_WARNING, "Can't find animation '%1' in anim host %2.\n", idAnimation, strOwner);
}

// A fade time or a speed that a file brings must be a finite number.
void CheckLoadedValue(FLOAT f, const char *strWhat, ULONG ulIdent) {
  if (!std::isfinite(f)) mdReadErrorF("Animation queue: the %1 of %2 is not a finite number.", strWhat, ulIdent);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The host.

FAnimHostEditRelease aniSetAnimHostEditRelease(FAnimHostEditRelease pfRelease) {
  FAnimHostEditRelease pfOld = _pfEditRelease;
  _pfEditRelease = pfRelease;
  return pfOld;
}

CAnimHost::~CAnimHost() {
  if (ah_peahEdit == nullptr) return;
  // The release function goes first and may clear ah_peahEdit itself; the pointer is tested again
  // so that the object is deleted here just when it is still set.
  if (_pfEditRelease != nullptr) _pfEditRelease(this);
  if (ah_peahEdit != nullptr) memDeleteObject(ah_peahEdit);
  ah_peahEdit = nullptr;
}

void CAnimHost::OnModified(INDEX) {}

CResource *CAnimHost::GetOwnerResource() { return nullptr; }

// The sets are searched in order and the first match wins, so a set listed earlier hides an
// animation of the same name in a later one. Entries that resolve to no set are passed over.
CAnimation *CAnimHost::FindAnimation(IDENT idAnimation) const {
  for (INDEX iSet = 0; iSet < ah_aasiAnimSets.Count(); iSet++) {
    CAnimSet *pas = ResolvedSet(ah_aasiAnimSets[iSet]);
    if (pas == nullptr) continue;
    for (CAnimation *pan : pas->as_canAnimations) {
      if (pan != nullptr && pan->an_idAnimationName == idAnimation) return pan;
    }
  }
  return nullptr;
}

// Appends to apas without emptying it first. Unlike FindAnimation, it leaves out sets that are not
// loaded.
void CAnimHost::GetAnimSets(CStaticStackArray<CAnimSet *> &apas) const {
  for (INDEX iSet = 0; iSet < ah_aasiAnimSets.Count(); iSet++) {
    CAnimSet *pas = ResolvedSet(ah_aasiAnimSets[iSet]);
    if (pas != nullptr && pas->IsLoaded()) apas.Push(pas);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The queue.

void CAnimQueueOwnedHandlers::TakeListed(const CDynamicContainer<CMotionHandler> &amh) {
  // What was owned before is gone: a read deletes what an owned list held before it fills it.
  oh_apmh.Clear();
  for (CMotionHandler *pmh : amh) {
    if (pmh == nullptr) continue;
    // A handler listed twice is owned once; otherwise DeleteAll would delete it twice.
    BOOL bSeen = FALSE;
    for (CMotionHandler *pmhOwned : oh_apmh) bSeen = bSeen || pmhOwned == pmh;
    if (!bSeen) oh_apmh.Push(pmh);
  }
}

// Gives up ownership without deleting: after TRUE the handler is the caller's to delete.
BOOL CAnimQueueOwnedHandlers::Release(CMotionHandler *pmh) {
  for (INDEX i = 0; i < oh_apmh.Count(); i++) {
    if (oh_apmh[i] != pmh) continue;
    oh_apmh.Delete(i);
    return TRUE;
  }
  return FALSE;
}

void CAnimQueueOwnedHandlers::DeleteAll() {
  for (CMotionHandler *pmh : oh_apmh) memDeleteObject(pmh);
  oh_apmh.Clear();
}

void CAnimQueueImp::AfterClone() { aq_ohOwned.TakeListed(aq_amhMotionHandlers); }

void CAnimQueueImp::AfterLoad() {
  aq_ohOwned.TakeListed(aq_amhMotionHandlers);
  for (PlayedListImp &pli : aq_aplLists) {
    CheckLoadedValue(pli.pli_fFadeTime, "fade time of list", pli.pli_ulIdent);
    // The inverse is recomputed, so that a stored one cannot disagree with its value.
    pli.pli_fOoFadeTime = InverseOf(pli.pli_fFadeTime);
    for (PlayedAnimImp &pai : pli.pli_apaPlayedAnims) {
      CheckLoadedValue(pai.pai_fSpeedMul, "speed of animation", pai.pai_ulIdent);
      pai.pai_fOoSpeedMul = InverseOf(pai.pai_fSpeedMul);
    }
  }
}

CAnimQueue::CAnimQueue() : aq_paqi(memNew<CAnimQueueImp>()) {}

CAnimQueue::CAnimQueue(const CAnimQueue &aq) : CObject(aq), aq_paqi(memNew<CAnimQueueImp>(*aq.aq_paqi)) {}

CAnimQueue &CAnimQueue::operator=(const CAnimQueue &aq) {
  if (&aq != this) *aq_paqi = *aq.aq_paqi;
  return *this;
}

CAnimQueue::~CAnimQueue() {
  CAnimSampling &asg = aniGetSampling();
  // A queue that goes while it is being sampled must not be reached through the samples.
  if (asg.asg_paq == this) {
    DBG_CODEGUARD_ONCE();
    // Has to happen before the delete, since aniEndEvaluation calls the handlers through this
    // queue's aq_paqi.
    aniEndEvaluation();
  }
  memDelete(aq_paqi);
}

void CAnimQueue::AddMotionHandler(CMotionHandler *pmh) {
  if (pmh == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Lists the handler without owning it: the caller keeps it alive as long as it is listed.
  aq_paqi->aq_amhMotionHandlers.Add(pmh);
  NoteChange();
}

void CAnimQueue::RemoveMotionHandler(CMotionHandler *pmh) {
  CDynamicContainer<CMotionHandler> &amh = aq_paqi->aq_amhMotionHandlers;
  const INDEX i = amh.GetIndex(pmh);
  if (i >= 0) {
    amh.Delete(i);
    // Listed once at most, by the rule of the list; a second entry of it keeps it the queue's.
    if (amh.GetIndex(pmh) < 0) aq_paqi->aq_ohOwned.Release(pmh);
  }
  NoteChange();
}

PlayedList CAnimQueue::NewPlayedList(FLOAT fFadeTime) {
  if (!std::isfinite(fFadeTime) || fFadeTime < 0.0f) {
    conWarning("Animation list fade time %1 is not usable; the list cuts in.\n", fFadeTime);
    fFadeTime = 0.0f;
  }
  RemoveExpired();
  PlayedListImp pli;
  pli.pli_ulIdent = aq_paqi->aq_ulPlayedLists++;
  pli.pli_tmStartTime = aniCurrentTime;
  pli.pli_fFadeTime = fFadeTime;
  pli.pli_fOoFadeTime = InverseOf(fFadeTime);
  aq_paqi->aq_aplLists.Push(pli);
  NoteChange();
  PlayedList pl;
  pl.pl_ulList = pli.pli_ulIdent;
  pl.pl_paq = this;
  return pl;
}

PlayedAnim CAnimQueue::PlayAnimation(const PlayedList &pl, IDENT idAnimation, FLOAT fSpeedMul, FLOAT fStrength,
                                     FLOAT fTimeOffset, ULONG ulFlags, INDEX iGroup) {
  PlayedListImp *ppli = FindPlayedList(pl);
  if (ppli == nullptr) {
    conWarning("Animation '%1' is not played: its list is not in this queue.\n", idAnimation);
    return PlayedAnim();
  }
  // A speed of 0 would have no usable inverse, and the play would never reach its end.
  if (!std::isfinite(fSpeedMul) || fSpeedMul == 0.0f || !std::isfinite(fStrength) || !std::isfinite(fTimeOffset)) {
    conWarning("Animation '%1' is not played: speed %2, strength %3 and offset %4 must be finite numbers and "
               "the speed not 0.\n",
               idAnimation, fSpeedMul, fStrength, fTimeOffset);
    return PlayedAnim();
  }
  PlayedAnimImp pai;
  pai.pai_ulIdent = aq_paqi->aq_ulPlayedAnims++;
  pai.pai_tmStartTime = aniCurrentTime;
  pai.pai_fSpeedMul = fSpeedMul;
  pai.pai_fOoSpeedMul = InverseOf(fSpeedMul);
  pai.pai_fTimeOffset = fTimeOffset;
  pai.pai_fAnimStrength = fStrength;
  pai.pai_idAnimation = idAnimation;
  pai.pai_ulFlags = ulFlags;
  pai.pai_iAnimationGroup = iGroup;
  // Later entries are blended over earlier ones, and one with weight 1 replaces them where both
  // animate the same envelope.
  ppli->pli_apaPlayedAnims.Push(pai);
  NoteChange();
  PlayedAnim pa;
  pa.pa_ulAnim = pai.pai_ulIdent;
  pa.pa_ulList = ppli->pli_ulIdent;
  pa.pa_paq = this;
  return pa;
}

// Each queue counts its own identifiers, so a handle of another queue could match by chance and is
// refused first. The pointer is good until the lists change.
PlayedListImp *CAnimQueue::FindPlayedList(const PlayedList &pl) {
  if (pl.pl_paq != this) return nullptr;
  for (PlayedListImp &pli : aq_paqi->aq_aplLists) {
    if (pli.pli_ulIdent == pl.pl_ulList) return &pli;
  }
  return nullptr;
}

PlayedAnimImp *CAnimQueue::FindPlayedAnim(const PlayedAnim &pa) {
  PlayedList pl;
  pl.pl_ulList = pa.pa_ulList;
  pl.pl_paq = pa.pa_paq;
  PlayedListImp *ppli = FindPlayedList(pl);
  if (ppli == nullptr) return nullptr;
  for (PlayedAnimImp &pai : ppli->pli_apaPlayedAnims) {
    if (pai.pai_ulIdent == pa.pa_ulAnim) return &pai;
  }
  return nullptr;
}

BOOL CAnimQueue::StopAnimation(const PlayedAnim &pa) {
  PlayedAnimImp *ppai = FindPlayedAnim(pa);
  if (ppai == nullptr) return FALSE;
  PlayedList pl;
  pl.pl_ulList = pa.pa_ulList;
  pl.pl_paq = this;
  // FindPlayedList cannot fail here, as FindPlayedAnim has just gone through the same list.
  CStaticStackArray<PlayedAnimImp> &apai = FindPlayedList(pl)->pli_apaPlayedAnims;
  apai.Delete(INDEX(ppai - apai.begin()));
  NoteChange();
  return TRUE;
}

BOOL CAnimQueue::StopList(const PlayedList &pl) {
  PlayedListImp *ppli = FindPlayedList(pl);
  if (ppli == nullptr) return FALSE;
  aq_paqi->aq_aplLists.Delete(INDEX(ppli - aq_paqi->aq_aplLists.begin()));
  NoteChange();
  return TRUE;
}

BOOL CAnimQueue::RemoveExpired() {
  // The queue is not changed under its own samples.
  if (aniGetSampling().asg_paq == this) return FALSE;
  BOOL bRemoved = FALSE;
  CStaticStackArray<PlayedListImp> &apli = aq_paqi->aq_aplLists;
  // The newest list that has fully faded in hides every older one.
  for (INDEX iList = apli.Count() - 1; iList > 0; iList--) {
    const PlayedListImp &pli = apli[iList];
    const DOUBLE dAge = SecondsSince(pli.pli_tmStartTime);
    if (dAge < 0.0 || DOUBLE(pli.pli_fFadeTime) > dAge) continue;
    // Deleting entry 0 iList times brings the found list to the front: of A, B and C with B fully
    // faded in, A goes and C stays on top of B.
    for (INDEX i = 0; i < iList; i++) apli.Delete(0);
    bRemoved = TRUE;
    break;
  }
  CAnimHost *pah = GetSamplingHost();
  if (pah != nullptr) {
    for (PlayedListImp &pli : apli) {
      CStaticStackArray<PlayedAnimImp> &apai = pli.pli_apaPlayedAnims;
      // Counts down because a deletion shifts the entries behind it.
      for (INDEX iAnim = apai.Count() - 1; iAnim >= 0; iAnim--) {
        const PlayedAnimImp &pai = apai[iAnim];
        if (!(pai.pai_ulFlags & PAF_REMOVEONEND)) continue;
        const CAnimation *pan = pah->FindAnimation(pai.pai_idAnimation);
        // Without the animation its length is unknown, so the entry stays.
        if (pan == nullptr) continue;
        const CPlayState ps = PlayStateOf(pai, pli, *pan);
        // Ending is not enough: the play stays until its fade-out has brought the weight to 0.
        if (!ps.ps_bEnded || ps.ps_fWeight > 0.0f) continue;
        apai.Delete(iAnim);
        bRemoved = TRUE;
      }
    }
  }
  if (bRemoved) NoteChange();
  return bRemoved;
}

// ---------------------------------------------------------------------------------------------------------
// Sampling.

CAnimSampling &aniGetSampling() {
  // One sampling for the whole module, so one queue at a time can be evaluated.
  static CAnimSampling s_asg;
  return s_asg;
}

BOOL aniBeginEvaluation(CAnimQueue *paq) {
  CAnimSampling &asg = aniGetSampling();
  // A sampling left open is closed first, so that its handlers still get their finish call.
  if (asg.asg_paq != nullptr) {
    DBG_CODEGUARD_ONCE();
    aniEndEvaluation();
  }
  asg.asg_alsLists.ssa_ctUsed = 0;
  asg.asg_aasSamples.ssa_ctUsed = 0;
  asg.asg_paq = paq;
  asg.asg_paqi = paq != nullptr ? paq->aq_paqi : nullptr;
  asg.asg_pah = paq != nullptr ? paq->GetSamplingHost() : nullptr;
  if (paq == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  CAnimQueueImp &aqi = *asg.asg_paqi;
  BOOL bAnything = FALSE;
  // Without a host nothing can be looked up; the handlers still take part.
  if (asg.asg_pah != nullptr) {
    for (INDEX iList = aqi.aq_aplLists.Count() - 1; iList >= 0; iList--) {
      const PlayedListImp &pli = aqi.aq_aplLists[iList];
      const DOUBLE dAge = SecondsSince(pli.pli_tmStartTime);
      if (dAge < 0.0) continue;
      CListSample ls;
      ls.ls_fAge = FLOAT(dAge);
      ls.ls_fAgeAndFade = FLOAT(dAge + DOUBLE(pli.pli_fFadeTime));
      // Age over fade time: 0.125 seconds into a fade of 0.5 gives 0.25. It is not limited to 1,
      // as FadeInList takes larger weights as full. A fade time of 0 has 0 as its stored inverse
      // and needs its own case.
      ls.ls_fFadeWeight = pli.pli_fFadeTime == 0.0f ? 1.0f : FLOAT(dAge * DOUBLE(pli.pli_fOoFadeTime));
      ls.ls_ppli = &pli;
      asg.asg_alsLists.Push(ls);
      // A fully faded list covers the older ones, so the walk stops here.
      if (DOUBLE(pli.pli_fFadeTime) <= dAge) break;
    }
    for (INDEX iSampled = asg.asg_alsLists.Count() - 1; iSampled >= 0; iSampled--) {
      CListSample &ls = asg.asg_alsLists[iSampled];
      // A list's samples lie in one run, so a start index and a count describe them.
      ls.ls_iFirstSample = asg.asg_aasSamples.Count();
      for (const PlayedAnimImp &pai : ls.ls_ppli->pli_apaPlayedAnims) {
        // Set before the lookup: a list whose animations are missing still makes the answer TRUE.
        bAnything = TRUE;
        const CAnimation *pan = asg.asg_pah->FindAnimation(pai.pai_idAnimation);
        if (pan == nullptr) {
          WarnMissingAnimation(asg.asg_pah, pai.pai_idAnimation);
          continue;
        }
        const CPlayState ps = PlayStateOf(pai, *ls.ls_ppli, *pan);
        // Skips a play that has not begun and one without weight; the negated test also drops a
        // NaN weight.
        if (ps.ps_dPlayTime < 0.0 || !(ps.ps_fWeight > 0.0f)) continue;
        CAnimSample as;
        as.as_fPlayTime = FLOAT(ps.ps_dPlayTime);
        as.as_fFrame = FLOAT(ps.ps_dFrame);
        as.as_iFrame = ps.ps_iFrame;
        as.as_ulFlags = pai.pai_ulFlags;
        as.as_iLoopLength = ps.ps_iLoopLength;
        as.as_fWeight = ps.ps_fWeight;
        as.as_ppai = &pai;
        as.as_pan = pan;
        asg.asg_aasSamples.Push(as);
        ls.ls_ctSamples++;
      }
    }
  }
  // Runs after the samples are complete, so that Prepare can read them.
  for (CMotionHandler *pmh : aqi.aq_amhMotionHandlers) {
    if (pmh != nullptr) pmh->Prepare();
  }
  return bAnything || aqi.aq_amhMotionHandlers.Count() > 0;
}

void aniEndEvaluation() {
  CAnimSampling &asg = aniGetSampling();
  if (asg.asg_paqi != nullptr) {
    // Finish runs while the sampling is still filled; the pointers are cleared after it.
    for (CMotionHandler *pmh : asg.asg_paqi->aq_amhMotionHandlers) {
      if (pmh != nullptr) pmh->Finish();
    }
  }
  asg.asg_paq = nullptr;
  asg.asg_paqi = nullptr;
  asg.asg_pah = nullptr;
  asg.asg_alsLists.ssa_ctUsed = 0;
  asg.asg_aasSamples.ssa_ctUsed = 0;
}
