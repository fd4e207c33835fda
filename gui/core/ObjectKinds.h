#pragma once
// Object kinds. A kind is an IDENT ("AuxNode.PlainNode", "Control.SimpleButton", "Augment.Window")
// registered with the functions that create the object and its interface and that initialise and complete a
// new object. Every creator in the toolkit keeps one order: guiCreateObject; a class test of the interface
// (a wrong class counts as failure); guiInitializeObject; the creator's own configuration; guiCompleteObject.
// A kind stays registered for the rest of the run.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"

class CDataType;
class CGuiObject;
class IGuiObject;

using FCreateGuiObject = CGuiObject *(*)();
using FCreateGuiInterface = IGuiObject *(*)();
using FInitializeGuiObject = void (*)(IDENT idKind, IGuiObject *pgoi);
using FCompleteGuiObject = void (*)(IDENT idKind, IGuiObject *pgoi);
using FClassInit = void (*)();

// A table of records reached through its virtual operations; the key of a record is an IDENT, compared by
// pointer. Identifier-keyed tables of the GUI derive from it.
class CIndexedTable {
public:
  virtual ~CIndexedTable();
  // A new blank record at the end.
  virtual void *Add() = 0;
  virtual INDEX Count() const = 0;
  virtual void *GetRecord(INDEX i) = 0;
  // Non-zero when the record's key is not the key.
  virtual BOOL Differs(INDEX i, IDENT idKey) = 0;
  // The first record whose key is the key (a linear search from index 0), or null.
  virtual void *Find(IDENT idKey);
};

// One registered kind.
struct CGuiObjectKind {
  IDENT gok_idKind;
  IDENT gok_idBaseKind;
  FCreateGuiObject gok_pfCreateObject = nullptr;
  FCreateGuiInterface gok_pfCreateInterface = nullptr;
  FClassInit gok_pfClassInit = nullptr;
  FInitializeGuiObject gok_pfInitialize = nullptr;
  FCompleteGuiObject gok_pfComplete = nullptr;
};

// Registers a kind, or updates the functions of a registered one (its base kind stays as first registered
// and its class init does not run again). The class init runs once, at the first registration that names
// it. Complete may be null; an empty kind or any other null function is reported and nothing is done.
void guiRegisterObjectKind(IDENT idKind, IDENT idBaseKind, FCreateGuiObject pfCreateObject,
                           FCreateGuiInterface pfCreateInterface, FInitializeGuiObject pfInitialize,
                           FCompleteGuiObject pfComplete, FClassInit pfClassInit);
// The registered kind, or null.
const CGuiObjectKind *guiFindObjectKind(IDENT idKind);
// A new object of the kind with its interface (goi_id set to the kind, the two linked), or null with a
// report when the kind is not registered or a creation function fails.
IGuiObject *guiCreateObject(IDENT idKind);
// guiCreateObject with the class test: the new object when its interface is of the class (or derives from it);
// otherwise null, and an object of another class is destroyed. The caller reports the failure.
IGuiObject *guiCreateObjectOfClass(IDENT idKind, const CDataType *pdtInterface);
template <class I> I *guiCreateObjectOfClass(IDENT idKind) {
  return static_cast<I *>(guiCreateObjectOfClass(idKind, I::mdGetStaticType()));
}
// The kind's interface for an object made without one (a control type's create function makes only the
// object), linked to it; null, reported, when the kind is missing or makes no interface.
IGuiObject *guiCreateInterfaceOfObject(CGuiObject *pgo, IDENT idKind);
// Runs the kind's initialize function with (kind, interface).
void guiInitializeObject(IGuiObject *pgoi);
// Runs the kind's complete function, when it has one.
void guiCompleteObject(IGuiObject *pgoi);
