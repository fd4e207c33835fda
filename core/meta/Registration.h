#pragma once
// Registering types and globals with the metadata: the one form that every module uses.
//
// The header declares the class (core/meta/ClassDeclaration.h); one source file of the module names its
// metadata module once and registers the class, its members and its extra operations:
//
//   // Foo.h
//   class CFoo : public CBar {
//     MD_DECLARE_CLASS(CFoo)
//   public:
//     INDEX foo_iCount;
//     CString foo_strName;
//     BOOL foo_bVisible;
//     Ptr<CTexture> foo_ptoIcon;
//     EFooMode foo_eMode;              // MD_DECLARE_ENUM(EFooMode) in its header
//     void OnPostLoad();
//   };
//
//   // Foo.cpp
//   MD_MODULE("Engine");
//
//   MD_BEGIN_CLASS(CFoo, CBar, 1 /*format*/, MDO_CREATABLE)
//     MD_MEMBER(foo_iCount, "1")
//     MD_MEMBER(foo_strName, "2").Label("Name")
//     MD_MEMBER(foo_bVisible, "3").Type("BOOL")
//     MD_MEMBER(foo_ptoIcon, "4").Flags(SMF_BROWSE)
//     MD_MEMBER(foo_eMode, "5")
//     MD_HOOK(DTFN_POSTLOAD, OnPostLoad)
//   MD_END_CLASS()
//
//   MD_BEGIN_ENUM(EFooMode)
//     MD_VALUE(FM_NONE)
//     MD_VALUE(FM_FAST, "Fast")
//   MD_END_ENUM()
//
//   MD_VARIABLE(foo_iDetail, 6)                  // a console variable: name, address, type, flags
//   MD_VARIABLE_AS(foo_bSkip, "BOOL", 2, "skip") // with its type named, and an alias
//
// The rules:
// - A member's type comes from its C++ type: the scalars (INDEX, ULONG, FLOAT, ...), CString, IDENT,
//   declared classes and enumerations by name, and T*, T[N], CStaticArray<T>, CStaticStackArray<T>,
//   CDynamicContainer<T>, Ptr<T> and Handle<T> as composite types built once per run. INDEX, SLONG and BOOL
//   are one C++ type (as are ULONG and COLOR): such a member is an "INDEX" (or "ULONG") unless .Type()
//   names its declared type. A type without a name is a compile error.
// - Sizes and offsets are sizeof and offsetof. The base is checked to be a C++ base; `void` means none.
// - Options: MDO_CREATABLE generates create, construct and destruct (the class needs a default
//   constructor); MDO_ABSTRACT marks the class DTF_ABSTRACT; 0 gives neither. A polymorphic class always
//   gets delete (through its virtual destructor and its class's statistics) and most-derived-class; a plain
//   record gets delete with MDO_CREATABLE. MD_OPERATION, MD_HOOK and MD_DESCRIBE add the others.
// - Member options chain: .Label(text), .Flags(SMF_*), .Type(name), .Description(text), .Context(CTX_*).
// - Each registration belongs to the module named by MD_MODULE in its file. Static initialisers only add it
//   to a list; mdRunRegistrations(module) runs the module's registrations in link order, between the
//   module layer's opening and closing of the module.
// - Objects are charged to memStatsOf<T>() of their C++ type, the record that the type's description points
//   at, so memNew<T>, memDeleteObject and creation by name all keep one set of counters.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"

#include <cstddef>
#include <new>
#include <type_traits>

// The counted reference and the weak handle of the object layer; their metadata kinds are known here.
template <class T> class Ptr;
template <class T> class Handle;

// ---------------------------------------------------------------------------------------------------------
// Registered names of the C++ types that are not declared classes.

