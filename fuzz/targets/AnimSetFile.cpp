// A metadata file read as an animation set: the set rebuilds its lookup rows, every envelope's key search
// runs from ten frames before its first key to ten after its last, and every animation is played in a
// queue, sampled at several clock times in several ways and evaluated for all its targets. A set that the
// read accepted must go through all of it without a fault.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/model/AnimEvaluation.h"
#include "engine/model/AnimQueue.h"
#include "engine/model/AnimSet.h"
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

class CFuzzAnimQueue : public CAnimQueue {
public:
  CAnimHost *GetAnimHost() override { return &faq_ah; }
  CAnimHost *GetSamplingHost() override { return &faq_ah; }
  CAnimHost faq_ah;
};

void SearchKeys(const CAnimEnvelope &ae, INDEX iFrame) {
  switch (ae.GetEnvelopeType()) {
  case AET_STRENGTH: FindKeyFrame(ae, static_cast<const CFloatAnimEnvelope &>(ae).ae_aafKeyFrames, iFrame); break;
  case AET_POSITION: FindKeyFrame(ae, static_cast<const CVec3AnimEnvelope &>(ae).ae_aafKeyFrames, iFrame); break;
  case AET_ROTATION: FindKeyFrame(ae, static_cast<const CQuatAnimEnvelope &>(ae).ae_aafKeyFrames, iFrame); break;
  case AET_COLOR: FindKeyFrame(ae, static_cast<const CColorAnimEnvelope &>(ae).ae_aafKeyFrames, iFrame); break;
  case AET_POSLENGTH:
    FindKeyFrame(ae, static_cast<const CVec3LenAnimEnvelope &>(ae).ae_aafKeyFrames, iFrame);
    break;
  }
}

// From ten frames before the first key to ten after the last; a long span is searched near its ends and at
// a hundred frames between, which keeps a damaged span from making the run endless.
void SearchAllKeys(const CAnimEnvelope &ae) {
  const SQUAD sqFirst = SQUAD(ae.ae_iFirstFrame) - 10;
  const SQUAD sqLast = SQUAD(ae.ae_iLastFrame) + 10;
  const auto Search = [&ae](SQUAD sq) { SearchKeys(ae, INDEX(std::clamp<SQUAD>(sq, INT_MIN, INT_MAX))); };
  if (sqLast - sqFirst <= 1000) {
    for (SQUAD sq = sqFirst; sq <= sqLast; sq++) Search(sq);
    return;
  }
  for (SQUAD sq = 0; sq <= 20; sq++) {
    Search(sqFirst + sq);
    Search(sqLast - sq);
  }
  for (SQUAD sq = 0; sq < 100; sq++) Search(sqFirst + (sqLast - sqFirst) / 100 * sq);
}

void FillQuery(CEvaluationQuery &eq, const CAnimation &an, bool bLengths) {
  eq.Clear();
  for (const EnvelopeLookup &el : an.an_aelEnvelopeLookupTable) {
    eq.eq_aidEnvelopes.Push(el.el_idEnvelopeName);
    eq.eq_apePositions.Push(CPositionEval());
    eq.eq_areRotations.Push(CRotationEval());
    eq.eq_aseStrengths.Push(CStrengthEval());
    eq.eq_aceColors.Push(CColorEval());
    if (bLengths) eq.eq_afPosLengths.Push(2.0f);
  }
}

void PlayAndEvaluate(CAnimSet *pas, const CAnimation &an) {
  CFuzzAnimQueue aq;
  aq.faq_ah.ah_aasiAnimSets.New(1);
  aq.faq_ah.ah_aasiAnimSets[0].asi_pasAnimSet = pas;
  const Time tmKept = aniCurrentTime;
  aniSetAnimationTime(Time{});
  const ULONG aulFlags[] = {PAF_LOOPING, 0, PAF_REVERSE, PAF_REVERSE | PAF_LOOPING, PAF_REMOVEONEND};
  const PlayedList pl = aq.NewPlayedList(0.25f);
  for (ULONG ulFlags : aulFlags) aq.PlayAnimation(pl, an.an_idAnimationName, 1.5f, 0.5f, 0.0f, ulFlags, 0);
  CEvaluationQuery eq;
  for (DOUBLE dSeconds : {0.0, 0.1, 0.5, 1.0, 3.7, 100.0}) {
    aniSetAnimationTime(Time{SQUAD(dSeconds * 4294967296.0)});
    if (aniBeginEvaluation(&aq)) {
      for (bool bLengths : {false, true}) {
        FillQuery(eq, an, bLengths);
        aniEvaluate(eq);
      }
    }
    aniEndEvaluation();
  }
  aq.RemoveExpired();
  aniSetAnimationTime(tmKept);
}

} // namespace

TELMORA_FUZZ_TARGET(animset_file) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (!mdtIsDerivedFrom(mpActual.mp_pdtDataType, CAnimSet::mdGetStaticType())) {
    mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
    return;
  }
  // Held by a reference from here on: the last release deletes it.
  Ptr<CAnimSet> pas = static_cast<CAnimSet *>(static_cast<CObject *>(mpActual.mp_pObject));
  BuildLookupTables(pas);
  for (CAnimation *pan : pas->as_canAnimations) {
    if (pan == nullptr) continue;
    for (CAnimEnvelope *pae : pan->an_caeAnimEnvelopes) {
      if (pae != nullptr && pae->GetKeyCount() > 0) SearchAllKeys(*pae);
    }
    PlayAndEvaluate(pas, *pan);
  }
}
