#pragma once
// Event callbacks. Besides its own virtual handlers, every GUI object carries a holder of callback entries
// that other code attaches to it: a function and a context pointer registered for one event IDENT. The holder
// keeps four lists, one per call shape (simple, paint, mouse, keyboard), each in subscription order.
//
// Dispatch calls every live entry of the event in list order and ORs the results; the count is re-read at
// every step, so an entry subscribed by a callback is reached in the same dispatch. Unsubscribing marks the
// entry deleted (it is never called again) and puts the holder on a pending list; deleted entries are removed
// when the outermost dispatch of any object ends. A holder deleted meanwhile is skipped by that purge (the
// pending list holds handles).
//
// A message sent with guiSendMessage reaches the object's own HandleMessage and then the simple callbacks of
// the message's IDENT; an event sent with guiSendEvent reaches only the callbacks.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "gui/core/GuiEventTypes.h"

class CDrawPort;
class CGuiObject;

using FSimpleICE = INDEX (*)(void *pContext, CGuiObject *pgoSender);
using FPaintICE = INDEX (*)(void *pContext, CGuiObject *pgoSender, CDrawPort *pdp);
using FMouseICE = INDEX (*)(void *pContext, CGuiObject *pgoSender, MouseEventType met, Vector2l &vPoint);
using FKeyboardICE = INDEX (*)(void *pContext, CGuiObject *pgoSender, KeyboardEventType ket, INDEX iKey,
                               INDEX iRepeat);

// One callback entry.
class CBaseICE : public CObject {
  MD_DECLARE_CLASS(CBaseICE)
public:
  IDENT bice_idEvent;   // never empty in a holder
  BOOL bice_bDeleted;   // unsubscribed: never called again
  void *bice_pContext;  // passed back to the function
  CString bice_strDesc; // given at subscription, "" when none

  CBaseICE() : bice_bDeleted(FALSE), bice_pContext(nullptr) {}
};

class CSimpleICE : public CBaseICE {
  MD_DECLARE_CLASS(CSimpleICE)
public:
  FSimpleICE sice_pfFunction = nullptr;
};
class CPaintICE : public CBaseICE {
  MD_DECLARE_CLASS(CPaintICE)
public:
  FPaintICE pice_pfFunction = nullptr;
};
class CMouseICE : public CBaseICE {
  MD_DECLARE_CLASS(CMouseICE)
public:
  FMouseICE mice_pfFunction = nullptr;
};
class CKeyboardICE : public CBaseICE {
  MD_DECLARE_CLASS(CKeyboardICE)
public:
  FKeyboardICE kice_pfFunction = nullptr;
};

// The holder of one object's entries. It lives on the engine heap: the pending list refers to it by handle.
class CICEHolder : public CObject {
  MD_DECLARE_CLASS(CICEHolder)
public:
  CStaticStackArray<CSimpleICE> iceh_csice;
  CStaticStackArray<CPaintICE> iceh_cpice;
  CStaticStackArray<CMouseICE> iceh_cmice;
  CStaticStackArray<CKeyboardICE> iceh_ckice;

  CICEHolder() = default;
  CICEHolder(const CICEHolder &) = delete;
  CICEHolder &operator=(const CICEHolder &) = delete;

  // An empty event or a null function is reported once and nothing is added. The same entry may be added
  // twice; it is then called twice.
  void AddSimple(IDENT idEvent, void *pContext, FSimpleICE pfFunction, const char *strDesc);
  void AddPaint(IDENT idEvent, void *pContext, FPaintICE pfFunction, const char *strDesc);
  void AddMouse(IDENT idEvent, void *pContext, FMouseICE pfFunction, const char *strDesc);
  // Marks the first live entry with the same event, context and function deleted; the holder goes on the
  // pending list whether or not one matched.
  void RemoveSimple(IDENT idEvent, void *pContext, FSimpleICE pfFunction);
  void RemoveMouse(IDENT idEvent, void *pContext, FMouseICE pfFunction);
  void RemovePaint(IDENT idEvent, void *pContext, FPaintICE pfFunction);

  INDEX SendSimple(IDENT idEvent, CGuiObject *pgoSender);
  INDEX SendPaint(IDENT idEvent, CGuiObject *pgoSender, CDrawPort *pdp);
  INDEX SendMouse(IDENT idEvent, CGuiObject *pgoSender, MouseEventType met, Vector2l &vPoint);
  INDEX SendKeyboard(IDENT idEvent, CGuiObject *pgoSender, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
};

// Free functions on an object; a null object is reported once and the call does nothing or returns 0.
CICEHolder *guiGetEventHolder(CGuiObject *pgo);
INDEX guiSendEvent(CGuiObject *pgo, IDENT idEvent);
INDEX guiSendPaintEvent(CGuiObject *pgo, IDENT idEvent, CDrawPort *pdp);
INDEX guiSendMouseEvent(CGuiObject *pgo, IDENT idEvent, MouseEventType met, Vector2l &vPoint);
INDEX guiSendKeyboardEvent(CGuiObject *pgo, IDENT idEvent, KeyboardEventType ket, INDEX iKey, INDEX iRepeat);
void guiSubscribeEvent(CGuiObject *pgo, IDENT idEvent, void *pContext, FSimpleICE pfFunction,
                       const char *strDesc = nullptr);
void guiSubscribePaint(CGuiObject *pgo, IDENT idEvent, void *pContext, FPaintICE pfFunction,
                       const char *strDesc = nullptr);
void guiSubscribeMouse(CGuiObject *pgo, IDENT idEvent, void *pContext, FMouseICE pfFunction,
                       const char *strDesc = nullptr);
void guiUnsubscribeEvent(CGuiObject *pgo, IDENT idEvent, void *pContext, FSimpleICE pfFunction);
void guiUnsubscribeMouse(CGuiObject *pgo, IDENT idEvent, void *pContext, FMouseICE pfFunction);
void guiUnsubscribePaint(CGuiObject *pgo, IDENT idEvent, void *pContext, FPaintICE pfFunction);
// CGuiObject::SendMessage: the object's HandleMessage OR the simple callbacks of the message.
INDEX guiSendMessage(CGuiObject *pgo, IDENT idMessage);

// For inspection tools: the events of every entry of a list, deleted entries included, appended in list
// order; and an entry's description ("" for an index outside the list). A null holder is reported.
void guiGetSimpleEvents(CICEHolder *piceh, CStaticStackArray<IDENT> &aidEvents);
void guiGetPaintEvents(CICEHolder *piceh, CStaticStackArray<IDENT> &aidEvents);
void guiGetMouseEvents(CICEHolder *piceh, CStaticStackArray<IDENT> &aidEvents);
void guiGetKeyboardEvents(CICEHolder *piceh, CStaticStackArray<IDENT> &aidEvents);
CString guiGetSimpleEventDesc(CICEHolder *piceh, INDEX iEntry);
CString guiGetPaintEventDesc(CICEHolder *piceh, INDEX iEntry);
CString guiGetMouseEventDesc(CICEHolder *piceh, INDEX iEntry);
CString guiGetKeyboardEventDesc(CICEHolder *piceh, INDEX iEntry);

// How many dispatches are running now (0 outside any).
INDEX guiGetEventDispatchDepth();
