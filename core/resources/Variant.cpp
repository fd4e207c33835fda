/*
 * Registers the variant, the variant list and the implementation classes with the type system, and
 * gives CVariant its life cycle, typed constructors and getters. A typed constructor allocates the
 * implementation of its kind, fills in the value and hands the pointer to the owning constructor.
 * A getter goes the other way: it asks for the implementation as the expected kind and returns the
 * stored value or a fallback. The whole code leans on one invariant, that the implementation
 * pointer is never null, so methods follow it without a test. Copying clones, so no two variants
 * share an implementation.
 */
#include "core/resources/Variant.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/VariantImp.h"

MD_MODULE("Core");

namespace {

// A variant is not polymorphic: its most-derived class is its own.
CMetaPointer SameObject(CDataType *pdt, void *pObject) { return CMetaPointer(pdt, pObject); }

// The composite types of the kinds' members are built with their first use; they are also entered in the type
// table so that they can be found by name. Another registration may have entered them already.
void RegisterCompositeType(const CTypePtr &tp) {
  // A type without a descriptor is skipped, and so is one whose name is already in the table, so
  // running this again for the same type adds no second entry.
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr || mdtFindType(pdt->GetName()) != nullptr) return;
  mdtRegisterType(pdt);
}

} // namespace

// The operation mask of the variant, the list and every kind: create, delete, most-derived, construct and
// destroy in place.
MD_BEGIN_CLASS(CVariantImp, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpVoid, CVariantImp, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpINDEX, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("INDEX")
  MD_MEMBER(vi_iValue, "1").Label("Index value")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpFLOAT, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("FLOAT")
  MD_MEMBER(vi_fValue, "1").Label("Float value")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpString, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("String")
  MD_MEMBER(vi_strString, "1").Label("String")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpHANDLE, CVariantImp, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Handle")
  MD_MEMBER(vi_mh, "1").Label("Meta handle")
MD_END_CLASS();

// The pair is not described: a raw pointer of no fixed class cannot be saved.
MD_BEGIN_CLASS(CVariantImpMetaPointer, CVariantImp, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Meta pointer")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpResourcePointer, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Resource")
  MD_MEMBER(vi_prs, "1").Label("Resource").Flags(SMF_NEW | SMF_NONE | SMF_BROWSE)
  ;
  // The lone semicolon above closes the member chain, so that an ordinary statement can follow
  // inside the registration body.
  RegisterCompositeType(CMetaTypeOf<Ptr<CResource>>::Ref())
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpMetaHandleArray, CVariantImp, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Handle array")
  MD_MEMBER(vi_amh, "1").Label("Container").Flags(SMF_NEW | SMF_DELETE | SMF_RESIZE | SMF_REARRANGE)
  ;
  RegisterCompositeType(CMetaTypeOf<CStaticStackArray<CMetaHandle>>::Ref())
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpV3f, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Vector3f")
  MD_MEMBER(vi_vValue, "1").Label("Vector value")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpQ, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("Quaternion")
  MD_MEMBER(vi_qValue, "1").Label("Quaternion value")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantImpQV, CVariantImp, 1, MDO_CREATABLE)
  MD_DISPLAY_NAME("QuatVect")
  MD_MEMBER(vi_qvValue, "1").Label("Quat vect value")
MD_END_CLASS();

MD_BEGIN_CLASS(CVariant, void, 1, MDO_CREATABLE)
  MD_OPERATION(DTFN_GETMOSTDERIVED, &SameObject)
  MD_MEMBER(vnt_pviVariantImp, "1").Label("Implementation").Flags(SMF_NEW | SMF_DELETE | SMF_AUTOEXPAND | SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CVariantList, void, 1, MDO_CREATABLE)
  MD_OPERATION(DTFN_GETMOSTDERIVED, &SameObject)
  MD_MEMBER(vl_avnt, "1")
MD_END_CLASS();

// ---- construction ------------------------------------------------------------------------------------------

CVariant::CVariant() : vnt_pviVariantImp(memNew<CVariantImpVoid>()) {}

// Turning null into a void implementation keeps the pointer non-null. The arithmetic operators
// depend on this: a vector divided by a string yields null, which arrives here and becomes a void
// variant.
CVariant::CVariant(CVariantImp *pvi) : vnt_pviVariantImp(pvi != nullptr ? pvi : memNew<CVariantImpVoid>()) {}

// Reads the source's pointer without a test, which holds because every constructor leaves a
// non-null one.
CVariant::CVariant(const CVariant &vnt) : vnt_pviVariantImp(vnt.vnt_pviVariantImp->Clone()) {}

// The self test saves a needless clone. With the order clone, delete, store, self-assignment would
// keep its value even without it.
CVariant &CVariant::operator=(const CVariant &vnt) {
  if (&vnt == this) return *this;
  // Cloned first: the old value stays whole if the clone fails.
  CVariantImp *pviNew = vnt.vnt_pviVariantImp->Clone();
  // From here on, pointers from GetImplementation and references from GetString taken before the
  // assignment are dangling.
  memDeleteObject(vnt_pviVariantImp);
  vnt_pviVariantImp = pviNew;
  return *this;
}

