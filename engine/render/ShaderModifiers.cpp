/*
 * Computes argument values at draw time and keeps them, by name and class, in a stack of input
 * frames. shaPushInputs copies the top frame and runs the modifiers of a list in order. Each one
 * hands shaSetInput the address of a value object it owns, which either joins the top frame or
 * gives way to an input that is renamed. Readers go through the top frame by index until
 * shaPopInputs drops it. Since entries are bare addresses, a list must neither die nor be copied
 * over while a frame that names its values is on the stack.
 */
#include "engine/render/ShaderModifiers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/ObjectCloning.h"
#include "engine/model/Graph.h"
#include "engine/render/ShaderArgs.h"

#include <cmath>

#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CShaderModifier, CObject, 2, MDO_ABSTRACT)
  MD_MEMBER(sm_ulPlatforms, "1").Label("Platforms").Type("EPlatform")
MD_END_CLASS();

MD_BEGIN_CLASS(CConstantShaderModifier, CShaderModifier, 1, MDO_CREATABLE)
  MD_MEMBER(csm_idSrc, "1").Label("Source")
  MD_MEMBER(csm_idDst, "2").Label("Destination")
  MD_MEMBER(csm_psav, "3").Label("Value").Flags(SMF_OWNED | SMF_DELETE | SMF_NEW)
  MD_DISPLAY_NAME("Constant Shader")
MD_END_CLASS();

MD_BEGIN_CLASS(CFloatGraphShaderModifier, CShaderModifier, 1, MDO_CREATABLE)
  MD_MEMBER(fgsm_idSrc, "1").Label("Source")
  MD_MEMBER(fgsm_idDst, "2").Label("Destination")
  MD_MEMBER(fgsm_pgrGraph, "3").Label("Graph").Flags(SMF_OWNED | SMF_NEW)
  MD_MEMBER(fgsm_fLoopPeriod, "4").Label("Loop period")
  MD_MEMBER(fgsm_savfValue, "5")
  MD_DISPLAY_NAME("Float graph shader")
MD_END_CLASS();

MD_BEGIN_CLASS(CGradientShaderModifier, CShaderModifier, 1, MDO_CREATABLE)
  MD_MEMBER(gsm_idSrc, "1").Label("Source")
  MD_MEMBER(gsm_idDst, "2").Label("Destination")
  MD_MEMBER(gsm_gradGradient, "3").Label("Gradient")
  MD_MEMBER(gsm_fLoopPeriod, "4").Label("Loop period")
  MD_MEMBER(gsm_savcColor, "5")
  MD_DISPLAY_NAME("Gradient shader")
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderModifierList, void, 2, MDO_CREATABLE)
  MD_MEMBER(sml_csmModifiers, "1").Label("Modifiers").Flags(SMF_OWNED | SMF_REARRANGE | SMF_RESIZE | SMF_DELETE | SMF_NEW)
MD_END_CLASS();

namespace {

using CInputFrame = std::vector<CShaderInput>;

std::vector<CInputFrame> &Frames() {
  static std::vector<CInputFrame> s_afr;
  return s_afr;
}

} // namespace

void CShaderModifier::Bake(CModelInstance *, const FLOAT[12]) {}

namespace {

// Null when the other modifier is of a different class; the Copy methods then return before they
// touch a member.
template <class T> const T *SameModifier(const CShaderModifier &sm) {
  const T *p = dynamic_cast<const T *>(&sm);
  if (p == nullptr) DBG_CODEGUARD_ONCE();
  return p;
}

template <class T> CShaderModifier *CloneModifier(const T &sm) {
  T *p = memNew<T>();
  p->Copy(sm);
  return p;
}

} // namespace