MD_DECLARE_TYPE_NAME(CHAR, "CHAR");
MD_DECLARE_TYPE_NAME(UBYTE, "UBYTE");
MD_DECLARE_TYPE_NAME(SBYTE, "SBYTE");
MD_DECLARE_TYPE_NAME(UWORD, "UWORD");
MD_DECLARE_TYPE_NAME(SWORD, "SWORD");
MD_DECLARE_TYPE_NAME(INDEX, "INDEX");
MD_DECLARE_TYPE_NAME(ULONG, "ULONG");
MD_DECLARE_TYPE_NAME(SQUAD, "SQUAD");
MD_DECLARE_TYPE_NAME(UQUAD, "UQUAD");
MD_DECLARE_TYPE_NAME(FLOAT, "FLOAT");
MD_DECLARE_TYPE_NAME(DOUBLE, "DOUBLE");
MD_DECLARE_TYPE_NAME(IDENT, "IDENT");
MD_DECLARE_TYPE_NAME(CString, "CString");
MD_DECLARE_TYPE_NAME(CTypePtr, "CTypePtr");
MD_DECLARE_TYPE_NAME(void, "void");

// A composite type for members (pointer, fixed array, containers, smart pointer, handle): built once per
// run, not entered in the type table; members refer to it by pointer.
// Values of the composite are charged to pStats (a block of pointers to none, as the containers do).
CDataType *mdtNewCompositeType(DataTypeKind eKind, const CString &strName, const CTypePtr &tpElement,
                               SLONG slSize, INDEX ctDimension, CAllocationStats *pStats);

template <class T> inline constexpr bool md_bDependentFalse = false;

// The type reference and the name of a C++ type.
template <class T> struct CMetaTypeOf {
  static const char *NameText() {
    if constexpr (requires { CMetaTypeName<T>::Name; }) {
      return CMetaTypeName<T>::Name;
    } else if constexpr (requires { typename T::md_ThisClass; }) {
      static_assert(std::is_same_v<typename T::md_ThisClass, T>,
                    "this class has no MD_DECLARE_CLASS of its own (it would be registered as its base)");
      return T::md_strClassName;
    } else {
      static_assert(md_bDependentFalse<T>, "no metadata type for this C++ type: declare it (MD_DECLARE_CLASS, "
                                           "MD_DECLARE_ENUM, MD_DECLARE_TYPE_NAME) or name it with .Type()");
      return "";
    }
  }
  static CString Name() { return NameText(); }
  static CTypePtr Ref() { return CTypePtr(NameText()); }
};

template <class T> struct CMetaTypeOf<const T> : CMetaTypeOf<T> {};

// The composites. Each keeps its description in a function-local static.
template <DataTypeKind eKind, class T, class Element, INDEX ctDimension = 0> struct CMetaCompositeOf {
  static CTypePtr Ref() {
    static CDataType *s_pdt = mdtNewCompositeType(eKind, CMetaTypeOf<T>::Name(), CMetaTypeOf<Element>::Ref(),
                                                  SLONG(sizeof(T)), ctDimension, CElementStats<T>::Get());
    return CTypePtr(s_pdt);
  }
};

template <class T> struct CMetaTypeOf<T *> : CMetaCompositeOf<DTT_POINTER, T *, T> {
  static CString Name() { return CMetaTypeOf<T>::Name() + "*"; }
};
template <class T, size_t N> struct CMetaTypeOf<T[N]> : CMetaCompositeOf<DTT_ARRAY, T[N], T, INDEX(N)> {
  static CString Name() { return CMetaTypeOf<T>::Name() + strPrintF("[%1]", INDEX(N)); }
};
template <class T> struct CMetaTypeOf<CStaticArray<T>> : CMetaCompositeOf<DTT_STATICARRAY, CStaticArray<T>, T> {
  static CString Name() { return "CStaticArray<" + CMetaTypeOf<T>::Name() + ">"; }
};
template <class T>
struct CMetaTypeOf<CStaticStackArray<T>> : CMetaCompositeOf<DTT_STATICSTACKARRAY, CStaticStackArray<T>, T> {
  static CString Name() { return "CStaticStackArray<" + CMetaTypeOf<T>::Name() + ">"; }
};
template <class T>
struct CMetaTypeOf<CDynamicContainer<T>> : CMetaCompositeOf<DTT_DYNAMICCONTAINER, CDynamicContainer<T>, T> {
  static CString Name() { return "CDynamicContainer<" + CMetaTypeOf<T>::Name() + ">"; }
};
template <class T> struct CMetaTypeOf<Ptr<T>> : CMetaCompositeOf<DTT_SMARTPOINTER, Ptr<T>, T> {
  static CString Name() { return "Ptr<" + CMetaTypeOf<T>::Name() + ">"; }
};
template <class T> struct CMetaTypeOf<Handle<T>> : CMetaCompositeOf<DTT_HANDLE, Handle<T>, T> {
  static CString Name() { return "Handle<" + CMetaTypeOf<T>::Name() + ">"; }
};

