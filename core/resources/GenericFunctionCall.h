#pragma once
// Calling a declared function by its name with variant arguments and a variant result. The function is a
// global function of the globals registry, a member function of a described class (declared as the global
// "Class::Function"), or a function of a script class. Each argument is converted to its parameter's type
// and laid out on the data stack the way compiled script code lays it out (core/meta/CallStub.h), the
// function runs, its result comes back as a variant and the stack is as it was before.
//
// Errors are thrown as CSimpleException; the data stack is restored first.

#include "core/base/Types.h"
#include "core/resources/Variant.h"

class CDataType;
class CMetaGlobal;

// Calls the function. A null object means a global function (the object type is then not used); with an
// object, the lookup starts at the object type. The list may be null for a function without parameters.
// With the must-exist switch off, a function that is not found gives a void result instead of an error.
CVariant vmGenericFunctionCall(CDataType *pdtObject, void *pObject, const char *strFunction,
                               const CVariantList *pvlArguments, BOOL bMustExist);

// What a generic call needs of the script machine, which lives in an area above this one and installs the
// table at start-up. Without it no script class has functions of its own and a script function cannot be
// called.
struct CScriptCallHooks {
  // The function an object of a script class has under a name: the one of the state the object is in, else
  // the class's own; null when neither has one.
  CMetaGlobal *(*sch_pfFindFunction)(CDataType *pdtClass, void *pObject, const char *strFunction);
  // Runs a script function whose frame is on the data stack, from its module and code position, until it
  // returns. The machine's current module, instruction position and stop flag are as before when it returns
  // or throws.
  void (*sch_pfRunFunction)(CMetaGlobal *pmgFunction);
};

// Copies the table; null removes it.
void vmSetScriptCallHooks(const CScriptCallHooks *psch);

// The bytes of the data stack that a generic call uses when no script machine has installed its own
// (mdSetCallStack).
inline constexpr INDEX VM_DEFAULT_STACK_SIZE = 64 * 1024;
