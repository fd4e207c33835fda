#pragma once
// Script-callable native functions: the function type built from the C++ signature, and the call stub that
// the generic function call and compiled scripts run through the script machine's data stack.
//
//   FLOAT mtScale(INDEX iSteps, FLOAT fFactor);
//   MD_FUNCTION(mtScale, 2);               // in a source file after MD_MODULE, optionally with an alias
//
// The layout of the data stack, which every caller of a stub (the generic function call, compiled script
// code) follows:
//
// - The stack is one byte buffer; the address of its top (cs_pubData + cs_iTop) stays a multiple of
//   MD_STACK_ALIGNMENT (8 bytes, at least the alignment of a pointer) whenever a value is pushed or a stub
//   runs.
// - Every value takes a slot of its size rounded up to a multiple of MD_STACK_ALIGNMENT (mdStackSlotSize), so
//   each value starts on an 8-byte boundary: a CString, variant or smart pointer constructed in its slot is
//   aligned for its type. The padding bytes of a slot mean nothing. A type that needs a stricter alignment
//   than 8 bytes can't be passed on the stack.
// - At the moment a stub runs, from the top down: the object pointer (one slot, null for a global function),
//   the result slot (absent for void; a CString, variant or smart-pointer result is an empty value
//   constructed there, other results are any bytes), then one slot per parameter, the native function's
//   first parameter nearest the top. A parameter's slot holds the value itself, also for a const reference;
//   for a reference through which the function writes (an out parameter) it holds the address of the
//   caller's variable.
// - The stub calls the function, stores the result in the result slot and takes the object pointer's slot
//   off the stack; a stub of a function without a result leaves the top as it found it. The caller then
//   reads the result and destroys what it constructed.
//
// For mtScale, with the top at T before the call: fFactor at T, iSteps at T + 8, the result at T + 16 and
// the object pointer at T + 24; the top is T + 32 when the stub runs and T + 24 after it.
//
// The parameter records of the function type run the other way: record k describes parameter n-1-k, the
// deepest slot first.

#include "core/base/Types.h"
#include "core/meta/Registration.h"

#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

// The data stack the stubs work on: one byte buffer and the offset of its top.
struct CCallStack {
  UBYTE *cs_pubData;
  INDEX cs_iTop;
};

// The script machine installs its stack here before it runs stubs. Returns the previous one.
CCallStack *mdSetCallStack(CCallStack *pcs);
CCallStack *mdGetCallStack();

using FMetaCallStub = void (*)();

// The alignment of every value on the data stack, and the bytes a value of a size takes there.
inline constexpr size_t MD_STACK_ALIGNMENT = alignof(void *) > 8 ? alignof(void *) : 8;
constexpr size_t mdStackSlotSize(size_t size) {
  return (size + MD_STACK_ALIGNMENT - 1) / MD_STACK_ALIGNMENT * MD_STACK_ALIGNMENT;
}

// A native function's type: a CDataType_Function owned by nobody else, not in the type table.
CDataType_Function *mdtNewFunctionType(const char *strName, const CTypePtr &tpReturn,
                                       std::initializer_list<CTypePtr> atpParameters);
// Declares a native function: its type and a global whose address is the call stub.
CMetaGlobal *mdDeclareFunction(const char *strName, FMetaCallStub pfStub, CDataType_Function *pdtf,
                               ULONG ulFlags, const char *strAlias = nullptr);

// What a parameter is on the stack: the value itself, also for a const reference; for a reference through
// which the function writes (an out parameter) the address of the caller's variable.
template <class T> struct CMetaStackValueOf {
  using Type = std::remove_cvref_t<T>;
};
template <class T> struct CMetaStackValueOf<T &> {
  using Type = std::conditional_t<std::is_const_v<T>, std::remove_cv_t<T>, T *>;
};
template <class T> using CMetaStackValue = typename CMetaStackValueOf<T>::Type;
template <class T>
inline constexpr bool md_bOutParameter = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

// A plain value is copied off the stack; an object (a string) is used where it was constructed, in its
// aligned slot.
template <class T> decltype(auto) mdReadStackValue(UBYTE *pub) {
  static_assert(alignof(T) <= MD_STACK_ALIGNMENT, "a value on the data stack is aligned to 8 bytes at most");
  if constexpr (std::is_trivially_copyable_v<T>) {
    T value;
    std::memcpy(&value, pub, sizeof(T));
    return value;
  } else {
    return static_cast<T &>(*reinterpret_cast<T *>(pub));
  }
}

// A parameter as the function takes it: an out parameter is reached through the address on the stack.
template <class T> decltype(auto) mdReadStackArgument(UBYTE *pub) {
  if constexpr (md_bOutParameter<T>) {
    return *mdReadStackValue<CMetaStackValue<T>>(pub);
  } else {
    return mdReadStackValue<CMetaStackValue<T>>(pub);
  }
}