// ---------------------------------------------------------------------------------------------------------
// The operations generated from a C++ class.

// The element count of an array block from memAllocateArray (the word before the elements).
INDEX mdArrayCount(const void *pArray);

template <class T> struct CMetaOperations {
  // One object (ct < 0) or an array block of ct objects, charged to T's statistics.
  static CMetaPointer New(CDataType *pdt, INDEX ct) {
    if (ct < 0) return CMetaPointer(pdt, new (memAllocate(sizeof(T), memStatsOf<T>())) T());
    T *pArray = static_cast<T *>(memAllocateArray(sizeof(T) * size_t(ct), ct, memStatsOf<T>()));
    for (INDEX i = 0; i < ct; i++) new (pArray + i) T();
    return CMetaPointer(pdt, pArray);
  }
  // One object through its actual class (a polymorphic class), or an array block made by New.
  static void Delete(CDataType *, void *pObject, INDEX ct) {
    if (pObject == nullptr) return;
    T *p = static_cast<T *>(pObject);
    if (ct >= 0) {
      DeleteArray(p);
      return;
    }
    if constexpr (std::is_base_of_v<CObject, T>) {
      memDeleteObject(p);
    } else if constexpr (std::is_polymorphic_v<T>) {
      void *pBlock = dynamic_cast<void *>(p);
      memReportFree(pBlock, mdtGetStats(p->mdGetDataType()));
      p->~T();
      memFree(pBlock);
    } else {
      memDelete(p);
    }
  }
  static void DeleteArray(T *pArray) {
    const INDEX ct = mdArrayCount(pArray);
    for (INDEX i = ct - 1; i >= 0; i--) pArray[i].~T();
    memReportFreeArray(pArray, memStatsOf<T>());
    memFreeArray(pArray);
  }
  // Whether T's CObject part stands at the start of a T (not so when another base comes first).
  static bool CObjectStartsTheObject() {
    if constexpr (std::is_base_of_v<CObject, T>) {
      alignas(T) static unsigned char s_aubProbe[sizeof(T)];
      T *pt = reinterpret_cast<T *>(s_aubProbe);
      const CObject *po = pt;
      return static_cast<const void *>(po) == static_cast<const void *>(pt);
    }
    return false;
  }
  static CMetaPointer GetMostDerived(CDataType *pdt, void *pObject) {
    // An engine object whose CObject part starts it is asked through that part: the object that stands where
    // a T is declared may be of another class (a resource proxy held by a Ptr to a resource).
    if constexpr (std::is_base_of_v<CObject, T>) {
      if (CObjectStartsTheObject()) {
        const CObject *po = static_cast<const CObject *>(pObject);
        CDataType *pdtActual = po->mdGetDataType();
        if (pdtActual == nullptr) return CMetaPointer(pdt, pObject);
        return CMetaPointer(pdtActual, const_cast<void *>(dynamic_cast<const void *>(po)));
      }
    }
    const T *p = static_cast<const T *>(pObject);
    CDataType *pdtActual = p->mdGetDataType();
    if (pdtActual == nullptr) return CMetaPointer(pdt, pObject);
    return CMetaPointer(pdtActual, const_cast<void *>(dynamic_cast<const void *>(p)));
  }
  static void Construct(CDataType *, void *pMemory) { new (pMemory) T(); }
  static void Destruct(CDataType *, void *pObject) { static_cast<T *>(pObject)->~T(); }
  static void Copy(CDataType *, void *pDest, CDataType *, const void *pSource) {
    *static_cast<T *>(pDest) = *static_cast<const T *>(pSource);
  }
  static void Clear(CDataType *, void *pObject) { *static_cast<T *>(pObject) = T(); }
};

template <class> struct CMetaMemberFunctionOf;
template <class C, class R> struct CMetaMemberFunctionOf<R (C::*)()> {
  using Class = C;
};
template <class C, class R> struct CMetaMemberFunctionOf<R (C::*)() const> {
  using Class = C;
};

