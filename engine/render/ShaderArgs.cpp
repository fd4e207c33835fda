#include "engine/render/ShaderArgs.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Texture.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CShaderArgumentValue, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValSLONG, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("SLONG").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValBOOL, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("BOOL").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValCOLOR, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("COLOR").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValUVMap, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValTexture, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME | SMF_BROWSE | SMF_NONE | SMF_NEW)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgs, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

// The value of another argument value of the same class, or a report and null.
template <class T> const T *SameClass(const CShaderArgumentValue &sav) {
  const T *p = dynamic_cast<const T *>(&sav);
  if (p == nullptr) DBG_CODEGUARD_ONCE();
  return p;
}

template <class T> CShaderArgumentValue *CloneValue(const T &sav) {
  T *p = memNew<T>();
  p->Copy(sav);
  return p;
}

} // namespace

void CShaderArgValSLONG::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValSLONG>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValSLONG::Clone() const { return CloneValue(*this); }

void CShaderArgValBOOL::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValBOOL>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValBOOL::Clone() const { return CloneValue(*this); }

void CShaderArgValCOLOR::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValCOLOR>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValCOLOR::Clone() const { return CloneValue(*this); }

void CShaderArgValUVMap::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValUVMap>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValUVMap::Clone() const { return CloneValue(*this); }

void CShaderArgValTexture::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValTexture>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValTexture::Clone() const { return CloneValue(*this); }