FLOAT shaLoopParameter(Time tm, FLOAT fPeriod) {
  // The test is negated so that a period that is not a number fails it as well.
  if (!(fPeriod > 0.0f) || !std::isfinite(fPeriod)) return 0.0f;
  // Time is 32.32 fixed point, so 5.5 s with a period of 2 gives a low part of 0.5 and whole
  // seconds of 5: 0.5 + 0 + 1 = 1.5, and 1.5 / 2 = 0.75.
  const FLOAT fLow = FLOAT(DOUBLE(tm.GetFraction()) / 4294967296.0);
  const SLONG slHigh = SLONG(tm.value >> 32);
  // Each half has at most 16 significant bits and converts exactly, where a whole count of seconds
  // above 2^24 would be rounded.
  const FLOAT fHighUpper = FLOAT(slHigh & SLONG(0xFFFF0000));
  const FLOAT fHighLower = FLOAT(slHigh & 0xFFFF);
  // Each remainder is smaller than the period but their sum can near three periods, hence the
  // second fmod below.
  const FLOAT fSum = std::fmod(fLow, fPeriod) + std::fmod(fHighUpper, fPeriod) + std::fmod(fHighLower, fPeriod);
  FLOAT fX = std::fmod(fSum, fPeriod) / fPeriod;
  // A negative upper half leaves a negative remainder; the loop wraps it into [0, 1).
  if (fX < 0.0f) fX += 1.0f;
  // Adding 1 to a tiny negative remainder can round to exactly 1, which lies outside the range and
  // wraps to 0.
  return fX < 1.0f ? fX : 0.0f;
}

CConstantShaderModifier::~CConstantShaderModifier() { memDeleteObject(csm_psav); }

void CConstantShaderModifier::Copy(const CShaderModifier &smOther) {
  const auto *p = SameModifier<CConstantShaderModifier>(smOther);
  if (p == nullptr || p == this) return;
  csm_idSrc = p->csm_idSrc;
  csm_idDst = p->csm_idDst;
  // The value is cloned, never shared, because each modifier deletes its own.
  CShaderArgumentValue *psavNew = p->csm_psav != nullptr ? p->csm_psav->Clone() : nullptr;
  memDeleteObject(csm_psav);
  csm_psav = psavNew;
}

CShaderModifier *CConstantShaderModifier::Clone() const { return CloneModifier(*this); }

void CConstantShaderModifier::Apply() {
  // Without a value not even the renaming in shaSetInput takes place: an input under the source
  // name keeps that name.
  if (csm_psav != nullptr) shaSetInput(csm_idSrc, csm_idDst, csm_psav);
}

CFloatGraphShaderModifier::CFloatGraphShaderModifier() : fgsm_pgrGraph(memNew<CValueGraph>(0.0f)) {}

CFloatGraphShaderModifier::~CFloatGraphShaderModifier() { memDeleteObject(fgsm_pgrGraph); }

void CFloatGraphShaderModifier::Copy(const CShaderModifier &smOther) {
  const auto *p = SameModifier<CFloatGraphShaderModifier>(smOther);
  if (p == nullptr || p == this) return;
  fgsm_idSrc = p->fgsm_idSrc;
  fgsm_idDst = p->fgsm_idDst;
  fgsm_fLoopPeriod = p->fgsm_fLoopPeriod;
  CGraph *pgrNew = nullptr;
  if (p->fgsm_pgrGraph != nullptr) {
    CMetaPointer mpTarget;
    // Cloning goes by the graph's run-time data type, so a graph of a derived class keeps its
    // class.
    const CMetaPointer mp = objCloneObject(mpTarget, p->fgsm_pgrGraph->mdGetDataType(), p->fgsm_pgrGraph);
    pgrNew = static_cast<CGraph *>(mp.mp_pObject);
  }
  memDeleteObject(fgsm_pgrGraph);
  fgsm_pgrGraph = pgrNew;
}

CShaderModifier *CFloatGraphShaderModifier::Clone() const { return CloneModifier(*this); }

void CFloatGraphShaderModifier::Apply() {
  // Without a graph (a file may leave it out) the output is 0 rather than a stale value.
  const FLOAT fX = shaLoopParameter(aniCurrentTime, fgsm_fLoopPeriod);
  fgsm_savfValue.value = fgsm_pgrGraph != nullptr ? fgsm_pgrGraph->GetValue(fX) : 0.0f;
  // The frame receives the member's address, so applying this modifier again changes what every
  // frame holding that entry reads.
  shaSetInput(fgsm_idSrc, fgsm_idDst, &fgsm_savfValue);
}

