#pragma once
// Command arguments. Commands, messages and event callbacks take their arguments from one global stack of
// argument lists instead of from their parameters: whoever executes a command or sends a message pushes a
// list, the handler reads the arguments by position and kind, and the executor pops the list again. A read
// that finds its argument missing or of another kind sets the error flag; the handler asks guiCmdArgsOK
// after reading. Every push and pop clears the flag. Only the top list is ever read.
//
// While a holder builds its own list (constructor, Add, AddString), that list takes the place of the top list
// for adding and reading.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/resources/MetaHandle.h"
#include "core/resources/Variant.h"

// The arguments of one call, in order.
struct CCmdArgList {
  MD_DECLARE_STRUCT(CCmdArgList)
public:
  CStaticStackArray<CVariant> cal_avarVariants;

  CCmdArgList() { cal_avarVariants.ssa_ctGrowStep = 16; }
  INDEX Count() const { return cal_avarVariants.Count(); }
};

// Owns one list; stored with shortcuts, scheduled actions and command targets.
struct CCmdArgHolder {
  MD_DECLARE_STRUCT(CCmdArgHolder)
public:
  CCmdArgList *cah_pcalList;

  CCmdArgHolder();
  explicit CCmdArgHolder(INDEX i);
  explicit CCmdArgHolder(const char *str);
  explicit CCmdArgHolder(const CMetaPointer &mp);
  CCmdArgHolder(const CCmdArgHolder &cah);
  CCmdArgHolder &operator=(const CCmdArgHolder &cah);
  ~CCmdArgHolder();

  void Add(const CVariant &var);
  void AddString(const char *str);
};

// The stack.
void guiPushCmdArgs();
// A copy of the list, or an empty list for null.
void guiPushCmdArgList(const CCmdArgList *pcal);
// An empty stack is reported and nothing changes.
void guiPopCmdArgs();
// How many lists are pushed.
INDEX guiGetCmdArgDepth();

// Adding, to the list under construction or else the top list; with neither it is reported.
void guiAddCmdArg(const CVariant &var);
void guiAddCmdArgINDEX(INDEX i);
void guiAddCmdArgString(const char *str);
void guiAddCmdArgMetaPointer(const CMetaPointer &mp);
void guiAddCmdArgHandle(const CMetaHandle &mh);

// Reading. Without a list, or for an index outside the list, the error flag is set and an empty value given.
INDEX guiGetCmdArgCount();
CVariant guiGetCmdArg(INDEX i);
// Also sets the flag when the argument is of another kind (its fallback value is given then).
INDEX guiGetCmdArgINDEX(INDEX i);
CString guiGetCmdArgString(INDEX i);
// Only a missing argument sets the flag, not its kind.
CMetaPointer guiGetCmdArgMetaPointer(INDEX i);
// TRUE when the flag is clear; clears it in either case.
BOOL guiCmdArgsOK();

// Lists on the heap.
CCmdArgList *guiCreateCmdArgList();
// A new copy, or null for null.
CCmdArgList *guiCopyCmdArgList(const CCmdArgList *pcal);
// Null is ignored.
void guiDeleteCmdArgList(CCmdArgList *pcal);
