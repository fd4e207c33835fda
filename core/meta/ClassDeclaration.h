#pragma once
// What a header writes so that a class, struct or enumeration can be described by the metadata. The
// registration itself (members, operations, values) sits in the source file; see core/meta/Registration.h.
//
//   class CFoo : public CBar {
//     MD_DECLARE_CLASS(CFoo)   // a class with mdGetDataType (every CObject); leaves the access private
//   public:
//     INDEX foo_iCount;
//   };
//   struct KRPoint {
//     MD_DECLARE_STRUCT(KRPoint) // a plain record without virtual functions
//   public:
//     SLONG pt_slX, pt_slY;
//   };
//   enum EFooMode { FM_NONE, FM_FAST };
//   MD_DECLARE_ENUM(EFooMode)  // at namespace scope, after the enumeration
//
// Each declaration gives the type its static type variable (md_pdtClassType, filled when the registration
// runs; mdGetDataType returns it), its registered name, and friendship with its registration, which reads
// the offsets of private members.

class CDataType;

// The registered name of a C++ type that is not a declared class: scalars, strings, enumerations.
// Specialised by MD_DECLARE_TYPE_NAME; a type without one cannot be a member of a registered class.
template <class T> struct CMetaTypeName;

// The registration of a declared class; MD_BEGIN_CLASS specialises it in the source file.
template <class T> struct CMetaClassDeclaration;

#define MD_DECLARE_CLASS_COMMON_(ClassName)                                                                 \
public:                                                                                                      \
  using md_ThisClass = ClassName;                                                                            \
  static constexpr const char *md_strClassName = #ClassName;                                                 \
  static inline CDataType *md_pdtClassType = nullptr;                                                        \
  static CDataType *mdGetStaticType() { return md_pdtClassType; }                                            \
  template <class> friend struct CMetaClassDeclaration;

// A polymorphic class: overrides the virtual mdGetDataType of its root (CObject, CDataType).
#define MD_DECLARE_CLASS(ClassName)                                                                          \
  MD_DECLARE_CLASS_COMMON_(ClassName)                                                                        \
  CDataType *mdGetDataType() const override { return md_pdtClassType; }                                      \
                                                                                                             \
private:

// A record without virtual functions: the same static type variable, reached without a virtual call.
#define MD_DECLARE_STRUCT(ClassName)                                                                         \
  MD_DECLARE_CLASS_COMMON_(ClassName)                                                                        \
  CDataType *mdGetDataType() const { return md_pdtClassType; }                                               \
                                                                                                             \
private:

// The registered name of a type that cannot carry a declaration of its own (an enumeration, a math value
// type, a scalar). At global namespace scope.
#define MD_DECLARE_TYPE_NAME(TypeName, strName)                                                              \
  template <> struct CMetaTypeName<TypeName> {                                                               \
    static constexpr const char *Name = strName;                                                             \
  }

#define MD_DECLARE_ENUM(EnumName) MD_DECLARE_TYPE_NAME(EnumName, #EnumName)