void CGradientShaderModifier::Copy(const CShaderModifier &smOther) {
  const auto *p = SameModifier<CGradientShaderModifier>(smOther);
  if (p == nullptr || p == this) return;
  gsm_idSrc = p->gsm_idSrc;
  gsm_idDst = p->gsm_idDst;
  gsm_fLoopPeriod = p->gsm_fLoopPeriod;
  gsm_gradGradient.grad_ackfColorKeyFrames = p->gsm_gradGradient.grad_ackfColorKeyFrames;
}

CShaderModifier *CGradientShaderModifier::Clone() const { return CloneModifier(*this); }

void CGradientShaderModifier::Apply() {
  gsm_savcColor.value = gsm_gradGradient.GetColor(shaLoopParameter(aniCurrentTime, gsm_fLoopPeriod));
  shaSetInput(gsm_idSrc, gsm_idDst, &gsm_savcColor);
}

CShaderModifierList::~CShaderModifierList() { sml_csmModifiers.DeleteAll(); }

// Replaces the list with clones. Empty slots are dropped, so positions can shift: (A, null, B)
// becomes (A, B).
void CShaderModifierList::Copy(const CShaderModifierList &smlOther) {
  if (&smlOther == this) return;
  sml_csmModifiers.DeleteAll();
  for (INDEX i = 0; i < smlOther.sml_csmModifiers.Count(); i++) {
    const CShaderModifier *psm = smlOther.sml_csmModifiers[i];
    if (psm != nullptr) sml_csmModifiers.Add(psm->Clone());
  }
}

CShaderModifierList *CShaderModifierList::Clone(const CShaderModifierList &smlOther) {
  // An empty list clones to null, which shaPushInputs accepts. A list of nothing but empty slots
  // still counts as filled and gives a new, empty list.
  if (smlOther.sml_csmModifiers.Count() == 0) return nullptr;
  CShaderModifierList *psml = memNew<CShaderModifierList>();
  psml->Copy(smlOther);
  return psml;
}

void shaPushInputs(CShaderModifierList *psml) {
  std::vector<CInputFrame> &afr = Frames();
  CInputFrame frNew;
  // A copy, so that what this list adds or renames never reaches the frame below and is undone by
  // the pop.
  if (!afr.empty()) frNew = afr.back();
  afr.push_back(std::move(frNew));
  // The frame is already pushed at this point, so a null list needs its pop too.
  if (psml == nullptr) return;
  // A list read from a file may hold empty slots.
  for (INDEX i = 0; i < psml->sml_csmModifiers.Count(); i++) {
    if (CShaderModifier *psm = psml->sml_csmModifiers[i]) psm->Apply();
  }
}

void shaPopInputs() {
  if (!Frames().empty()) Frames().pop_back();
}

void shaSetInput(IDENT idSource, IDENT idDestination, CShaderArgumentValue *psav) {
  if (Frames().empty() || psav == nullptr) return;
  CInputFrame &fr = Frames().back();
  CDataType *pdt = psav->mdGetDataType();
  if (!idSource.IsEmpty()) {
    for (CShaderInput &si : fr) {
      // The class must match exactly; a value of a derived class is not taken. A renamed input
      // keeps the outer value, and its old name is gone from this frame.
      if (si.si_idName == idSource && si.si_pdtType == pdt) {
        si.si_idName = idDestination;
        return;
      }
    }
  }
  // Nothing looks for an entry that already has the destination name, so a frame can hold two
  // inputs of one name and class.
  fr.push_back(CShaderInput{idDestination, psav, pdt});
}

INDEX shaGetInputFrameCount() { return INDEX(Frames().size()); }

INDEX shaGetInputCount() { return Frames().empty() ? 0 : INDEX(Frames().back().size()); }

const CShaderInput &shaGetInput(INDEX iInput) {
  static const CShaderInput s_siNone;
  if (iInput < 0 || iInput >= shaGetInputCount()) {
    DBG_CODEGUARD_ONCE();
    return s_siNone;
  }
  // The reference points into the frame's storage: do not keep it across a push, a pop or
  // shaSetInput.
  return Frames().back()[size_t(iInput)];
}
