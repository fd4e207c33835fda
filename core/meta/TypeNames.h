#pragma once
// Types spelled as text: as a C++-like name ("Ptr<CTexture>", "CStaticArray<ULONG>", "FLOAT[3]") and as one
// identifier ("PtrToCTexture"), and an object described for messages. A type reference that does not
// resolve is spelled by the name it was made with.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/DataType.h"

// "NULL" for no type; element, pointed and return types are spelled without the class prefix.
CString mdtGetTypeName(CDataType *pdt, BOOL bResolveTypedefs = FALSE, BOOL bClassPrefix = FALSE);
CString mdtGetTypeIdentName(CDataType *pdt, BOOL bResolveTypedefs = FALSE);
// The object's text ("NULL" for no object), then " (", the type's name, ")". (The object's own text is
// mdtGetObjectDescription of the type table.)
CString mdtDescribeObject(CDataType *pdt, void *pObject);