// A member function run as a hook: void CFoo::OnPostLoad().
template <auto pmfHook> void mdOperationHook(CDataType *, void *pObject) {
  using C = typename CMetaMemberFunctionOf<decltype(pmfHook)>::Class;
  (static_cast<C *>(pObject)->*pmfHook)();
}
// A member function run as the describe operation: CString CFoo::GetDescription() const.
template <auto pmfDescribe> CString mdOperationDescribe(CDataType *, void *pObject) {
  using C = typename CMetaMemberFunctionOf<decltype(pmfDescribe)>::Class;
  return (static_cast<const C *>(pObject)->*pmfDescribe)();
}

// Registration options.
inline constexpr ULONG MDO_CREATABLE = 0x1;
inline constexpr ULONG MDO_ABSTRACT = 0x2;

// ---------------------------------------------------------------------------------------------------------
// Builders behind the macros; hand-written registrations (the core's) use them directly.

class CMetaClassBuilder;

// One member being declared; its options chain.
class CMetaMemberDeclaration {
public:
  CMetaMemberDeclaration(CMetaClassBuilder *pmcb, INDEX iMember) : mmd_pmcb(pmcb), mmd_iMember(iMember) {}
  CMetaMemberDeclaration &Label(const char *strLabel);
  CMetaMemberDeclaration &Flags(ULONG ulFlags);
  CMetaMemberDeclaration &Type(const char *strTypeName);
  CMetaMemberDeclaration &Description(const char *strDescription);
  CMetaMemberDeclaration &Context(UBYTE ubContext);

private:
  CDataType_StructMember &Member();
  CMetaClassBuilder *mmd_pmcb;
  INDEX mmd_iMember;
};

class CMetaClassBuilder {
public:
  // A base of null or "" means none. The finished description is stored in *ppdtStatic.
  CMetaClassBuilder(const char *strName, const char *strBase, INDEX iFormat, SLONG slSize,
                    CAllocationStats *pStats, CDataType **ppdtStatic);
  CMetaClassBuilder(const CMetaClassBuilder &) = delete;
  CMetaClassBuilder &operator=(const CMetaClassBuilder &) = delete;

  CMetaMemberDeclaration Member(const CTypePtr &tpType, const char *strName, size_t offset, const char *strID);
  template <class Result, class... Args> void Operation(ULONG ulFlag, Result (*pfOperation)(Args...)) {
    SetOperation(ulFlag, reinterpret_cast<FTypeFunction>(pfOperation));
  }
  void Flags(ULONG ulFlags) { mcb_ulFlags |= ulFlags; }
  void DisplayName(const char *strDisplayName) { mcb_strDisplayName = strDisplayName; }
  void Alias(const char *strAlias) { mcb_strAlias = strAlias; }
  // Builds the description, stores it in the static type variable and registers it.
  CDataType_Struct *Finish();

  // The operations that a C++ class gets from its options.
  template <class T, ULONG ulOptions> void GeneratedOperations() {
    static_assert((ulOptions & MDO_CREATABLE) == 0 || (ulOptions & MDO_ABSTRACT) == 0,
                  "a class is either creatable or abstract");
    if constexpr (std::is_polymorphic_v<T>) {
      Operation(DTFN_DELETE, &CMetaOperations<T>::Delete);
      Operation(DTFN_GETMOSTDERIVED, &CMetaOperations<T>::GetMostDerived);
    }
    if constexpr ((ulOptions & MDO_CREATABLE) != 0) {
      static_assert(!std::is_abstract_v<T>, "an abstract C++ class cannot be MDO_CREATABLE");
      Operation(DTFN_NEW, &CMetaOperations<T>::New);
      Operation(DTFN_DELETE, &CMetaOperations<T>::Delete);
      Operation(DTFN_CONSTRUCT, &CMetaOperations<T>::Construct);
      Operation(DTFN_DESTRUCT, &CMetaOperations<T>::Destruct);
    }
    if constexpr ((ulOptions & MDO_ABSTRACT) != 0) Flags(DTF_ABSTRACT);
  }

private:
  friend class CMetaMemberDeclaration;
  void SetOperation(ULONG ulFlag, FTypeFunction pfOperation);

