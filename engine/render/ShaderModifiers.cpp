#include "engine/render/ShaderModifiers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "engine/render/ShaderArgs.h"

#include <vector>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CShaderModifier, CObject, 2, MDO_ABSTRACT)
  MD_MEMBER(sm_ulPlatforms, "1").Label("Platforms").Type("EPlatform")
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

CShaderModifierList::~CShaderModifierList() { sml_csmModifiers.DeleteAll(); }

void CShaderModifierList::Copy(const CShaderModifierList &smlOther) {
  if (&smlOther == this) return;
  sml_csmModifiers.DeleteAll();
  for (INDEX i = 0; i < smlOther.sml_csmModifiers.Count(); i++) {
    const CShaderModifier *psm = smlOther.sml_csmModifiers[i];
    if (psm != nullptr) sml_csmModifiers.Add(psm->Clone());
  }
}

CShaderModifierList *CShaderModifierList::Clone(const CShaderModifierList &smlOther) {
  if (smlOther.sml_csmModifiers.Count() == 0) return nullptr;
  CShaderModifierList *psml = memNew<CShaderModifierList>();
  psml->Copy(smlOther);
  return psml;
}

void shaPushInputs(CShaderModifierList *psml) {
  std::vector<CInputFrame> &afr = Frames();
  CInputFrame frNew;
  if (!afr.empty()) frNew = afr.back();
  afr.push_back(std::move(frNew));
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
      if (si.si_idName == idSource && si.si_pdtType == pdt) {
        si.si_idName = idDestination;
        return;
      }
    }
  }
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
  return Frames().back()[size_t(iInput)];
}
