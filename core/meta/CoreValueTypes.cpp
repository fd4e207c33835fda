// The value types and enumerations of the lower areas, registered by the "Core" module: the math types, time,
// the collision primitive, the profiler's scoped sample and the console's message levels. Each member is
// declared at its field's offset, with the persistent IDs 1, 2, ... in the stored order.

#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"

#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

#include <cstring>

MD_MODULE("Core");

namespace {

// A primitive is brought back into its shape's form whenever a data path changes it.
INDEX ValidatePrimitive(CDataType *, void *pObject, CDataType *, void *) {
  static_cast<CPrimitiveDesc *>(pObject)->Validate();
  return 0;
}

} // namespace

MD_BEGIN_TYPE(Vector2l, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1").Type("SLONG")
  MD_MEMBER(y, "2").Type("SLONG")
  MD_FLAGS(DTF_COREMARK)
MD_END_CLASS();

MD_BEGIN_TYPE(Vector2f, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1")
  MD_MEMBER(y, "2")
MD_END_CLASS();

MD_BEGIN_TYPE(Vector3f, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1")
  MD_MEMBER(y, "2")
  MD_MEMBER(z, "3")
MD_END_CLASS();

MD_BEGIN_TYPE(Vector4f, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1")
  MD_MEMBER(y, "2")
  MD_MEMBER(z, "3")
  MD_MEMBER(w, "4")
MD_END_CLASS();

MD_BEGIN_TYPE(Matrix33f, 1, MDO_CREATABLE)
  MD_MEMBER(m00, "1")
  MD_MEMBER(m01, "2")
  MD_MEMBER(m02, "3")
  MD_MEMBER(m10, "4")
  MD_MEMBER(m11, "5")
  MD_MEMBER(m12, "6")
  MD_MEMBER(m20, "7")
  MD_MEMBER(m21, "8")
  MD_MEMBER(m22, "9")
MD_END_CLASS();

MD_BEGIN_TYPE(Matrix34f, 1, MDO_CREATABLE)
  MD_MEMBER(m00, "1")
  MD_MEMBER(m01, "2")
  MD_MEMBER(m02, "3")
  MD_MEMBER(m03, "4")
  MD_MEMBER(m10, "5")
  MD_MEMBER(m11, "6")
  MD_MEMBER(m12, "7")
  MD_MEMBER(m13, "8")
  MD_MEMBER(m20, "9")
  MD_MEMBER(m21, "10")
  MD_MEMBER(m22, "11")
  MD_MEMBER(m23, "12")
MD_END_CLASS();

MD_BEGIN_TYPE(Matrix44f, 1, MDO_CREATABLE)
  MD_MEMBER(m00, "1")
  MD_MEMBER(m01, "2")
  MD_MEMBER(m02, "3")
  MD_MEMBER(m03, "4")
  MD_MEMBER(m10, "5")
  MD_MEMBER(m11, "6")
  MD_MEMBER(m12, "7")
  MD_MEMBER(m13, "8")
  MD_MEMBER(m20, "9")
  MD_MEMBER(m21, "10")
  MD_MEMBER(m22, "11")
  MD_MEMBER(m23, "12")
  MD_MEMBER(m30, "13")
  MD_MEMBER(m31, "14")
  MD_MEMBER(m32, "15")
  MD_MEMBER(m33, "16")
MD_END_CLASS();

MD_BEGIN_TYPE(Box1f, 1, MDO_CREATABLE)
  MD_MEMBER(x0, "1")
  MD_MEMBER(x1, "2")
MD_END_CLASS();

MD_BEGIN_TYPE(Box2l, 1, MDO_CREATABLE)
  MD_MEMBER(x0, "1").Type("SLONG")
  MD_MEMBER(y0, "2").Type("SLONG")
  MD_MEMBER(x1, "3").Type("SLONG")
  MD_MEMBER(y1, "4").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_TYPE(Box2f, 1, MDO_CREATABLE)
  MD_MEMBER(x0, "1")
  MD_MEMBER(y0, "2")
  MD_MEMBER(x1, "3")
  MD_MEMBER(y1, "4")
MD_END_CLASS();

MD_BEGIN_TYPE(Box3f, 1, MDO_CREATABLE)
  MD_MEMBER(x0, "1")
  MD_MEMBER(y0, "2")
  MD_MEMBER(z0, "3")
  MD_MEMBER(x1, "4")
  MD_MEMBER(y1, "5")
  MD_MEMBER(z1, "6")
MD_END_CLASS();

MD_BEGIN_TYPE(Plane4f, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1")
  MD_MEMBER(y, "2")
  MD_MEMBER(z, "3")
  MD_MEMBER(w, "4")
MD_END_CLASS();

MD_BEGIN_TYPE(Quaternion4f, 1, MDO_CREATABLE)
  MD_MEMBER(x, "1")
  MD_MEMBER(y, "2")
  MD_MEMBER(z, "3")
  MD_MEMBER(w, "4")
MD_END_CLASS();

MD_BEGIN_TYPE(QuatVect, 1, MDO_CREATABLE)
  MD_MEMBER(q, "1")
  MD_MEMBER(v, "2")
MD_END_CLASS();

MD_BEGIN_TYPE(Ray3f, 1, MDO_CREATABLE)
  MD_MEMBER(pos, "1")
  MD_MEMBER(dir, "2")
  MD_FLAGS(DTF_COREMARK)
MD_END_CLASS();

MD_BEGIN_TYPE(Time, 1, MDO_CREATABLE)
  MD_MEMBER(value, nullptr)
  MD_FLAGS(DTF_COREMARK)
MD_END_CLASS();

MD_BEGIN_ENUM(PrimitiveType)
  MD_VALUE(PRT_SPHERE, "Sphere")
  MD_VALUE(PRT_BOX, "Box")
  MD_VALUE(PRT_CAPSULE, "Capsule")
  MD_VALUE(PRT_CYLINDER, "Cylinder")
  MD_VALUE(PRT_CONE, "Cone")
  MD_VALUE(PRT_ELIPSOID, "Elipsoid")
MD_END_ENUM();

MD_BEGIN_TYPE(CPrimitiveDesc, 1, MDO_CREATABLE)
  MD_MEMBER(pd_prtType, "1").Label("Type")
  MD_MEMBER(pd_fSizeX, "2").Label("Size X")
  MD_MEMBER(pd_fSizeY, "3").Label("Size Y")
  MD_MEMBER(pd_fSizeZ, "4").Label("Size Z")
  MD_OPERATION(DTFN_POSTCHANGE, &ValidatePrimitive)
  MD_FLAGS(DTF_COREMARK)
MD_END_CLASS();

MD_BEGIN_TYPE(CProfileSampleManual, 1, MDO_CREATABLE)
  MD_FLAGS(DTF_COREMARK)
MD_END_CLASS();

namespace {

// "CProfileSampleManual::SetSectionName", which the script language's PROFILE statement calls on its sample:
// the section of that name opens (while the profiler shows), and the sample's end closes it. The name's slot
// belongs to the calling code, which ends it after the call; a slot that holds no text names no section.
void SetSectionNameStub() {
  CCallStack &cs = *mdGetCallStack();
  UBYTE *pubObject = cs.cs_pubData + cs.cs_iTop - mdStackSlotSize(sizeof(void *));
  UBYTE *pubName = pubObject - mdStackSlotSize(sizeof(CString));
  CProfileSampleManual *ppsm;
  std::memcpy(&ppsm, pubObject, sizeof(ppsm));
  const char *strText;
  std::memcpy(&strText, pubName, sizeof(strText));
  if (strText == nullptr) return;
  const CString &strName = *reinterpret_cast<const CString *>(pubName);
  // The sample's end closes the current section while the profiler shows, as this opens one.
  if (ppsm != nullptr && prf_bShowProfiler) prfBeginSection(strName.ConstData(), 1);
}

} // namespace

MD_REGISTRATION_("CProfileSampleManual::SetSectionName", MD_UNIQUE_(mdDeclareFunction)) {
  CDataType_Function *pdtf = mdtNewFunctionType("SetSectionName", CTypePtr("void"), {CTypePtr("CString")});
  pdtf->df_tpOwner = CTypePtr("CProfileSampleManual");
  mdDeclareFunction("CProfileSampleManual::SetSectionName", &SetSectionNameStub, pdtf, 2);
}

MD_BEGIN_ENUM(ConsoleMessageType)
  MD_VALUE(CMT_NONE, "None")
  MD_VALUE(CMT_LOG, "Log")
  MD_VALUE(CMT_TRACE, "Trace")
  MD_VALUE(CMT_INFO, "Info")
  MD_VALUE(CMT_DEBUG, "Debug")
  MD_VALUE(CMT_WARNING, "Warning")
  MD_VALUE(CMT_ERROR, "Error")
  MD_VALUE(CMT_FATAL, "Fatal")
MD_END_ENUM();

CDataType *mdtGetVector3fType() { return mdtFindType(IDENT(CMetaTypeName<Vector3f>::Name)); }
