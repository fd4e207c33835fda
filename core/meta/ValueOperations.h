#pragma once
// Operations on values whose type is known only through its CDataType: setting and reading what a pointer,
// a handle or a smart pointer refers to, and emptying, filling, resizing and rearranging the three container
// kinds. Each takes the container's or pointer's type and the value's address.
//
// Elements are made and freed through their type (its create and delete operations; plain data, enumerations
// and references as zeroed blocks) and copied through the type's copy operation, else member by member.

#include "core/base/Types.h"
#include "core/meta/DataType.h"

// Counted references and handles belong to the object layer above; it installs these so that the metadata
// can store objects into Ptr<> and Handle<> values. Without them a smart pointer stores no reference count
// and a handle stays 0 (both reported once). Each returns the previous hook.
using FSmartPointerAddRefHook = void (*)(void *psoObject);
using FHandleOfObjectHook = ULONG (*)(void *pObject);
using FObjectOfHandleHook = void *(*)(ULONG ulHandle);
FSmartPointerAddRefHook mdtSetSmartPointerAddRefHook(FSmartPointerAddRefHook pfHook);
FHandleOfObjectHook mdtSetHandleOfObjectHook(FHandleOfObjectHook pfHook);
FObjectOfHandleHook mdtSetObjectOfHandleHook(FObjectOfHandleHook pfHook);

// Pointers, handles, smart pointers. Other kinds: nothing, and the empty pair.
void mdtSetPointerTarget(CDataType *pdt, void *pPlace, CDataType *pdtTarget, void *pTarget);
CMetaPointer mdtGetPointerTarget(CDataType *pdt, void *pPlace);

// Static arrays (CStaticArray).
void mdtStaticArrayNew(CDataType *pdt, void *pArray, INDEX ct);
void mdtStaticArrayClear(CDataType *pdt, void *pArray);
void mdtStaticArrayResize(CDataType *pdt, void *pArray, INDEX ct);
void mdtStaticArrayRemove(CDataType *pdt, void *pArray, INDEX i);
void mdtStaticArrayMoveUp(CDataType *pdt, void *pArray, INDEX i);
void mdtStaticArrayMoveDown(CDataType *pdt, void *pArray, INDEX i);

// Stack arrays (CStaticStackArray).
void mdtStackArrayClear(CDataType *pdt, void *pArray);
void mdtStackArrayAdd(CDataType *pdt, void *pArray, INDEX ct);
void mdtStackArrayGrow(CDataType *pdt, void *pArray, INDEX ct);
// Gives the array exactly ct used elements: more as mdtStackArrayGrow adds them, fewer by lowering the used
// count (the storage stays). A negative count is a broken expectation and changes nothing.
void mdtSetStackArrayCount(CDataType *pdt, void *pArray, INDEX ct);
void mdtStackArrayRemove(CDataType *pdt, void *pArray, INDEX i);
void mdtStackArrayMoveUp(CDataType *pdt, void *pArray, INDEX i);
void mdtStackArrayMoveDown(CDataType *pdt, void *pArray, INDEX i);

// Dynamic containers (CDynamicContainer): the objects are not the container's, except for DeleteAll.
void mdtContainerRemove(CDataType *pdt, void *pContainer, INDEX i);
void mdtContainerMoveUp(CDataType *pdt, void *pContainer, INDEX i);
void mdtContainerMoveDown(CDataType *pdt, void *pContainer, INDEX i);
void mdtContainerClear(CDataType *pdt, void *pContainer);
void mdtContainerDeleteAll(CDataType *pdt, void *pContainer);

// The element type of a container or array type (typedefs followed), or null.
CDataType *mdtGetElementType(CDataType *pdt);
// A typedef chain followed to the type it names; null when a link does not resolve.
CDataType *mdtStripTypedefs(CDataType *pdt);
// The type behind mdtGetTargetRef (one step, typedefs not followed); null where there is none.
CDataType *mdtGetTargetType(CDataType *pdt);
// Frees the element block of a static or stack array, elements and all; the header is the caller's.
void mdtFreeElements(CDataType *pdtElement, void *pElements);