  CString mcb_strName;
  CString mcb_strBase;
  CString mcb_strDisplayName;
  CString mcb_strAlias;
  INDEX mcb_iFormat;
  SLONG mcb_slSize;
  ULONG mcb_ulFlags;
  ULONG mcb_ulOperationMask;
  CAllocationStats *mcb_pStats;
  CDataType **mcb_ppdtStatic;
  CDataTypeFunctions mcb_dtf;
  CStaticStackArray<CDataType_StructMember> mcb_aMembers;
};

class CMetaEnumBuilder {
public:
  CMetaEnumBuilder(const char *strName, SLONG slSize, BOOL bFlagSet, CAllocationStats *pStats);
  CMetaEnumBuilder(const CMetaEnumBuilder &) = delete;
  CMetaEnumBuilder &operator=(const CMetaEnumBuilder &) = delete;
  void Value(INDEX iValue, const char *strName, const char *strDisplayName = "");
  CDataType_ValueField *Finish();

private:
  CString meb_strName;
  SLONG meb_slSize;
  BOOL meb_bFlagSet;
  CAllocationStats *meb_pStats;
  CStaticStackArray<CDataType_ValueFieldEntry> meb_aEntries;
};

// An operations table on the heap (charged to CDataTypeFunctions), for hand-written registrations.
CDataTypeFunctions *mdNewOperations(std::initializer_list<CDataTypeFunctionEntry> aEntries);
// A scalar or opaque type of a size (second width = size), entered in the type table.
CDataType_Simple *mdRegisterSimpleType(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                                       SLONG slSize, ULONG ulFlags, CAllocationStats *pStats);
// Another name for a type, entered in the type table.
CDataType_Typedef *mdRegisterTypedef(const char *strName, const CTypePtr &tpAliased, SLONG slSize);
// A declared global: a record on the heap, registered; the module is the one being registered.
CMetaGlobal *mdDeclareGlobal(const char *strName, void *pAddress, const CTypePtr &tpType, ULONG ulFlags,
                             const char *strAlias = nullptr);

// ---------------------------------------------------------------------------------------------------------
// Module registration lists.

using FMetaRegistration = void (*)();

// One registration waiting for its module; made by the MD_ macros as a static object, it adds itself to the
// list of registrations in construction (link) order.
class CMetaRegistration {
public:
  CMetaRegistration(const char *strModule, const char *strName, FMetaRegistration pfRegister);
  CMetaRegistration(const CMetaRegistration &) = delete;
  CMetaRegistration &operator=(const CMetaRegistration &) = delete;

  const char *mr_strModule;
  const char *mr_strName;
  FMetaRegistration mr_pfRegister;
  CMetaRegistration *mr_pmrNext;
  bool mr_bDone;
};

// Runs the registrations of a module that have not run yet, in link order; returns how many ran.
INDEX mdRunRegistrations(const char *strModule);
// How many registrations a module has (run or not).
INDEX mdCountRegistrations(const char *strModule);

// ---------------------------------------------------------------------------------------------------------
// The macros.

#define MD_CONCAT2_(a, b) a##b
#define MD_CONCAT_(a, b) MD_CONCAT2_(a, b)
// A name unique in the translation unit, which may be made of several source files (the test programs
// compile their files in groups).
#define MD_UNIQUE_(prefix) MD_CONCAT_(prefix, __COUNTER__)

// The name of a source file as a template argument: the module of a file's registrations is found by the
// file's own name, so that files compiled together as one unit each keep their module.
template <size_t ctLength> struct CMetaSourceFileName {
  char achName[ctLength] = {};
  constexpr CMetaSourceFileName(const char (&strName)[ctLength]) {
    for (size_t i = 0; i < ctLength; i++) {
      achName[i] = strName[i];
    }
  }
};
// Given by MD_MODULE for each file that registers.
template <CMetaSourceFileName fileName> struct CMetaModuleOfFile;

