#pragma once
// Shader arguments. Every shader takes its parameters as one object of a class derived from CShaderArgs: a
// set of typed argument values, each an object of a CShaderArgumentValue class. A shader keeps a default set
// and a scratch set of its own class (Shader.h); callers fill a set of that class and hand it to ExecShader.
//
//   CTextureLayerShaderArgs *ptlsa = ...;
//   ptlsa->tlsa_valTexture.value = ptx;
//   ptlsa->tlsa_valTint.value = 0xFFFFFFFF;
//
// A value's Copy takes another value of the same class only; a value of another class is a broken
// expectation of the caller (reported, nothing copied). Sets copy the same way.
//
// While a shader runs, its set is filled by name from the shader inputs of the top input frame
// (ShaderModifiers.h): each argument value whose member label names an input of the value's own class
// takes that input's value (FetchInputs).

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/GfxFunctionTable.h"

class CTexture;

// An owning list of modifiers (ShaderModifiers.h); declared here because argument sets embed one.
class CShaderModifier;
class CShaderModifierList {
  MD_DECLARE_STRUCT(CShaderModifierList)
public:
  CDynamicContainer<CShaderModifier> sml_csmModifiers;

  CShaderModifierList() = default;
  // Modifiers are owned: a list copies through Copy, never by sharing pointers.
  CShaderModifierList(const CShaderModifierList &) = delete;
  CShaderModifierList &operator=(const CShaderModifierList &) = delete;
  ~CShaderModifierList();

  // Deletes this list's modifiers and appends a clone of each of the other's, in order.
  void Copy(const CShaderModifierList &smlOther);
  // A new list holding clones of the other's modifiers, owned by the caller; null for an empty list.
  static CShaderModifierList *Clone(const CShaderModifierList &smlOther);
};

MD_DECLARE_ENUM(GfxComp);
MD_DECLARE_ENUM(GfuBlendType);

class CShaderArgumentValue : public CObject {
  MD_DECLARE_CLASS(CShaderArgumentValue)
public:
  // Copies the value of another value of the same class.
  virtual void Copy(const CShaderArgumentValue &sav) = 0;
  // A new value of the same class with this value, owned by the caller.
  virtual CShaderArgumentValue *Clone() const = 0;
};

class CShaderArgValBOOL : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValBOOL)
public:
  BOOL value = FALSE;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValFLOAT : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValFLOAT)
public:
  FLOAT value = 0.0f;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValSLONG : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValSLONG)
public:
  SLONG value = 0;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValVector3f : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValVector3f)
public:
  Vector3f value;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// Every element 0 until set.
class CShaderArgValMatrix44f : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValMatrix44f)
public:
  Matrix44f value;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// Opaque white until set.
class CShaderArgValCOLOR : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValCOLOR)
public:
  COLOR value = 0xFFFFFFFF;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// The name of the input array that carries a set of texture coordinates.
class CShaderArgValUVMap : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValUVMap)
public:
  IDENT value;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// The name of the input array that carries vertex colours.
class CShaderArgValColorMap : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValColorMap)
public:
  IDENT value;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// A counted reference: copies share the texture.
class CShaderArgValTexture : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValTexture)
public:
  Ptr<CTexture> value;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValDepthCmp : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValDepthCmp)
public:
  GfxComp value = GFX_LESS_EQUAL;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValBlendType : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValBlendType)
public:
  GfuBlendType value = GFU_BT_OPAQUE;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// The base of argument sets. Its modifiers compute values each time the shader runs; they belong to the set
// where the preset put them, so copies and clones of a set never take them over.
class CShaderArgs : public CObject {
  MD_DECLARE_CLASS(CShaderArgs)
public:
  CShaderModifierList sa_smlModifiers;

  CShaderArgs() = default;
  CShaderArgs(const CShaderArgs &) = delete;
  CShaderArgs &operator=(const CShaderArgs &) = delete;
  // Copies every argument value of another set of the same class.
  virtual void Copy(const CShaderArgs &sa) = 0;
  // A new set of the same class with the same values, owned by the caller (memDeleteObject).
  virtual CShaderArgs *Clone() const = 0;
  // Overwrites the argument values that the top input frame supplies. Every member of a class derived from
  // this one is an embedded argument value; its label is the name of the input that supplies it, and a
  // member without a label is never supplied.
  void FetchInputs();
};

// Copies the first input of the top frame that has the name and the value's class into the value; the value
// keeps its contents when there is none, when the name is empty or when no frame is pushed.
void shaFetchInput(IDENT idName, CShaderArgumentValue *psav);
