#pragma once
// GUI objects. Every thing of the toolkit (nodes, augments, event controllers) is a CGuiObject: an
// implementation object paired with an interface object (IGuiObject or a class derived from it) that the rest
// of the program holds. The two point at each other. Objects are made by kind (gui/core/ObjectKinds.h) and
// are never deleted directly: CGuiObject::Destroy sends the termination events, destroys the object's
// augments from the last attached to the first and queues the object; guiDeleteDestroyedObjects deletes the
// queued objects in one batch. Between the two the object is still readable and answers calls; code that
// must outlive a termination keeps a Handle, which resolves to null once the memory is freed.
//
// Faults of use never throw: a null or wrong argument is reported once per call site through the code guard
// and the call ends with a neutral result.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"

class CGuiObject;
class CGuiObjectAugment;
class CICEHolder;
class IGuiObject;

// gop_ulFlags.
enum GuiObjectFlags : ULONG {
  GOF_DESTROYING = 0x2, // termination running
  GOF_DESTROYED = 0x4,  // terminated, waiting for deletion
};
MD_DECLARE_ENUM(GuiObjectFlags);

// The part of an object that the object owns: flags, the interface, the event-callback holder and the
// attached augments in attachment order.
class CGuiObjectPrivate {
  MD_DECLARE_STRUCT(CGuiObjectPrivate)
public:
  ULONG gop_ulFlags;
  IGuiObject *gop_pgoi;
  CICEHolder *gop_piceh;
  CDynamicContainer<CGuiObjectAugment> gop_cgopAugments;

  // Flags 0, no interface, a new empty callback holder, no augments.
  CGuiObjectPrivate();
  // Deletes the holder, unlinks and deletes the interface, frees the augment list's storage (the augments
  // themselves were terminated by Destroy).
  ~CGuiObjectPrivate();
  CGuiObjectPrivate(const CGuiObjectPrivate &) = delete;
  CGuiObjectPrivate &operator=(const CGuiObjectPrivate &) = delete;
};

class CGuiObject : public CObject {
  MD_DECLARE_CLASS(CGuiObject)
public:
  CGuiObjectPrivate *go_pgop;

  CGuiObject();
  ~CGuiObject() override;
  CGuiObject(const CGuiObject &) = delete;
  CGuiObject &operator=(const CGuiObject &) = delete;

  // Answers a message sent to the object; non-zero when it was handled. Nothing here.
  virtual INDEX HandleMessage(IDENT idMessage);
  // Steps of the termination (Destroy), each after the event of the same name.
  virtual void OnPreTerminate();
  virtual void OnTerminate();
  virtual void OnDestroyed();

  static IGuiObject *GetInterface(CGuiObject *pgo);
  static CICEHolder *GetICEHolder(CGuiObject *pgo);
  // The object's HandleMessage, then the simple callbacks of the message on its holder with the object as
  // sender; the bitwise OR of the two. The arguments travel on the command-argument stack.
  static INDEX SendMessage(CGuiObject *pgo, IDENT idMessage);
  // TRUE while or after termination runs, and for null.
  static BOOL IsTerminating(CGuiObject *pgo);
  // Terminates the object: "Event.PreTerminate", OnPreTerminate, "Event.Terminate", OnTerminate,
  // "Event.PostTerminate", the augments detached and destroyed from the last to the first, the object
  // queued for deletion and marked destroyed, OnDestroyed, "Event.Destroyed" to the callbacks only.
  static void Destroy(CGuiObject *pgo);

  ULONG GetFlags() const { return go_pgop->gop_ulFlags; }
};

// The interface handed out for an object: the kind it was created as and the object.
class IGuiObject : public CObject {
  MD_DECLARE_CLASS(IGuiObject)
public:
  IDENT goi_id;         // empty after construction
  CGuiObject *goi_pgo;  // null after construction

  IGuiObject() : goi_pgo(nullptr) {}
  ~IGuiObject() override;
  IGuiObject(const IGuiObject &) = delete;
  IGuiObject &operator=(const IGuiObject &) = delete;

  static CGuiObject *GetObject(IGuiObject *pgoi);
  // CGuiObject::SendMessage through an interface; 0 when it has no object or the object is no CGuiObject.
  static INDEX SendMessage(IGuiObject *pgoi, IDENT idMessage);
  // The object's data type and the object; the empty pair when the interface has no object.
  static CMetaPointer GetMetaPointer(IGuiObject *pgoi);
};

// Links an object and its interface both ways.
void guiLinkObjectAndInterface(CGuiObject *pgo, IGuiObject *pgoi);
// CGuiObject::Destroy of the interface's object when it is a CGuiObject; else a report.
void guiDestroyObject(IGuiObject *pgoi);
// Deletes every queued object, in queue order, and empties the queue (its storage is kept). Asked from
// inside an event dispatch it does nothing: the next call outside any dispatch deletes the batch.
void guiDeleteDestroyedObjects();
// How many destroyed objects wait for deletion.
INDEX guiGetDestroyedObjectCount();
// Whether an object's data type derives from a class's registered type (null arguments give FALSE): the
// class tests of the toolkit are metadata tests.
BOOL guiIsOfClass(const CObject *pObject, const CDataType *pdtClass);
