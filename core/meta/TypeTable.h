#pragma once
// The global table of registered data types, and everything that works on a type together with an object:
// lookup by name or persistent alias, derivation tests, creation and destruction by type (classes are
// created by name through it), and the calls of the optional type operations.
//
// One recursive mutex, the type-table lock, guards the table; every function below except mdtGetTypeTable
// and mdtGetTypeTableLock takes it while it works. When two descriptions of one name are registered the
// later one is found.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/meta/DataType.h"

class CMutex;

// Registration. There is no test for an existing name; unregistering an unknown type does nothing.
void mdtRegisterType(CDataType *pdt);
void mdtUnregisterType(CDataType *pdt);

// Lookup; null when nothing is registered under the name. The text forms return null for a null or empty
// text without touching the identifier table.
CDataType *mdtFindType(IDENT idName);
CDataType *mdtFindTypeByName(const char *strName);
CDataType *mdtFindTypeByAlias(IDENT idAlias);
CDataType *mdtFindTypeByAliasName(const char *strAlias);

// The list of registered types in registration order, created on first use; iterate it under the lock.
CStaticStackArray<CDataType *> &mdtGetTypeTable();
CMutex &mdtGetTypeTableLock();

// Derivation. A type and its counterpart count as equal.
BOOL mdtIsDerivedFrom(CDataType *pdtA, CDataType *pdtB);
// The first class on A's base chain (A first) from which B derives, or null.
CDataType *mdtGetCommonBase(CDataType *pdtA, CDataType *pdtB);
BOOL mdtIsAbstract(CDataType *pdt);
// New arrays (the caller owns them) of the registered types derived from a type, in registration order;
// the creatable form leaves out the abstract ones.
CStaticStackArray<CDataType *> *mdtGetDerivedTypes(CDataType *pdt);
CStaticStackArray<CDataType *> *mdtGetCreatableDerivedTypes(CDataType *pdt);

// The display name of an enumeration's value; "" when the value has none or is not there, or when the name
// is not an enumeration.
CString mdtGetValueDisplayName(IDENT idEnumeration, INDEX iValue);

// Operations.
// The (actual class, object) pair, or the pair unchanged when the type cannot tell.
CMetaPointer mdtGetMostDerived(CDataType *pdt, void *pObject);
// The implementation of an operation slot: the type's own, else for a struct its base's, and so on.
FTypeFunction mdtFindOperation(CDataType *pdt, INDEX iSlot);
// The object's description text: its class's describe operation, else the class's display name, else "".
CString mdtGetObjectDescription(CDataType *pdt, void *pObject);

// Creation and destruction by type.
// One object through the type's DTFN_NEW, or the null pair; never throws. A reference made from a class
// name creates an object of that class: mdtNewObject("CFoo").
CMetaPointer mdtNewObject(const CTypePtr &tp);
// An array block of ct objects; throws "Cannot create objects of type %1." without a DTFN_NEW.
CMetaPointer mdtNewArray(CDataType *pdt, INDEX ct);
void mdtDeleteArray(CDataType *pdt, void *pArray);
void mdtConstructObject(CDataType *pdt, void *pMemory);
void mdtDestructObject(CDataType *pdt, void *pObject);
// One default value of any type; throws when the type cannot make one.
CMetaPointer mdtCreateValue(CDataType *pdt);
void mdtDeleteValue(CDataType *pdt, void *pValue);

// Hooks. mdtNotify calls the slot's implementation for the object's type, then for every embedded
// sub-object reached by the member walk (objects behind pointers are not visited).
void mdtNotify(INDEX iSlot, CDataType *pdt, void *pObject);
// Whether mdtNotify of the slot may call anything for an object of the type; FALSE only when neither the
// type, its bases nor any type the walk reaches from it has an implementation of the slot. It depends on the
// types alone, so a caller that notifies many objects can ask once per type while the types stay as they are.
BOOL mdtMayNotify(INDEX iSlot, CDataType *pdt);
void mdtNotifyPreSave(CDataType *pdt, void *pObject);
void mdtNotifyPostSave(CDataType *pdt, void *pObject);
void mdtNotifyPostLoad(CDataType *pdt, void *pObject);
void mdtNotifyPostClone(CDataType *pdt, void *pObject);
// The change hooks with the three words of the caller; 0 when the type has none.
INDEX mdtCallPreChange(CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember);
INDEX mdtCallPostChange(CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember);

// Smart pointers belong to the object layer above; it installs the release of a counted reference here so
// that values of smart-pointer types can be freed. Returns the previous hook.
using FSmartPointerReleaseHook = void (*)(void *psoObject);
FSmartPointerReleaseHook mdtSetSmartPointerReleaseHook(FSmartPointerReleaseHook pfHook);
void mdtReleaseSmartPointer(void *psoObject);

// Memory held outside the engine heap (graphics buffers): adds a block of a size (negative removes one)
// rounded up to the alignment.
void memCountExternalBlock(SLONG slSize, ULONG ulAlignment);
