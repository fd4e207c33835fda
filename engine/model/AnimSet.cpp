/*
 * Registers animation sets as a resource type, describes their classes to the metadata, and turns
 * a freshly read or copied set into one that can be searched by target. After a read, AfterLoad
 * first runs CheckAnimation over each animation and only then builds the lookup rows; a copy goes
 * straight to the rows through AfterCopy. Building the rows also refreshes the derived fields of
 * each indexed envelope, on which FindKeyFrame bases its guess. Code that changes an animation's
 * envelopes or keys afterwards must rebuild its rows.
 */
#include "engine/model/AnimSet.h"

#include "core/base/CodeGuard.h"
#include "core/base/Exception.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaReader.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/model/ModelStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

MD_MODULE("Engine");

namespace {

void StartAnimSets() {
  resRegisterResourceType("CAnimSet", "Animsets", "*.ans", "CAnimSet", "Animset");
}

void StopAnimSets() {
  resUnregisterResourceType("CAnimSet", "Animsets", "*.ans", "CAnimSet", "Animset");
}

// Identifiers are interned pointers: their order is that of their addresses, compared, never subtracted.
bool IdentBefore(const IDENT &id1, const IDENT &id2) {
  // Compared as integers because C++ leaves the result of < on pointers into unrelated objects
  // unspecified.
  return reinterpret_cast<std::uintptr_t>(id1.ConstData()) < reinterpret_cast<std::uintptr_t>(id2.ConstData());
}

// Refuses, through the reader, an animation that the sampling and the evaluation could not use.
void CheckAnimation(const CAnimSet &as, const CAnimation *pan, INDEX iAnimation) {
  // The next line dereferences pan, so this relies on mdReadErrorF not returning.
  if (pan == nullptr) mdReadErrorF("Animation set '%1': animation %2 is missing.", as.as_idAnimSetName, iAnimation);
  const IDENT &idName = pan->an_idAnimationName;
  // Both ends count, so an animation from frame 10 to frame 10 passes, while 10 to 9 is refused.
  if (pan->an_iLastFrame < pan->an_iFirstFrame) {
    mdReadErrorF("Animation set '%1', animation '%2': its last frame %3 lies before its first frame %4.",
                 as.as_idAnimSetName, idName, pan->an_iLastFrame, pan->an_iFirstFrame);
  }
  if (!std::isfinite(pan->an_fSecPerFrame) || !std::isfinite(pan->an_fFramesPerSec)) {
    mdReadErrorF("Animation set '%1', animation '%2': its rate is not a finite number.", as.as_idAnimSetName,
                 idName);
  }
  for (INDEX iEnvelope = 0; iEnvelope < pan->an_caeAnimEnvelopes.Count(); iEnvelope++) {
    const CAnimEnvelope *pae = pan->an_caeAnimEnvelopes[iEnvelope];
    if (pae == nullptr) {
      mdReadErrorF("Animation set '%1', animation '%2': envelope %3 is missing.", as.as_idAnimSetName, idName,
                   iEnvelope);
    }
    const INDEX ctKeys = pae->GetKeyCount();
    if (ctKeys == 0) {
      mdReadErrorF("Animation set '%1', animation '%2', target '%3': the envelope has no keys.",
                   as.as_idAnimSetName, idName, pae->ae_idTargetName);
    }
    // Frames must rise strictly: 0, 5, 5 is refused at key 2. FindKeyFrame stops its scan at the
    // first key past the wanted frame, and UpdateFrameRangeOf takes the first and last keys as the
    // ends of the span.
    for (INDEX iKey = 1; iKey < ctKeys; iKey++) {
      if (pae->GetKeyFrame(iKey) <= pae->GetKeyFrame(iKey - 1)) {
        mdReadErrorF("Animation set '%1', animation '%2', target '%3': key %4 does not lie after the key "
                     "before it.",
                     as.as_idAnimSetName, idName, pae->ae_idTargetName, iKey);
      }
    }
  }
}

CString AnimationDescription(CDataType *, void *pObject) {
  return pObject != nullptr ? static_cast<CAnimation *>(pObject)->GetDescription() : CString("");
}

} // namespace

SVC_DECLARE_SERVICE(AnimSet, Application, 11, 100, SST_AUTOMATIC, StartAnimSets, StopAnimSets);

