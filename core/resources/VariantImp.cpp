// The value side of the variant kinds: copying, validity, the type of the value and its text. The arithmetic
// and comparison are in VariantArithmetic.cpp.

#include "core/resources/VariantImp.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"

#include <cstdint>

namespace {

// A new implementation of a kind with its default value, then the source's value.
template <class T> CVariantImp *CloneOf(const T *pviSource) {
  // memNew makes exactly a T, and each Clone passes its own this, so the copy has the class that
  // the calling Clone belongs to. That is also why the Assign below passes the kind check. The
  // caller owns the result.
  T *pvi = memNew<T>();
  pvi->Assign(pviSource);
  return pvi;
}

// The other implementation as this kind; a different kind is a broken expectation.
template <class T> const T *SameKind(const CVariantImp *pviOther) {
  // The cast accepts a class derived from T as well, and a null argument comes out as null, so
  // null is reported in the same way as a foreign kind.
  const T *pvi = dynamic_cast<const T *>(pviOther);
  // After the report null goes back to Assign, whose if then skips the copy: the target keeps the
  // value it had.
  if (pvi == nullptr) DBG_CODEGUARD_ONCE();
  return pvi;
}

// The FLOAT nearest to 180/pi: radians to degrees.
constexpr FLOAT RAD_TO_DEG = 57.295776f;

// An address in the text form: hexadecimal with the "0x" prefix, at least eight characters. The whole
// address is printed; a 64-bit one does not fit the 32 bits of the original form.
CString AddressText(const void *p) {
  // Going through uintptr_t to UQUAD gives the formatter the same 64-bit argument on every host. A
  // null address is formatted like any other.
  return strPrintF("%1", fmtSpec(UQUAD(reinterpret_cast<uintptr_t>(p)), "#08X"));
}

// The type part of a handle's or a pair's text.
CString TypeText(const CDataType *pdt) {
  // Both results end in ": ", so callers append the address without looking at which one they got.
  // A handle without a type reads "NULL data type: " and then its address.
  if (pdt == nullptr) return "NULL data type: ";
  return CString(pdt->GetNameText()) + ": ";
}

// The Euler angles of a quaternion in degrees.
Vector3f DegreesOf(const Quaternion4f &q) {
  // The conversion yields radians, so each component is scaled on its own: 1.5707964 becomes about
  // 90.
  const Vector3f vRadians = mthEulerFromQuaternion(q);
  return Vector3f{vRadians.x * RAD_TO_DEG, vRadians.y * RAD_TO_DEG, vRadians.z * RAD_TO_DEG};
}

} // namespace

// ---- defaults of the base --------------------------------------------------------------------------------

CVariantImp *CVariantImp::Negate() const { return memNew<CVariantImpVoid>(); }
// The handle, pointer, resource and handle array kinds do not override the arithmetic and end up
// here. The operand is not looked at, and the result is a fresh void implementation that the
// caller must release, not null.
CVariantImp *CVariantImp::Add(const CVariantImp *) const { return memNew<CVariantImpVoid>(); }
CVariantImp *CVariantImp::Subtract(const CVariantImp *) const { return memNew<CVariantImpVoid>(); }
CVariantImp *CVariantImp::Multiply(const CVariantImp *) const { return memNew<CVariantImpVoid>(); }
CVariantImp *CVariantImp::Divide(const CVariantImp *) const { return memNew<CVariantImpVoid>(); }
// Of the kinds in the header only void keeps this default, so two void values do not compare
// equal, nor does one with itself.
BOOL CVariantImp::IsEqual(const CVariantImp *) const { return FALSE; }
// For kinds that keep this default neither of two values is greater, so a false answer must not be
// read as "less or equal".
BOOL CVariantImp::IsGreater(const CVariantImp *) const { return FALSE; }
// Numbers, strings, vectors, quaternions and placements keep this default: an INDEX of -1 or an
// empty string still counts as valid.
BOOL CVariantImp::IsValid() const { return TRUE; }
CDataType *CVariantImp::GetValueType() const { return nullptr; }
BOOL CVariantImp::IsArray() const { return FALSE; }
CString CVariantImp::ToString() const { return ""; }

// ---- void ------------------------------------------------------------------------------------------------

void CVariantImpVoid::Assign(const CVariantImp *) {}
// Void has no field, and its Assign ignores the operand without a kind check, so cloning it comes
// down to making a new object.
CVariantImp *CVariantImpVoid::Clone() const { return CloneOf(this); }
// This separates the void result of an unsupported operation from a real value, since the base
// would answer TRUE.
BOOL CVariantImpVoid::IsValid() const { return FALSE; }

