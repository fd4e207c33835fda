#pragma once
// The implementations behind CVariant (core/resources/Variant.h): one class per kind of value, each holding
// the value in its one field. The variant owns its implementation; the operations below return new
// implementations that the caller owns (a null result stands for no value and makes a void variant).
//
// Each operation is asked of the left operand, which recognises the right operand's kind by its data type;
// a pairing a kind does not handle gives no value or false. The quaternion and placement kinds also print a
// message on the console for the operations they do not have; an INDEX quotient that cannot be made (a zero
// divisor, the smallest INDEX divided by -1) gives no value with a message as well, while the other integer
// results wrap around in 32 bits.

#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "core/resources/MetaHandle.h"
#include "core/resources/SmartObject.h"

class CResource;

class CVariantImp : public CObject {
  MD_DECLARE_CLASS(CVariantImp)
public:
  // Copies the value of an implementation of the same kind into this one.
  virtual void Assign(const CVariantImp *pviOther) = 0;
  // A new implementation of the same kind holding the same value.
  virtual CVariantImp *Clone() const = 0;
  // Arithmetic: a new implementation, or null. The base gives a new void implementation.
  virtual CVariantImp *Negate() const;
  virtual CVariantImp *Add(const CVariantImp *pviOther) const;
  virtual CVariantImp *Subtract(const CVariantImp *pviOther) const;
  virtual CVariantImp *Multiply(const CVariantImp *pviOther) const;
  virtual CVariantImp *Divide(const CVariantImp *pviOther) const;
  // Comparison; false in the base.
  virtual BOOL IsEqual(const CVariantImp *pviOther) const;
  virtual BOOL IsGreater(const CVariantImp *pviOther) const;
  // Whether the value is usable; true in the base.
  virtual BOOL IsValid() const;
  // The data type of the held value, or null.
  virtual CDataType *GetValueType() const;
  // True only for the handle array.
  virtual BOOL IsArray() const;
  // The value as text; "" in the base.
  virtual CString ToString() const;
};

class CVariantImpVoid : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpVoid)
public:
  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  BOOL IsValid() const override;
};

class CVariantImpINDEX : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpINDEX)
public:
  INDEX vi_iValue = -1;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Negate() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpFLOAT : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpFLOAT)
public:
  FLOAT vi_fValue = 0.0f;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Negate() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpString : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpString)
public:
  CString vi_strString;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpHANDLE : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpHANDLE)
public:
  CMetaHandle vi_mh;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsValid() const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpMetaPointer : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpMetaPointer)
public:
  CMetaPointer vi_mp;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsValid() const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpResourcePointer : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpResourcePointer)
public:
  Ptr<CResource> vi_prs;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsValid() const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpMetaHandleArray : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpMetaHandleArray)
public:
  CStaticStackArray<CMetaHandle> vi_amh;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsValid() const override;
  CDataType *GetValueType() const override;
  BOOL IsArray() const override;
  CString ToString() const override;
};

class CVariantImpV3f : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpV3f)
public:
  Vector3f vi_vValue;

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Negate() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpQ : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpQ)
public:
  Quaternion4f vi_qValue = Quaternion4f::Identity();

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Negate() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

class CVariantImpQV : public CVariantImp {
  MD_DECLARE_CLASS(CVariantImpQV)
public:
  QuatVect vi_qvValue = QuatVect::Identity();

  void Assign(const CVariantImp *pviOther) override;
  CVariantImp *Clone() const override;
  CVariantImp *Negate() const override;
  CVariantImp *Add(const CVariantImp *pviOther) const override;
  CVariantImp *Subtract(const CVariantImp *pviOther) const override;
  CVariantImp *Multiply(const CVariantImp *pviOther) const override;
  CVariantImp *Divide(const CVariantImp *pviOther) const override;
  BOOL IsEqual(const CVariantImp *pviOther) const override;
  BOOL IsGreater(const CVariantImp *pviOther) const override;
  CDataType *GetValueType() const override;
  CString ToString() const override;
};

// The implementation of a kind when the given one is of that kind or derives from it (by the data types);
// null otherwise and for null.
template <class T> const T *vntAsKind(const CVariantImp *pvi) {
  if (pvi == nullptr || T::md_pdtClassType == nullptr) return nullptr;
  if (!mdtIsDerivedFrom(pvi->mdGetDataType(), T::md_pdtClassType)) return nullptr;
  // The data types agree; the C++ check keeps a broken registration from becoming a wrong cast.
  return dynamic_cast<const T *>(pvi);
}