MD_BEGIN_ENUM(AnimEnvelopeType)
MD_VALUE(AET_STRENGTH)
MD_VALUE(AET_POSITION)
MD_VALUE(AET_ROTATION)
MD_VALUE(AET_COLOR)
MD_VALUE(AET_POSLENGTH)
MD_END_ENUM();

MD_BEGIN_CLASS(CAnimFrame, void, 1, MDO_CREATABLE)
MD_MEMBER(af_iFrameNumber, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CVec3AnimFrame, CAnimFrame, 1, MDO_CREATABLE)
MD_MEMBER(af_Value, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CQuatAnimFrame, CAnimFrame, 1, MDO_CREATABLE)
MD_MEMBER(af_Value, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CColorAnimFrame, CAnimFrame, 1, MDO_CREATABLE)
MD_MEMBER(af_Value, "1").Type("COLOR")
MD_END_CLASS();
MD_BEGIN_CLASS(CFloatAnimFrame, CAnimFrame, 1, MDO_CREATABLE)
MD_MEMBER(af_Value, "1")
MD_END_CLASS();

// The frame range, key count and inverse span are registered too, but after a load
// BuildLookupTable overwrites them from the keys.
MD_BEGIN_CLASS(CAnimEnvelope, CObject, 2, MDO_ABSTRACT)
MD_MEMBER(ae_idTargetName, "1")
MD_MEMBER(ae_iFirstFrame, "2")
MD_MEMBER(ae_iLastFrame, "3")
MD_MEMBER(ae_ctKeyFrames, "4")
MD_MEMBER(ae_fOoFrameNum, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(CVec3AnimEnvelope, CAnimEnvelope, 1, MDO_CREATABLE)
MD_MEMBER(ae_aafKeyFrames, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CQuatAnimEnvelope, CAnimEnvelope, 1, MDO_CREATABLE)
MD_MEMBER(ae_aafKeyFrames, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CColorAnimEnvelope, CAnimEnvelope, 1, MDO_CREATABLE)
MD_MEMBER(ae_aafKeyFrames, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CFloatAnimEnvelope, CAnimEnvelope, 1, MDO_CREATABLE)
MD_MEMBER(ae_aafKeyFrames, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CVec3LenAnimEnvelope, CAnimEnvelope, 1, MDO_CREATABLE)
MD_MEMBER(ae_aafKeyFrames, "2")
MD_MEMBER(ae_fOneOverLength, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(EnvelopeLookup, void, 1, MDO_CREATABLE)
MD_MEMBER(el_idEnvelopeName, "1")
MD_MEMBER(el_aiEnvIndices, "2")
MD_END_CLASS();

// The lookup table is marked temporary because its rows are sorted by addresses that hold only
// within one run; the AfterLoad and AfterCopy hooks of CAnimSet rebuild it.
MD_BEGIN_CLASS(CAnimation, void, 3, MDO_CREATABLE)
MD_MEMBER(an_idAnimationName, "1")
MD_MEMBER(an_iFirstFrame, "2")
MD_MEMBER(an_iLastFrame, "3")
MD_MEMBER(an_fSecPerFrame, "4")
MD_MEMBER(an_fFramesPerSec, "5")
MD_MEMBER(an_caeAnimEnvelopes, "6").Flags(SMF_OWNED)
MD_MEMBER(an_aelEnvelopeLookupTable, "7").Flags(SMF_TEMPORARY)
MD_MEMBER(an_paehHolder, "8").Flags(SMF_OWNED)
MD_OPERATION(DTFN_DESCRIBE, &AnimationDescription)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditAnimSet, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimSet, CResource, 2, MDO_CREATABLE)
MD_MEMBER(as_canAnimations, "1").Label("Animations").Flags(SMF_OWNED)
MD_MEMBER(as_peasEdit, "2").Flags(SMF_EDIT | SMF_OWNED)
MD_MEMBER(as_idAnimSetName, "3")
MD_HOOK(DTFN_POSTLOAD, AfterLoad)
MD_HOOK(DTFN_POSTCLONE, AfterCopy)
MD_END_CLASS();

// Frees the envelopes and the event holder, which is why the class forbids copying: a memberwise
// copy would free them twice.
CAnimation::~CAnimation() {
  an_caeAnimEnvelopes.DeleteAll();
  if (an_paehHolder != nullptr) memDelete(an_paehHolder);
}

// Merges envelopes with the same target into one row. With envelope 0 a rotation of "Hip", 1 a
// position of "Hip" and 2 a rotation of "Knee", the rows are Hip {-1, 1, 0, -1, -1} and Knee {-1,
// -1, 2, -1, -1}. The numbers index an_caeAnimEnvelopes, so reordering that container makes them
// wrong.
void CAnimation::BuildLookupTable() {
  // Lets a repeated call start over instead of adding to the old rows.
  an_aelEnvelopeLookupTable.ssa_ctUsed = 0;
  for (INDEX iEnvelope = 0; iEnvelope < an_caeAnimEnvelopes.Count(); iEnvelope++) {
    CAnimEnvelope *pae = an_caeAnimEnvelopes[iEnvelope];
    // An envelope without keys has nothing to give and would be read past its end.
    if (pae == nullptr || pae->GetKeyCount() == 0) continue;
    const INDEX iType = pae->GetEnvelopeType();
    // The type indexes el_aiEnvIndices, so a new envelope type must also raise ANI_ENVELOPE_TYPES.
    if (iType < 0 || iType >= ANI_ENVELOPE_TYPES) {
      DBG_CODEGUARD_ONCE();
      continue;
    }
    EnvelopeLookup *pel = nullptr;
    // A linear search, because the rows stay in order of first appearance until the sort at the
    // end.
    for (EnvelopeLookup &el : an_aelEnvelopeLookupTable) {
      if (el.el_idEnvelopeName == pae->ae_idTargetName) {
        pel = &el;
        break;
      }
    }
    if (pel == nullptr) {
      EnvelopeLookup elNew;
      elNew.el_idEnvelopeName = pae->ae_idTargetName;
      an_aelEnvelopeLookupTable.Push(elNew);
      // Points at the row in the table, since writing to elNew would no longer reach it.
      pel = &an_aelEnvelopeLookupTable[an_aelEnvelopeLookupTable.Count() - 1];
    }
    // If two envelopes share target and type, the later one wins.
    pel->el_aiEnvIndices[iType] = iEnvelope;
    // Needed for the guess in FindKeyFrame: keys at 0, 10 and 20 give a span of 21 and a count of
    // 3, so frame 10 yields 10 / 21 * 3 = 1.43, which is key 1.
    pae->UpdateFrameRange();
  }
  // Sorted last, as pel points into the table during the loop; moving whole rows leaves their
  // envelope indices valid.
  std::sort(an_aelEnvelopeLookupTable.begin(), an_aelEnvelopeLookupTable.end(),
            [](const EnvelopeLookup &el1, const EnvelopeLookup &el2) {
              return IdentBefore(el1.el_idEnvelopeName, el2.el_idEnvelopeName);
            });
}

CAnimSet::~CAnimSet() {
  as_canAnimations.DeleteAll();
  if (as_peasEdit != nullptr) memDeleteObject(as_peasEdit);
}

// If measuring the size throws a CException, the set is still counted, with size 0. The two sizes
// use different units: 2048 bytes give 2.0 in msr_fSizeKB and 2.048 in msr_fAnimationsSize.
CResourceStatistics CAnimSet::GetStatistics() {
  SLONG slBytes = 0;
  try {
    slBytes = objGetMemorySize(this);
  } catch (const CException &) {
    slBytes = 0;
  }
  CModelStatisticsRow msr;
  msr.msr_fSizeKB = FLOAT(slBytes) / 1024.0f;
  msr.msr_ctAnimSets = 1;
  msr.msr_fAnimationsSize = FLOAT(slBytes) * 0.001f;
  return mdlMakeStatistics(msr);
}

void CAnimSet::AfterLoad() {
  for (INDEX i = 0; i < as_canAnimations.Count(); i++) CheckAnimation(*this, as_canAnimations[i], i);
  BuildLookupTables(this);
}

// Runs no checks, so a missing animation or an empty envelope is passed over by the rebuild
// instead of refused.
void CAnimSet::AfterCopy() { BuildLookupTables(this); }

void BuildLookupTables(CAnimSet *pas) {
  if (pas == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < pas->as_canAnimations.Count(); i++) {
    if (pas->as_canAnimations[i] != nullptr) pas->as_canAnimations[i]->BuildLookupTable();
  }
}