// ---- INDEX -----------------------------------------------------------------------------------------------

void CVariantImpINDEX::Assign(const CVariantImp *pviOther) {
  // The value is read only through the checked pointer; with another kind vi_iValue stays as it
  // was.
  if (const CVariantImpINDEX *pvi = SameKind<CVariantImpINDEX>(pviOther)) vi_iValue = pvi->vi_iValue;
}
CVariantImp *CVariantImpINDEX::Clone() const { return CloneOf(this); }
// The type is looked up by name at each call, so the string has to match the name in the type
// table. The same holds for the other kinds that name their type.
CDataType *CVariantImpINDEX::GetValueType() const { return mdtFindTypeByName("INDEX"); }
CString CVariantImpINDEX::ToString() const { return strFromIndex(vi_iValue); }

// ---- FLOAT -----------------------------------------------------------------------------------------------

void CVariantImpFLOAT::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpFLOAT *pvi = SameKind<CVariantImpFLOAT>(pviOther)) vi_fValue = pvi->vi_fValue;
}
CVariantImp *CVariantImpFLOAT::Clone() const { return CloneOf(this); }
CDataType *CVariantImpFLOAT::GetValueType() const { return mdtFindTypeByName("FLOAT"); }
CString CVariantImpFLOAT::ToString() const { return strPrintF("%1", vi_fValue); }

// ---- string ----------------------------------------------------------------------------------------------

void CVariantImpString::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpString *pvi = SameKind<CVariantImpString>(pviOther)) vi_strString = pvi->vi_strString;
}
CVariantImp *CVariantImpString::Clone() const { return CloneOf(this); }
// This names the type of the held text, not the class of the implementation.
CDataType *CVariantImpString::GetValueType() const { return mdtFindTypeByName("CString"); }
CString CVariantImpString::ToString() const { return vi_strString; }

// ---- handle ----------------------------------------------------------------------------------------------

void CVariantImpHANDLE::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpHANDLE *pvi = SameKind<CVariantImpHANDLE>(pviOther)) vi_mh = pvi->vi_mh;
}
CVariantImp *CVariantImpHANDLE::Clone() const { return CloneOf(this); }
// Both parts are needed: a handle can still carry its type when there is no object behind it, and
// that does not count as valid.
BOOL CVariantImpHANDLE::IsValid() const { return vi_mh.mh_pdtDataType != nullptr && vi_mh.GetObject() != nullptr; }
// The type is given even when the object is null, so a type here does not imply IsValid.
CDataType *CVariantImpHANDLE::GetValueType() const { return vi_mh.mh_pdtDataType; }
CString CVariantImpHANDLE::ToString() const {
  return TypeText(vi_mh.mh_pdtDataType) + AddressText(vi_mh.GetObject());
}

// ---- meta pointer ----------------------------------------------------------------------------------------

void CVariantImpMetaPointer::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpMetaPointer *pvi = SameKind<CVariantImpMetaPointer>(pviOther)) vi_mp = pvi->vi_mp;
}
CVariantImp *CVariantImpMetaPointer::Clone() const { return CloneOf(this); }
BOOL CVariantImpMetaPointer::IsValid() const { return vi_mp.IsValid(); }
CDataType *CVariantImpMetaPointer::GetValueType() const { return vi_mp.mp_pdtDataType; }
CString CVariantImpMetaPointer::ToString() const {
  // The fields are printed without asking IsValid first, so an invalid pair has a text too.
  return TypeText(vi_mp.mp_pdtDataType) + AddressText(vi_mp.mp_pObject);
}

// ---- resource pointer ------------------------------------------------------------------------------------

void CVariantImpResourcePointer::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpResourcePointer *pvi = SameKind<CVariantImpResourcePointer>(pviOther)) vi_prs = pvi->vi_prs;
}
CVariantImp *CVariantImpResourcePointer::Clone() const { return CloneOf(this); }
BOOL CVariantImpResourcePointer::IsValid() const { return vi_prs.Get() != nullptr; }
CDataType *CVariantImpResourcePointer::GetValueType() const {
  CResource *prs = vi_prs.Get();
  // The resource itself is asked, so a resource of a derived class reports its own type. The null
  // test has to come before the call, which needs an object.
  return prs != nullptr ? prs->mdGetDataType() : nullptr;
}
CString CVariantImpResourcePointer::ToString() const {
  CResource *prs = vi_prs.Get();
  if (prs == nullptr) return "NULL resource.";
  // The text identifies the resource by its file name; nothing of its content is shown.
  return prs->GetFileName();
}