// The variant is the sole owner, so an implementation passed to the constructor must not be
// deleted or given to a second variant by the caller.
CVariant::~CVariant() { memDeleteObject(vnt_pviVariantImp); }

// ---- kinds ---------------------------------------------------------------------------------------------------

template <class T> BOOL CVariant::IsKind() const {
  // Compares type descriptors by address, so a class derived from T does not count as T. The null
  // test matters when T has no registered class type either: two null pointers would otherwise
  // compare equal and report a match.
  CDataType *pdt = vnt_pviVariantImp->mdGetDataType();
  return pdt != nullptr && pdt == T::md_pdtClassType;
}

// The getters below depend on null coming back for another kind. The template is defined here, not
// in the header, so it can be used only where this definition is visible.
template <class T> const T *CVariant::AsKind() const { return vntAsKind<T>(vnt_pviVariantImp); }

BOOL CVariant::IsVoid() const { return IsKind<CVariantImpVoid>(); }
BOOL CVariant::IsINDEX() const { return IsKind<CVariantImpINDEX>(); }
BOOL CVariant::IsFLOAT() const { return IsKind<CVariantImpFLOAT>(); }
BOOL CVariant::IsString() const { return IsKind<CVariantImpString>(); }
BOOL CVariant::IsHANDLE() const { return IsKind<CVariantImpHANDLE>(); }
BOOL CVariant::IsMetaPointer() const { return IsKind<CVariantImpMetaPointer>(); }
BOOL CVariant::IsResourcePointer() const { return IsKind<CVariantImpResourcePointer>(); }
BOOL CVariant::IsMetaHandleArray() const { return IsKind<CVariantImpMetaHandleArray>(); }

BOOL CVariant::IsValid() const { return vnt_pviVariantImp->IsValid(); }

CString CVariant::ToString() const { return vnt_pviVariantImp->ToString(); }

// ---- typed constructors ----------------------------------------------------------------------------------

CVariant CVariant::FromINDEX(INDEX i) {
  // The typed constructors share this pattern: allocate, set the one value, pass ownership to the
  // variant. Nothing is deleted here because the returned variant does that.
  CVariantImpINDEX *pvi = memNew<CVariantImpINDEX>();
  pvi->vi_iValue = i;
  return CVariant(pvi);
}

CVariant CVariant::FromFLOAT(FLOAT f) {
  CVariantImpFLOAT *pvi = memNew<CVariantImpFLOAT>();
  pvi->vi_fValue = f;
  return CVariant(pvi);
}

CVariant CVariant::FromString(const char *str) {
  CVariantImpString *pvi = memNew<CVariantImpString>();
  // Null is stored as the empty text, so the result is still a string variant and IsVoid is false
  // for it.
  pvi->vi_strString = str != nullptr ? str : "";
  return CVariant(pvi);
}

CVariant CVariant::FromHandle(const CMetaHandle &mh) {
  CVariantImpHANDLE *pvi = memNew<CVariantImpHANDLE>();
  pvi->vi_mh = mh;
  return CVariant(pvi);
}

CVariant CVariant::FromMetaPointer(const CMetaPointer &mp) {
  CVariantImpMetaPointer *pvi = memNew<CVariantImpMetaPointer>();
  // The pair carries a raw pointer, so the object has to outlive every use made of it through the
  // variant.
  pvi->vi_mp = mp;
  return CVariant(pvi);
}

CVariant CVariant::FromResourcePointer(const Ptr<CResource> &prs) {
  CVariantImpResourcePointer *pvi = memNew<CVariantImpResourcePointer>();
  pvi->vi_prs = prs;
  return CVariant(pvi);
}

CVariant CVariant::FromV3f(const Vector3f &v) {
  CVariantImpV3f *pvi = memNew<CVariantImpV3f>();
  pvi->vi_vValue = v;
  return CVariant(pvi);
}

CVariant CVariant::FromQ(const Quaternion4f &q) {
  CVariantImpQ *pvi = memNew<CVariantImpQ>();
  pvi->vi_qValue = q;
  return CVariant(pvi);
}

CVariant CVariant::FromQV(const QuatVect &qv) {
  CVariantImpQV *pvi = memNew<CVariantImpQV>();
  pvi->vi_qvValue = qv;
  return CVariant(pvi);
}

// Keeps positions: the objects {A, null, B} give three elements, with the empty pair at index 1,
// so an index into the input also fits the result.
CVariant CVariant::FromObjects(const CStaticStackArray<CObject *> &apObjects) {
  CVariantImpMetaHandleArray *pvi = memNew<CVariantImpMetaHandleArray>();
  for (CObject *pObject : apObjects) {
    if (pObject == nullptr) {
      pvi->vi_amh.Push(CMetaHandle());
      continue;
    }
    // Records the class that the object itself reports, not CObject. GetObjects later checks this
    // recorded class before it hands the object back.
    pvi->vi_amh.Push(CMetaHandle(pObject, pObject->mdGetDataType()));
  }
  return CVariant(pvi);
}