// Names the metadata module of the registrations in this source file ("Core", "Engine", "EngineGui",
// "Installer").
#define MD_MODULE(strModule)                                                                                 \
  template <> struct CMetaModuleOfFile<__FILE__> {                                                           \
    static constexpr const char *strName = strModule;                                                        \
  };                                                                                                         \
  static_assert(true, "")
#define MD_MODULE_OF_FILE_ (CMetaModuleOfFile<__FILE__>::strName)

// A registration function of this file's module; the body follows in braces.
#define MD_REGISTRATION_(strName, Function)                                                                 \
  static void Function();                                                                                    \
  static CMetaRegistration MD_CONCAT_(Function, _registration)(MD_MODULE_OF_FILE_, strName, &Function);      \
  static void Function()

#define MD_BEGIN_CLASS(ClassName, BaseName, iFormat, ulOptions)                                              \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
  template <> struct CMetaClassDeclaration<ClassName> {                                                      \
    static void Register();                                                                                  \
  };                                                                                                         \
  static CMetaRegistration MD_UNIQUE_(md_mrClass)(MD_MODULE_OF_FILE_, #ClassName,                            \
                                                  &CMetaClassDeclaration<ClassName>::Register);              \
  void CMetaClassDeclaration<ClassName>::Register() {                                                        \
    using md_Class [[maybe_unused]] = ClassName; /* a class may register no members */                       \
    static_assert(std::is_same_v<ClassName::md_ThisClass, ClassName>,                                        \
                  "the class needs MD_DECLARE_CLASS or MD_DECLARE_STRUCT of its own");                       \
    static_assert(std::is_void_v<BaseName> || std::is_base_of_v<BaseName, ClassName>,                        \
                  "the registered base must be a C++ base of the class");                                    \
    CMetaClassBuilder md_mcb(#ClassName, std::is_void_v<BaseName> ? "" : #BaseName, iFormat,                 \
                             SLONG(sizeof(ClassName)), memStatsOf<ClassName>(), &ClassName::md_pdtClassType); \
    md_mcb.GeneratedOperations<ClassName, (ulOptions)>()

// A record of a lower area that cannot carry MD_DECLARE_STRUCT (a math value type of the base library): its
// name comes from MD_DECLARE_TYPE_NAME, it has no base and no static type variable. Members, operations and
// MD_END_CLASS as for a class.
#define MD_BEGIN_TYPE(TypeName, iFormat, ulOptions)                                                          \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                    \
  template <> struct CMetaClassDeclaration<TypeName> {                                                       \
    static void Register();                                                                                  \
  };                                                                                                         \
  static CMetaRegistration MD_UNIQUE_(md_mrClass)(MD_MODULE_OF_FILE_, CMetaTypeName<TypeName>::Name,         \
                                                  &CMetaClassDeclaration<TypeName>::Register);               \
  void CMetaClassDeclaration<TypeName>::Register() {                                                         \
    using md_Class [[maybe_unused]] = TypeName;                                                              \
    CMetaClassBuilder md_mcb(CMetaTypeName<TypeName>::Name, "", iFormat, SLONG(sizeof(TypeName)),            \
                             memStatsOf<TypeName>(), nullptr);                                               \
    md_mcb.GeneratedOperations<TypeName, (ulOptions)>()

#define MD_MEMBER(MemberName, strID)                                                                         \
  ;                                                                                                          \
  md_mcb.Member(CMetaTypeOf<decltype(md_Class::MemberName)>::Ref(), #MemberName,                             \
                offsetof(md_Class, MemberName), strID)

// An operation of the class given as a function of the operation's signature (DataType.h).
#define MD_OPERATION(ulFlag, pfOperation)                                                                    \
  ;                                                                                                          \
  md_mcb.Operation(ulFlag, pfOperation)
// A hook (DTFN_PRESAVE, DTFN_POSTSAVE, DTFN_POSTLOAD, DTFN_POSTCLONE) run as a member function.
#define MD_HOOK(ulFlag, MemberFunction)                                                                      \
  ;                                                                                                          \
  md_mcb.Operation(ulFlag, &mdOperationHook<&md_Class::MemberFunction>)
// The describe operation run as a member function returning CString.
#define MD_DESCRIBE(MemberFunction)                                                                          \
  ;                                                                                                          \
  md_mcb.Operation(DTFN_DESCRIBE, &mdOperationDescribe<&md_Class::MemberFunction>)
#define MD_FLAGS(ulFlags)                                                                                    \
  ;                                                                                                          \
  md_mcb.Flags(ulFlags)
#define MD_DISPLAY_NAME(strDisplayName)                                                                      \
  ;                                                                                                          \
  md_mcb.DisplayName(strDisplayName)
#define MD_PERSISTENT_ALIAS(strAlias)                                                                        \
  ;                                                                                                          \
  md_mcb.Alias(strAlias)

#define MD_END_CLASS()                                                                                       \
  ;                                                                                                          \
  md_mcb.Finish();                                                                                           \
  }                                                                                                          \
  _Pragma("GCC diagnostic pop") static_assert(true, "")

#define MD_BEGIN_VALUE_FIELD_(EnumName, bFlagSet)                                                            \
  MD_REGISTRATION_(#EnumName, MD_UNIQUE_(mdRegisterEnum)) {                                                  \
    using md_Enum [[maybe_unused]] = EnumName; /* an enumeration may list no values */                     \
    CMetaEnumBuilder md_meb(#EnumName, SLONG(sizeof(EnumName)), bFlagSet, memStatsOf<EnumName>())
// An enumeration, and a set of flag bits.
#define MD_BEGIN_ENUM(EnumName) MD_BEGIN_VALUE_FIELD_(EnumName, FALSE)
#define MD_BEGIN_FLAGS(EnumName) MD_BEGIN_VALUE_FIELD_(EnumName, TRUE)
// A value by its enumerator, with an optional display name.
#define MD_VALUE(Enumerator, ...)                                                                            \
  ;                                                                                                          \
  md_meb.Value(INDEX(md_Enum(Enumerator)), #Enumerator __VA_OPT__(, ) __VA_ARGS__)
// An entry given in full (value, name, display name).
#define MD_ENTRY(iValue, strName, strDisplayName)                                                            \
  ;                                                                                                          \
  md_meb.Value(iValue, strName, strDisplayName)
#define MD_END_ENUM()                                                                                        \
  ;                                                                                                          \
  md_meb.Finish();                                                                                           \
  }                                                                                                          \
  static_assert(true, "")

// Another name for a type: MD_TYPEDEF(INDEX, "INDEX", "SLONG").
#define MD_TYPEDEF(CppType, strName, strAliased)                                                             \
  MD_REGISTRATION_(strName, MD_UNIQUE_(mdRegisterTypedef)) {                                                 \
    mdRegisterTypedef(strName, CTypePtr(strAliased), SLONG(sizeof(CppType)));                                \
  }                                                                                                          \
  static_assert(true, "")

// A console variable (or any global variable) by its C++ name, of the type of its C++ type or of a named
// type; the alias is optional.
#define MD_VARIABLE(Variable, ulFlags, ...)                                                                  \
  MD_REGISTRATION_(#Variable, MD_UNIQUE_(mdDeclareVariable)) {                                               \
    mdDeclareGlobal(#Variable, &(Variable), CMetaTypeOf<std::remove_cv_t<decltype(Variable)>>::Ref(),        \
                    ulFlags __VA_OPT__(, ) __VA_ARGS__);                                                     \
  }                                                                                                          \
  static_assert(true, "")
#define MD_VARIABLE_AS(Variable, strType, ulFlags, ...)                                                      \
  MD_REGISTRATION_(#Variable, MD_UNIQUE_(mdDeclareVariable)) {                                               \
    mdDeclareGlobal(#Variable, &(Variable), CTypePtr(strType), ulFlags __VA_OPT__(, ) __VA_ARGS__);          \
  }                                                                                                          \
  static_assert(true, "")
// Any global by name, address and type name (a service descriptor: "_svc_Name" of type "CService").
#define MD_GLOBAL(strName, pAddress, strType, ulFlags, ...)                                                  \
  MD_REGISTRATION_(strName, MD_UNIQUE_(mdDeclareGlobal)) {                                                   \
    mdDeclareGlobal(strName, pAddress, CTypePtr(strType), ulFlags __VA_OPT__(, ) __VA_ARGS__);               \
  }                                                                                                          \
  static_assert(true, "")