// ---- handle array ----------------------------------------------------------------------------------------

void CVariantImpMetaHandleArray::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpMetaHandleArray *pvi = SameKind<CVariantImpMetaHandleArray>(pviOther)) vi_amh = pvi->vi_amh;
}
CVariantImp *CVariantImpMetaHandleArray::Clone() const { return CloneOf(this); }
// Only the count matters: an array whose handles are all empty is still valid. ToString tells how
// many are usable.
BOOL CVariantImpMetaHandleArray::IsValid() const { return vi_amh.Count() > 0; }
BOOL CVariantImpMetaHandleArray::IsArray() const { return TRUE; }

// The nearest class that every typed element derives from.
CDataType *CVariantImpMetaHandleArray::GetValueType() const {
  // Null means that no typed element has been met yet; the first one becomes the starting class
  // and each later one can only widen it.
  CDataType *pdtCommon = nullptr;
  for (const CMetaHandle &mh : vi_amh) {
    // An untyped handle says nothing about the class, so it neither narrows nor clears the result.
    if (mh.mh_pdtDataType == nullptr) continue;
    if (pdtCommon == nullptr) {
      pdtCommon = mh.mh_pdtDataType;
      continue;
    }
    pdtCommon = mdtGetCommonBase(pdtCommon, mh.mh_pdtDataType);
    // The loop must stop here. Null would otherwise read as "nothing met yet", and for two
    // unrelated classes followed by a third the third would be returned as common to all.
    if (pdtCommon == nullptr) return nullptr;
  }
  // Null here means an empty array or one with untyped handles only; a caller cannot tell this
  // from the unrelated case above.
  return pdtCommon;
}

CString CVariantImpMetaHandleArray::ToString() const {
  INDEX ctValid = 0;
  for (const CMetaHandle &mh : vi_amh) {
    // The same test as CVariantImpHANDLE::IsValid. With three handles, one of them without an
    // object, the text is "Meta handle array: 3 members, 2 are valid".
    if (mh.mh_pdtDataType != nullptr && mh.GetObject() != nullptr) ctValid++;
  }
  return strPrintF("Meta handle array: %1 members, %2 are valid", vi_amh.Count(), ctValid);
}

// ---- vector, quaternion, placement -----------------------------------------------------------------------

void CVariantImpV3f::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpV3f *pvi = SameKind<CVariantImpV3f>(pviOther)) vi_vValue = pvi->vi_vValue;
}
CVariantImp *CVariantImpV3f::Clone() const { return CloneOf(this); }
CDataType *CVariantImpV3f::GetValueType() const { return mdtFindTypeByName("Vector3f"); }
CString CVariantImpV3f::ToString() const {
  return strPrintF("%1, %2, %3", vi_vValue.x, vi_vValue.y, vi_vValue.z);
}

void CVariantImpQ::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpQ *pvi = SameKind<CVariantImpQ>(pviOther)) vi_qValue = pvi->vi_qValue;
}
CVariantImp *CVariantImpQ::Clone() const { return CloneOf(this); }
CDataType *CVariantImpQ::GetValueType() const { return mdtFindTypeByName("Quaternion4f"); }
CString CVariantImpQ::ToString() const {
  // Only the text is in degrees; the held quaternion is not changed. Three angles are printed, not
  // the four components.
  const Vector3f vDegrees = DegreesOf(vi_qValue);
  return strPrintF("%1, %2, %3", vDegrees.x, vDegrees.y, vDegrees.z);
}

void CVariantImpQV::Assign(const CVariantImp *pviOther) {
  if (const CVariantImpQV *pvi = SameKind<CVariantImpQV>(pviOther)) vi_qvValue = pvi->vi_qvValue;
}
CVariantImp *CVariantImpQV::Clone() const { return CloneOf(this); }
CDataType *CVariantImpQV::GetValueType() const { return mdtFindTypeByName("QuatVect"); }
CString CVariantImpQV::ToString() const {
  const Vector3f &v = vi_qvValue.v;
  // The rotation goes through the same helper as the plain quaternion's text, so both kinds print
  // a rotation alike; the position is printed unscaled.
  const Vector3f vDegrees = DegreesOf(vi_qvValue.q);
  return strPrintF("Pos = %1, %2, %3 Rot = %4, %5, %6", v.x, v.y, v.z, vDegrees.x, vDegrees.y, vDegrees.z);
}
