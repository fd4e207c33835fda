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

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/SmartObject.h"

class CTexture;

class CShaderArgumentValue : public CObject {
  MD_DECLARE_CLASS(CShaderArgumentValue)
public:
  // Copies the value of another value of the same class.
  virtual void Copy(const CShaderArgumentValue &sav) = 0;
  // A new value of the same class with this value, owned by the caller.
  virtual CShaderArgumentValue *Clone() const = 0;
};

class CShaderArgValSLONG : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValSLONG)
public:
  SLONG value = 0;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValBOOL : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValBOOL)
public:
  BOOL value = FALSE;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

class CShaderArgValCOLOR : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValCOLOR)
public:
  COLOR value = 0;
  void Copy(const CShaderArgumentValue &sav) override;
  CShaderArgumentValue *Clone() const override;
};

// The name of the vertex stream that carries a set of texture coordinates.
class CShaderArgValUVMap : public CShaderArgumentValue {
  MD_DECLARE_CLASS(CShaderArgValUVMap)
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

// The base of argument sets; it holds nothing that a copy takes over.
class CShaderArgs : public CObject {
  MD_DECLARE_CLASS(CShaderArgs)
public:
  // Copies every argument value of another set of the same class.
  virtual void CopyFrom(const CShaderArgs &sa) = 0;
  // A new set of the same class with the same values, owned by the caller (memDeleteObject).
  virtual CShaderArgs *Clone() const = 0;
};