// ---- typed getters ---------------------------------------------------------------------------------------

INDEX CVariant::GetINDEX() const {
  // A result of 0 can be a stored 0 or another kind, so callers that care must test IsINDEX first.
  // A FLOAT of 2.5 gives 0 here, not 2.
  const CVariantImpINDEX *pvi = AsKind<CVariantImpINDEX>();
  return pvi != nullptr ? pvi->vi_iValue : 0;
}

FLOAT CVariant::GetFLOAT() const {
  const CVariantImpFLOAT *pvi = AsKind<CVariantImpFLOAT>();
  return pvi != nullptr ? pvi->vi_fValue : 0.0f;
}

const CString &CVariant::GetString() const {
  // Static because the getter returns a reference: the fallback has to live on after the call.
  static const CString s_strEmpty;
  const CVariantImpString *pvi = AsKind<CVariantImpString>();
  return pvi != nullptr ? pvi->vi_strString : s_strEmpty;
}

CMetaHandle CVariant::GetHandle() const {
  const CVariantImpHANDLE *pvi = AsKind<CVariantImpHANDLE>();
  return pvi != nullptr ? pvi->vi_mh : CMetaHandle();
}

CMetaPointer CVariant::GetMetaPointer() const {
  const CVariantImpMetaPointer *pvi = AsKind<CVariantImpMetaPointer>();
  return pvi != nullptr ? pvi->vi_mp : CMetaPointer();
}

Ptr<CResource> CVariant::GetResourcePointer() const {
  const CVariantImpResourcePointer *pvi = AsKind<CVariantImpResourcePointer>();
  return pvi != nullptr ? pvi->vi_prs : Ptr<CResource>();
}

Vector3f CVariant::GetV3f() const {
  const CVariantImpV3f *pvi = AsKind<CVariantImpV3f>();
  return pvi != nullptr ? pvi->vi_vValue : Vector3f();
}

Quaternion4f CVariant::GetQ() const {
  const CVariantImpQ *pvi = AsKind<CVariantImpQ>();
  // The fallback is the identity rather than zeros, so using it as a rotation leaves things
  // unturned.
  return pvi != nullptr ? pvi->vi_qValue : Quaternion4f::Identity();
}

QuatVect CVariant::GetQV() const {
  const CVariantImpQV *pvi = AsKind<CVariantImpQV>();
  return pvi != nullptr ? pvi->vi_qvValue : QuatVect::Identity();
}

// ---- handle arrays ---------------------------------------------------------------------------------------

INDEX CVariant::GetMetaHandleCount(const CVariant &vnt) {
  // A variant holding a single handle counts 0 here, although GetObjects returns one entry for it.
  const CVariantImpMetaHandleArray *pvi = vnt.AsKind<CVariantImpMetaHandleArray>();
  return pvi != nullptr ? pvi->vi_amh.Count() : 0;
}

CMetaHandle CVariant::GetMetaHandleAt(const CVariant &vnt, INDEX i) {
  const CVariantImpMetaHandleArray *pvi = vnt.AsKind<CVariantImpMetaHandleArray>();
  // Another kind leaves before the range test, so it gives the empty pair without a report.
  if (pvi == nullptr) return CMetaHandle();
  // With three elements the valid indexes are 0 to 2; both -1 and 3 are reported and give the
  // empty pair.
  if (i < 0 || i >= pvi->vi_amh.Count()) {
    DBG_CODEGUARD_ONCE();
    return CMetaHandle();
  }
  return pvi->vi_amh[i];
}

CStaticStackArray<CMetaHandle> CVariant::GetMetaHandleArray(const CVariant &vnt) {
  const CVariantImpMetaHandleArray *pvi = vnt.AsKind<CVariantImpMetaHandleArray>();
  return pvi != nullptr ? pvi->vi_amh : CStaticStackArray<CMetaHandle>();
}

namespace {

// The object a handle names, when its recorded type says it is an object.
CObject *ObjectOf(const CMetaHandle &mh) {
  // The recorded type is tested before the handle is resolved, because a handle may name something
  // that is not a CObject and must not be used as one.
  if (!mdtIsDerivedFrom(mh.mh_pdtDataType, CObject::md_pdtClassType)) return nullptr;
  return mh.GetObject();
}

} // namespace

CStaticStackArray<CObject *> CVariant::GetObjects(const CVariant &vnt) {
  CStaticStackArray<CObject *> apObjects;
  if (const CVariantImpHANDLE *pvi = vnt.AsKind<CVariantImpHANDLE>()) {
    // The entry is pushed even when it is null. A handle variant therefore gives exactly one
    // entry, an array gives as many as it has elements, and callers must test entries for null.
    // Other kinds give an empty result.
    apObjects.Push(ObjectOf(pvi->vi_mh));
  } else if (const CVariantImpMetaHandleArray *pvia = vnt.AsKind<CVariantImpMetaHandleArray>()) {
    for (const CMetaHandle &mh : pvia->vi_amh) apObjects.Push(ObjectOf(mh));
  }
  return apObjects;
}
