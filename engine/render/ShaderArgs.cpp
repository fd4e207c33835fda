/*
 * Describes the argument values and the base of argument sets to the metadata, and copies, clones
 * and fills them. The metadata does more than describe: FetchInputs walks the members registered
 * for a set's class, finds each labelled value by its offset and hands it to shaFetchInput with
 * the label as the name to look for. That function searches the top input frame and passes a match
 * to the value's virtual Copy. The frame must therefore be pushed before a set is filled, as
 * ExecShader does before it prepares the scratch set.
 */
#include "engine/render/ShaderArgs.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/TypeTable.h"
#include "engine/gfx/Texture.h"
#include "engine/render/ShaderModifiers.h"

MD_MODULE("Engine");

MD_BEGIN_CLASS(CShaderArgumentValue, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

// The label "value" is not an input name: FetchInputs reads the labels of the set's members and
// does not descend into the values themselves.
MD_BEGIN_CLASS(CShaderArgValBOOL, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("BOOL").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValFLOAT, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("FLOAT").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValSLONG, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("SLONG").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValVector3f, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("Vector3f").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValMatrix44f, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("Matrix44f").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValCOLOR, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Type("COLOR").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValUVMap, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValColorMap, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValTexture, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME | SMF_BROWSE | SMF_NONE | SMF_NEW)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValDepthCmp, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

MD_BEGIN_CLASS(CShaderArgValBlendType, CShaderArgumentValue, 1, MDO_CREATABLE)
  MD_MEMBER(value, "1").Label("value").Flags(SMF_SHOWOWNERNAME)
MD_END_CLASS();

// FetchInputs stops its walk before this class, so the labelled modifier list is not mistaken for
// an argument value.
MD_BEGIN_CLASS(CShaderArgs, CObject, 2, MDO_ABSTRACT)
  MD_MEMBER(sa_smlModifiers, "1").Label("Shader modifiers")
MD_END_CLASS();

MD_BEGIN_ENUM(GfxComp)
  MD_VALUE(GFX_NEVER)
  MD_VALUE(GFX_LESS)
  MD_VALUE(GFX_LESS_EQUAL)
  MD_VALUE(GFX_EQUAL)
  MD_VALUE(GFX_NOT_EQUAL)
  MD_VALUE(GFX_GREATER_EQUAL)
  MD_VALUE(GFX_GREATER)
  MD_VALUE(GFX_ALWAYS)
MD_END_ENUM();

MD_BEGIN_ENUM(GfuBlendType)
  MD_VALUE(GFU_BT_OPAQUE)
  MD_VALUE(GFU_BT_TRANSLUCENT)
  MD_VALUE(GFU_BT_SHADE)
  MD_VALUE(GFU_BT_ADD)
  MD_VALUE(GFU_BT_ADDALPHA)
  MD_VALUE(GFU_BT_MULTIPLY)
  MD_VALUE(GFU_BT_INVMULTIPLY)
MD_END_ENUM();

namespace {

// The value of another argument value of the same class, or a report and null.
template <class T> const T *SameClass(const CShaderArgumentValue &sav) {
  // Casting the address gives null on a mismatch where casting the reference would throw, so Copy
  // can leave its value as it was: a FLOAT copied onto a BOOL changes nothing.
  const T *p = dynamic_cast<const T *>(&sav);
  if (p == nullptr) DBG_CODEGUARD_ONCE();
  return p;
}

// Default-constructs a T and fills it through T's own Copy, whose class check passes because both
// are T. T is the class whose Clone was called, so a class derived from a value class needs its
// own Clone, or it would be cloned as its base.
template <class T> CShaderArgumentValue *CloneValue(const T &sav) {
  T *p = memNew<T>();
  p->Copy(sav);
  return p;
}

} // namespace

void CShaderArgValBOOL::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValBOOL>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValBOOL::Clone() const { return CloneValue(*this); }

void CShaderArgValFLOAT::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValFLOAT>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValFLOAT::Clone() const { return CloneValue(*this); }

void CShaderArgValSLONG::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValSLONG>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValSLONG::Clone() const { return CloneValue(*this); }

void CShaderArgValVector3f::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValVector3f>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValVector3f::Clone() const { return CloneValue(*this); }

void CShaderArgValMatrix44f::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValMatrix44f>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValMatrix44f::Clone() const { return CloneValue(*this); }

void CShaderArgValCOLOR::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValCOLOR>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValCOLOR::Clone() const { return CloneValue(*this); }

void CShaderArgValUVMap::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValUVMap>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValUVMap::Clone() const { return CloneValue(*this); }

void CShaderArgValColorMap::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValColorMap>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValColorMap::Clone() const { return CloneValue(*this); }

// Assigning the counted pointer also gives up this value's reference to the texture it held
// before.
void CShaderArgValTexture::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValTexture>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValTexture::Clone() const { return CloneValue(*this); }

void CShaderArgValDepthCmp::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValDepthCmp>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValDepthCmp::Clone() const { return CloneValue(*this); }

void CShaderArgValBlendType::Copy(const CShaderArgumentValue &sav) {
  if (const auto *p = SameClass<CShaderArgValBlendType>(sav)) value = p->value;
}
CShaderArgumentValue *CShaderArgValBlendType::Clone() const { return CloneValue(*this); }

void shaFetchInput(IDENT idName, CShaderArgumentValue *psav) {
  if (psav == nullptr || shaGetInputFrameCount() == 0) return;
  // The value's actual class, not the abstract base. Types are compared by address, so an input of
  // a related class does not match.
  CDataType *pdt = psav->mdGetDataType();
  if (idName.IsEmpty()) return;
  const INDEX ctInputs = shaGetInputCount();
  for (INDEX i = 0; i < ctInputs; i++) {
    const CShaderInput &si = shaGetInput(i);
    // Name and class must both match. With a FLOAT and then a COLOR published under one name, a
    // COLOR value passes over the first and takes the second.
    if (si.si_idName != idName || si.si_pdtType != pdt) continue;
    // A value fetched onto itself (a set whose own value was published) has nothing to copy.
    if (si.si_psavValue != psav) psav->Copy(*si.si_psavValue);
    // The first match ends the search even when nothing was copied, so a later input of the same
    // name and class cannot replace it.
    return;
  }
}

void CShaderArgs::FetchInputs() {
  CDataType *pdtArgs = CShaderArgs::md_pdtClassType;
  CDataType *pdtValue = CShaderArgumentValue::md_pdtClassType;
  // Class chains are short; the bound keeps a chain that loops (a damaged script class) from hanging.
  constexpr INDEX MAX_CLASS_DEPTH = 256;
  INDEX iDepth = 0;
  // Runs from the set's own class towards its bases, so inherited arguments are filled too. A type
  // that is not a struct gives null here and the loop does not run.
  for (CDataType_Struct *pdts = dynamic_cast<CDataType_Struct *>(mdGetDataType());
       pdts != nullptr && pdts != pdtArgs; pdts = pdts->GetBase()) {
    // The count rises before the test, so 256 classes are handled and the 257th ends the walk.
    // Values fetched up to then keep their new contents.
    if (++iDepth > MAX_CLASS_DEPTH) {
      DBG_CODEGUARD_ONCE();
      return;
    }
    for (INDEX iMember = 0; iMember < pdts->dst_ctMembers; iMember++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[iMember];
      // Tested before the type, so a member without a label may be of any type without causing a
      // report.
      if (sm.sm_idLabel.IsEmpty()) continue;
      // Argument classes declare only embedded values; a class made elsewhere (a script) that declares
      // anything else must not have its bytes read as a value.
      CDataType *pdtMember = sm.sm_tpType.GetType();
      // Only this member is skipped; the rest of the set is still filled.
      if (pdtMember == nullptr || !mdtIsDerivedFrom(pdtMember, pdtValue)) {
        DBG_CODEGUARD_ONCE();
        continue;
      }
      // The offset counts bytes from the start of the set, hence the step through UBYTE. The
      // result is used for virtual calls, so the type check above has to come first.
      auto *psav = reinterpret_cast<CShaderArgumentValue *>(reinterpret_cast<UBYTE *>(this) + sm.sm_slOffset);
      // Without a matching input the value stays as it is, which for a scratch set is what
      // PrepareArgs copied into it.
      shaFetchInput(sm.sm_idLabel, psav);
    }
  }
}
