/*
 * Spells data types as text in two forms, each produced by a pair of mutually recursive functions.
 * One function of a pair switches on the kind of a description; the other takes a type reference,
 * falls back to its stored name when it does not resolve, and otherwise calls the first one level
 * deeper. The public functions start the recursion at depth 0, and no state is kept between calls.
 */
#include "core/meta/TypeNames.h"

#include "core/meta/TypeTable.h"

namespace {

// Spelling recurses through element and pointed types; a chain this long is a broken description.
constexpr INDEX MAX_NAME_NESTING = 64;

CString ReferenceName(const CTypePtr &tp, BOOL bResolve, INDEX iDepth);
CString ReferenceIdentName(const CTypePtr &tp, BOOL bResolve, INDEX iDepth);

// bClassPrefix affects the outermost type alone, because ReferenceName passes FALSE for whatever
// lies below. With bResolve set, a typedef is replaced by the spelling of its target; otherwise
// its own name ends the recursion there.
CString TypeName(CDataType *pdt, BOOL bResolve, BOOL bClassPrefix, INDEX iDepth) {
  if (pdt == nullptr) return "NULL";
  if (iDepth > MAX_NAME_NESTING) return "???";
  const CString strName = pdt->GetNameText();
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD:
  case DTT_VOID: return strName;
  case DTT_POINTER: return ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + "*";
  case DTT_REFERENCE: return ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + "&";
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
    CString str = ReferenceName(pdta->da_tpElement, bResolve, iDepth);
    // The element's own dimensions come first, so an array of 2 whose element type is FLOAT[3] is
    // spelled "FLOAT[3][2]".
    for (INDEX i = 0; i < pdta->da_ctDimensions; i++) str += strPrintF("[%1]", pdta->da_piDimensions[i]);
    return str;
  }
  case DTT_STRUCT: return bClassPrefix ? "class " + strName : strName;
  case DTT_STATICARRAY: return "CStaticArray<" + ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + ">";
  case DTT_STATICSTACKARRAY:
    return "CStaticStackArray<" + ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + ">";
  case DTT_DYNAMICCONTAINER:
    return "CDynamicContainer<" + ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + ">";
  case DTT_SMARTPOINTER: return "Ptr<" + ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + ">";
  case DTT_HANDLE: return "Handle<" + ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) + ">";
  case DTT_FUNCTION: {
    const CDataType_Function *pdtf = static_cast<const CDataType_Function *>(pdt);
    CString str = ReferenceName(pdtf->df_tpReturn, bResolve, iDepth) + "_" + strName;
    // Arguments are joined without a separator: return type void, name Foo and arguments FLOAT and
    // ULONG give "void_FooFLOATULONG".
    for (INDEX i = 0; i < pdtf->df_ctArguments; i++) str += ReferenceName(pdtf->df_pArguments[i].fa_tpType, bResolve, iDepth);
    return str;
  }
  case DTT_TYPEDEF: return bResolve ? ReferenceName(*mdtGetTargetRef(pdt), bResolve, iDepth) : strName;
  default: return "???";
  }
}

CString ReferenceName(const CTypePtr &tp, BOOL bResolve, INDEX iDepth) {
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) return tp.IsEmpty() ? CString("NULL") : CString(tp.GetName().ConstData());
  return TypeName(pdt, bResolve, FALSE, iDepth + 1);
}

// The result is not unique to a type. Pointers, references and arrays add nothing to their
// target's name, so FLOAT, FLOAT* and FLOAT[3] all give "FLOAT".
CString TypeIdentName(CDataType *pdt, BOOL bResolve, INDEX iDepth) {
  if (pdt == nullptr) return "NULL";
  if (iDepth > MAX_NAME_NESTING) return "???";
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD:
  case DTT_STRUCT:
  case DTT_FUNCTION:
  case DTT_VOID: return pdt->GetNameText();
  case DTT_POINTER:
  case DTT_REFERENCE:
  case DTT_ARRAY: return ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_STATICARRAY: return "CStaticArrayOf" + ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_STATICSTACKARRAY:
    return "CStaticStackArrayOf" + ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_DYNAMICCONTAINER:
    return "CDynamicContainerOf" + ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_SMARTPOINTER: return "PtrTo" + ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_HANDLE: return "HandleTo" + ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth);
  case DTT_TYPEDEF: return bResolve ? ReferenceIdentName(*mdtGetTargetRef(pdt), bResolve, iDepth) : CString(pdt->GetNameText());
  default: return "???";
  }
}

CString ReferenceIdentName(const CTypePtr &tp, BOOL bResolve, INDEX iDepth) {
  CDataType *pdt = tp.GetType();
  if (pdt == nullptr) return tp.IsEmpty() ? CString("NULL") : CString(tp.GetName().ConstData());
  return TypeIdentName(pdt, bResolve, iDepth + 1);
}

} // namespace

CString mdtGetTypeName(CDataType *pdt, BOOL bResolveTypedefs, BOOL bClassPrefix) {
  return TypeName(pdt, bResolveTypedefs, bClassPrefix, 0);
}

CString mdtGetTypeIdentName(CDataType *pdt, BOOL bResolveTypedefs) { return TypeIdentName(pdt, bResolveTypedefs, 0); }

CString mdtDescribeObject(CDataType *pdt, void *pObject) {
  // The description may come from the object's actual class, while the name in parentheses below
  // is that of the type passed in. A null object of type CFoo gives "NULL (CFoo)".
  const CString strObject = pObject != nullptr ? mdtGetObjectDescription(pdt, pObject) : CString("NULL");
  return strObject + " (" + mdtGetTypeName(pdt) + ")";
}
