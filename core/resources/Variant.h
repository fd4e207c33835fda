#pragma once
// CVariant: the engine's generic value. It holds one value of a closed set of kinds: nothing (void), an
// INDEX, a FLOAT, a string, a handle with its type (CMetaHandle), a (type, pointer) pair (CMetaPointer), a
// counted resource pointer, an array of handles with their types, a vector, a quaternion or a placement.
//
// A variant is one pointer to the implementation it owns (core/resources/VariantImp.h), whose class is the
// kind of the value; an empty variant owns a void implementation. Copying a variant clones the value. The
// kind of a variant never changes in place: assignment replaces the whole implementation.
//
// Command and event arguments, the macro language's values and the generic function call
// (core/resources/GenericFunctionCall.h) all pass variants. Nothing here throws: a getter asked for another
// kind returns its fallback, an operation on kinds that do not combine gives a void variant or false.

#include "core/base/Quaternion.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/resources/MetaHandle.h"
#include "core/resources/SmartObject.h"

class CObject;
class CResource;
class CVariantImp;

class CVariant {
  MD_DECLARE_STRUCT(CVariant)
public:
  // A void variant.
  CVariant();
  // Takes ownership of the implementation; null gives a void variant.
  explicit CVariant(CVariantImp *pvi);
  // Holds a clone of the other's value.
  CVariant(const CVariant &vnt);
  CVariant &operator=(const CVariant &vnt);
  ~CVariant();

  static CDataType *GetStaticDataType() { return md_pdtClassType; }

  // The implementation, never null.
  const CVariantImp *GetImplementation() const { return vnt_pviVariantImp; }

  // Kind tests: the implementation's class is exactly that kind's.
  BOOL IsVoid() const;
  BOOL IsINDEX() const;
  BOOL IsFLOAT() const;
  BOOL IsString() const;
  BOOL IsHANDLE() const;
  BOOL IsMetaPointer() const;
  BOOL IsResourcePointer() const;
  BOOL IsMetaHandleArray() const;
  // Whether the value is usable (false for void, a stale handle, a null pointer, an empty array).
  BOOL IsValid() const;
  // The value as text.
  CString ToString() const;

  // Typed constructors.
  static CVariant FromINDEX(INDEX i);
  static CVariant FromFLOAT(FLOAT f);
  static CVariant FromString(const char *str);
  static CVariant FromHandle(const CMetaHandle &mh);
  static CVariant FromMetaPointer(const CMetaPointer &mp);
  // The variant adds its own reference.
  static CVariant FromResourcePointer(const Ptr<CResource> &prs);
  static CVariant FromV3f(const Vector3f &v);
  static CVariant FromQ(const Quaternion4f &q);
  static CVariant FromQV(const QuatVect &qv);
  // A handle array: for each object its handle (made on first request) and its class; for a null entry the
  // empty pair.
  static CVariant FromObjects(const CStaticStackArray<CObject *> &apObjects);

  // Typed getters; another kind gives the fallback (0, 0.0, "", the empty pair, null, the zero vector, the
  // identity). No conversion between kinds happens here.
  INDEX GetINDEX() const;
  FLOAT GetFLOAT() const;
  // Valid while the variant is unchanged.
  const CString &GetString() const;
  CMetaHandle GetHandle() const;
  CMetaPointer GetMetaPointer() const;
  Ptr<CResource> GetResourcePointer() const;
  Vector3f GetV3f() const;
  Quaternion4f GetQ() const;
  QuatVect GetQV() const;

  // Handle arrays. The count is 0 and the array empty for another kind; an index out of range of an array
  // is a broken expectation (reported once) and gives the empty pair.
  static INDEX GetMetaHandleCount(const CVariant &vnt);
  static CMetaHandle GetMetaHandleAt(const CVariant &vnt, INDEX i);
  static CStaticStackArray<CMetaHandle> GetMetaHandleArray(const CVariant &vnt);
  // The objects of a handle (one entry) or a handle array (one per element): the object the handle resolves
  // to when its recorded type is a class derived from CObject, else null.
  static CStaticStackArray<CObject *> GetObjects(const CVariant &vnt);

private:
  template <class T> BOOL IsKind() const;
  template <class T> const T *AsKind() const;

  CVariantImp *vnt_pviVariantImp;
};

// Comparison and arithmetic, by the left operand's kind. The rules are asymmetric: a < b asks b whether it is
// greater than a; !=, >= and <= are the negations of the underlying tests.
bool operator==(const CVariant &vnt1, const CVariant &vnt2);
bool operator!=(const CVariant &vnt1, const CVariant &vnt2);
bool operator>(const CVariant &vnt1, const CVariant &vnt2);
bool operator<(const CVariant &vnt1, const CVariant &vnt2);
bool operator>=(const CVariant &vnt1, const CVariant &vnt2);
bool operator<=(const CVariant &vnt1, const CVariant &vnt2);
CVariant operator+(const CVariant &vnt1, const CVariant &vnt2);
CVariant operator-(const CVariant &vnt1, const CVariant &vnt2);
CVariant operator*(const CVariant &vnt1, const CVariant &vnt2);
CVariant operator/(const CVariant &vnt1, const CVariant &vnt2);
CVariant operator-(const CVariant &vnt);

// A list of variants: the arguments of a generic function call, a command or an event.
struct CVariantList {
  MD_DECLARE_STRUCT(CVariantList)
public:
  CStaticStackArray<CVariant> vl_avnt;

  INDEX Count() const { return vl_avnt.Count(); }
  void Add(const CVariant &vnt) { vl_avnt.Push(vnt); }
  // Destroys every variant and frees the storage.
  void Clear() { vl_avnt.Clear(); }
};