// The reference type ("FLOAT&") of an out parameter: built once per run, not in the type table.
template <class T> CTypePtr mdtOutReferenceOf() {
  static CDataType *s_pdt = mdtNewCompositeType(DTT_REFERENCE, CMetaTypeOf<T>::Name() + "&", CMetaTypeOf<T>::Ref(),
                                                SLONG(sizeof(void *)), 0, nullptr);
  return CTypePtr(s_pdt);
}

// The type reference of a function's return type or parameter.
template <class T> CTypePtr mdtReferenceOf() {
  if constexpr (std::is_void_v<T>) {
    return CTypePtr("void");
  } else if constexpr (md_bOutParameter<T>) {
    return mdtOutReferenceOf<std::remove_reference_t<T>>();
  } else {
    static_assert(!std::is_rvalue_reference_v<T>, "a native parameter is passed by value or by reference");
    return CMetaTypeOf<CMetaStackValue<T>>::Ref();
  }
}

// INDEX, SLONG and BOOL are one C++ type: a function whose integers are declared as SLONG or BOOL has the
// references of its result and parameters that read "INDEX" renamed. Returns the function type.
CDataType_Function *mdtRenameIntegers(CDataType_Function *pdtf, const char *strIntegerType);

template <auto pfFunction> struct CMetaCallStub;

template <class Result, class... Params, Result (*pfFunction)(Params...)>
struct CMetaCallStub<pfFunction> {
  static void Call() {
    CCallStack &cs = *mdGetCallStack();
    UBYTE *pubObject = cs.cs_pubData + cs.cs_iTop - mdStackSlotSize(sizeof(void *));
    UBYTE *pubResult = pubObject - ResultSize();
    Invoke(pubResult, std::index_sequence_for<Params...>());
    if constexpr (!std::is_void_v<Result>) cs.cs_iTop -= INDEX(mdStackSlotSize(sizeof(void *)));
  }

  static CDataType_Function *NewType(const char *strName) {
    return NewTypeOf(strName, std::index_sequence_for<Params...>());
  }

private:
  static constexpr size_t ResultSize() {
    if constexpr (std::is_void_v<Result>) {
      return 0;
    } else {
      static_assert(alignof(Result) <= MD_STACK_ALIGNMENT, "a value on the data stack is aligned to 8 bytes at most");
      return mdStackSlotSize(sizeof(Result));
    }
  }
  // The offset of parameter i below the result slot: the parameters before it lie above it.
  template <size_t i> static constexpr size_t OffsetBelowResult() {
    constexpr size_t aSizes[] = {mdStackSlotSize(sizeof(CMetaStackValue<Params>))..., 0};
    size_t offset = 0;
    for (size_t j = 0; j <= i; j++) offset += aSizes[j];
    return offset;
  }
  template <size_t i> using Param = std::tuple_element_t<i, std::tuple<Params...>>;

  template <size_t... is> static void Invoke(UBYTE *pubResult, std::index_sequence<is...>) {
    if constexpr (std::is_void_v<Result>) {
      pfFunction(mdReadStackArgument<Param<is>>(pubResult - OffsetBelowResult<is>())...);
    } else {
      Result result = pfFunction(mdReadStackArgument<Param<is>>(pubResult - OffsetBelowResult<is>())...);
      if constexpr (std::is_trivially_copyable_v<Result>) {
        std::memcpy(pubResult, &result, sizeof(Result));
      } else {
        // The caller constructed an empty value in the slot.
        *reinterpret_cast<Result *>(pubResult) = std::move(result);
      }
    }
  }

  template <size_t... is> static CDataType_Function *NewTypeOf(const char *strName, std::index_sequence<is...>) {
    constexpr size_t ct = sizeof...(Params);
    // Record k describes parameter n-1-k.
    return mdtNewFunctionType(strName, mdtReferenceOf<Result>(), {mdtReferenceOf<Param<ct - 1 - is>>()...});
  }
};

// A script-callable native function by its C++ name, with its flags (2 for functions) and an optional alias.
#define MD_FUNCTION(Function, ulFlags, ...)                                                                  \
  MD_REGISTRATION_(#Function, MD_UNIQUE_(mdDeclareFunction)) {                                               \
    mdDeclareFunction(#Function, &CMetaCallStub<&Function>::Call, CMetaCallStub<&Function>::NewType(#Function), \
                      ulFlags __VA_OPT__(, ) __VA_ARGS__);                                                   \
  }                                                                                                          \
  static_assert(true, "")
// The same for a function whose 32-bit integers are declared as another name than INDEX ("SLONG", "BOOL").
#define MD_FUNCTION_AS(Function, strIntegerType, ulFlags, ...)                                               \
  MD_REGISTRATION_(#Function, MD_UNIQUE_(mdDeclareFunction)) {                                               \
    mdDeclareFunction(#Function, &CMetaCallStub<&Function>::Call,                                            \
                      mdtRenameIntegers(CMetaCallStub<&Function>::NewType(#Function), strIntegerType),       \
                      ulFlags __VA_OPT__(, ) __VA_ARGS__);                                                   \
  }                                                                                                          \
  static_assert(true, "")
