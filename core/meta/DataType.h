#pragma once
// Data types: every type that the engine describes at run time is one CDataType, of one of the kinds below.
// The descriptions are what metadata files save and load member by member, what creates objects by class
// name, what editors and the script compiler read, and what memory statistics are charged to.
//
// Sizes and offsets are the compiler's (sizeof, offsetof): what a metadata file stores is defined by the
// file format, not by this memory layout. Classes register through the forms in core/meta/Registration.h.

#include "core/base/Memory.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/TypePtr.h"

#include <bit>
#include <cstddef>
#include <initializer_list>

class CDataType;
class CDataType_Struct;
class CMetaGlobal;
struct CMetaFrame;

// The kinds of descriptions (14 is not used).
enum DataTypeKind : INDEX {
  DTT_SIMPLE = 0,
  DTT_VALUEFIELD = 1,
  DTT_POINTER = 2,
  DTT_REFERENCE = 3,
  DTT_ARRAY = 4,
  DTT_STRUCT = 5,
  DTT_STATICARRAY = 6,
  DTT_STATICSTACKARRAY = 7,
  DTT_DYNAMICCONTAINER = 8,
  DTT_FUNCTION = 9,
  DTT_VOID = 10,
  DTT_SMARTPOINTER = 11,
  DTT_HANDLE = 12,
  DTT_TYPEDEF = 13,
  DTT_SCRIPTSTATE = 15,
  DTT_SCRIPTLATENT = 16,
  DTT_UNKNOWN = 17,
};

// Type flags. The first group is what the script compiler accepts in a class's flags list; the metadata
// core stores them and tests only DTF_ABSTRACT. The second group the program sets itself.
inline constexpr ULONG DTF_ADAPTER = 0x10;
inline constexpr ULONG DTF_SCRIPTED = 0x20;
inline constexpr ULONG DTF_ABSTRACT = 0x40;
inline constexpr ULONG DTF_RPC = 0x400;
inline constexpr ULONG DTF_RELIABLE = 0x800;
inline constexpr ULONG DTF_SERVER = 0x1000;
inline constexpr ULONG DTF_RAWDATA = 0x1;      // values are plain bytes (set by the update pass)
inline constexpr ULONG DTF_SCRIPTCLASS = 0x2;  // declared by a script module
inline constexpr ULONG DTF_FROMFILE = 0x80;    // built from a metadata file's type table
inline constexpr ULONG DTF_UPDATED = 0x100;    // reached by the update pass
inline constexpr ULONG DTF_SCRIPTMARK = 0x200; // set by the script compiler; left out of the checksum
inline constexpr ULONG DTF_EDITONLY = 0x80000; // objects of the class are editor-only data
// Set by the Core module's registrations on its run-time classes and on a few value types ("Time",
// "Vector2l", "Ray3f", "CPrimitiveDesc"); nothing tests it, it is kept as registered.
inline constexpr ULONG DTF_COREMARK = 0x20000;

// Operation flags. Flag bit n selects slot n for bits 0 to 17 and slot n+2 for bits 18 to 21.
inline constexpr ULONG DTFN_NEW = 0x1;
inline constexpr ULONG DTFN_DELETE = 0x2;
inline constexpr ULONG DTFN_CLEAR = 0x4;
inline constexpr ULONG DTFN_GETMOSTDERIVED = 0x8;
inline constexpr ULONG DTFN_PRESAVE = 0x20;
inline constexpr ULONG DTFN_POSTSAVE = 0x40;
inline constexpr ULONG DTFN_POSTLOAD = 0x80;
inline constexpr ULONG DTFN_POSTCLONE = 0x100;
inline constexpr ULONG DTFN_PRECHANGE = 0x200;
inline constexpr ULONG DTFN_POSTCHANGE = 0x400;
inline constexpr ULONG DTFN_COPY = 0x4000;
inline constexpr ULONG DTFN_READ = 0x8000;
inline constexpr ULONG DTFN_SKIP = 0x10000;
inline constexpr ULONG DTFN_WRITE = 0x20000;
inline constexpr ULONG DTFN_COLLECT = 0x40000;
inline constexpr ULONG DTFN_DESCRIBE = 0x80000;
inline constexpr ULONG DTFN_CONSTRUCT = 0x100000;
inline constexpr ULONG DTFN_DESTRUCT = 0x200000;

// The slot of an operation flag, or -1 for a value that is not a single bit of 0 to 21.
constexpr INDEX dtfSlotOf(ULONG ulFlag) {
  if (!std::has_single_bit(ulFlag)) return -1;
  const INDEX iBit = INDEX(std::countr_zero(ulFlag));
  if (iBit > 21) return -1;
  return iBit < 18 ? iBit : iBit + 2;
}

// Member flags.
inline constexpr ULONG SMF_NEW = 0x1;
inline constexpr ULONG SMF_NONE = 0x2;
inline constexpr ULONG SMF_DELETE = 0x4;
inline constexpr ULONG SMF_BROWSE = 0x8;
inline constexpr ULONG SMF_RESIZE = 0x10;
inline constexpr ULONG SMF_REARRANGE = 0x20;
inline constexpr ULONG SMF_AUTOROUTED = 0x40;
inline constexpr ULONG SMF_SHOWOWNERNAME = 0x80;
inline constexpr ULONG SMF_EDIT = 0x100;      // editor-only member, passed over unless md_bEditorData
inline constexpr ULONG SMF_AUTOEXPAND = 0x200;
inline constexpr ULONG SMF_DONTSAVE = 0x400;
inline constexpr ULONG SMF_DONTCOPY = 0x800;
inline constexpr ULONG SMF_TEMPORARY = 0x1000; // never written; keeps its struct from being raw data
inline constexpr ULONG SMF_OWNED = 0x2000;
inline constexpr ULONG SMF_NETUPDATE = 0x4000;
inline constexpr ULONG SMF_NOCLIPBOARD = 0x8000;
inline constexpr ULONG SMF_AUTOSHARE = 0x10000;

// Member contexts, stored for the editors.
enum MemberContext : UBYTE {
  CTX_NONE = 0,
  CTX_ANGLE = 1,
  CTX_EULER = 2,
  CTX_ABS_POSITION = 3,
  CTX_REL_POSITION = 4,
  CTX_DIRECTION = 5,
  CTX_VELOCITY = 6,
  CTX_ANGULAR_VELOCITY = 7,
  CTX_ABS_PLACEMENT = 8,
  CTX_REL_PLACEMENT = 9,
};

// Base chains longer than this are taken as a loop in broken declarations and cut with a code guard.
inline constexpr INDEX MD_MAX_BASE_CHAIN = 1024;

// The process-wide editor-data switch: while off, editor-only members (SMF_EDIT) are passed over. Nothing in
// this system turns it on.
extern BOOL md_bEditorData;

// The (data type, object) pair in which typed objects are passed around.
struct CMetaPointer {
  CDataType *mp_pdtDataType;
  void *mp_pObject;

  CMetaPointer() : mp_pdtDataType(nullptr), mp_pObject(nullptr) {}
  CMetaPointer(CDataType *pdt, void *pObject) : mp_pdtDataType(pdt), mp_pObject(pObject) {}
  // The type registered under a name (null when there is none) with an object.
  CMetaPointer(const char *strTypeName, void *pObject);
  bool IsValid() const { return mp_pdtDataType != nullptr && mp_pObject != nullptr; }
};

// The frame that the metadata walkers hand to a value and to a class's read, skip, write and collect
// operations: the type the data is described by, its address (null when it is to be skipped), the declared
// type of the destination and the destination's member flags.
struct CMetaFrame {
  CDataType *mf_pdtDescribed;
  void *mf_pData;
  CDataType *mf_pdtDeclared;
  ULONG mf_ulMemberFlags;

  CMetaFrame(CDataType *pdt, void *pData, ULONG ulMemberFlags)
      : mf_pdtDescribed(pdt), mf_pData(pData), mf_pdtDeclared(pdt), mf_ulMemberFlags(ulMemberFlags) {}
};

// Signatures of the operations; a slot holds one of them as FTypeFunction.
using FTypeFunction = void (*)();
using FTypeNew = CMetaPointer (*)(CDataType *pdt, INDEX ct);                 // DTFN_NEW
using FTypeDelete = void (*)(CDataType *pdt, void *pObject, INDEX ct);      // DTFN_DELETE
using FTypeObject = void (*)(CDataType *pdt, void *pObject);                // clear, hooks, construct, destruct
using FTypeGetMostDerived = CMetaPointer (*)(CDataType *pdt, void *pObject); // DTFN_GETMOSTDERIVED
using FTypeChange = INDEX (*)(CDataType *pdt, void *pObject, CDataType *pdtMember, void *pMember);
using FTypeCopy = void (*)(CDataType *pdt, void *pDest, CDataType *pdtSource, const void *pSource);
using FTypeFrame = void (*)(CMetaFrame &mf);                        // read, skip, write, collect
using FTypeDescribe = CString (*)(CDataType *pdt, void *pObject);   // DTFN_DESCRIBE

// One (flag, function) pair of an operations table.
struct CDataTypeFunctionEntry {
  ULONG dtfe_ulFlag;
  FTypeFunction dtfe_pfFunction;

  template <class Result, class... Args>
  CDataTypeFunctionEntry(ULONG ulFlag, Result (*pfFunction)(Args...))
      : dtfe_ulFlag(ulFlag), dtfe_pfFunction(reinterpret_cast<FTypeFunction>(pfFunction)) {}
};

// The operations table of a type: 24 slots, null unless given.
class CDataTypeFunctions {
  MD_DECLARE_STRUCT(CDataTypeFunctions)
public:
  static constexpr INDEX SLOT_COUNT = 24;
  FTypeFunction dtf_apfSlots[SLOT_COUNT];

  CDataTypeFunctions();
  // The pairs up to the first zero flag; a flag that is not a single bit of 0 to 21 is ignored.
  CDataTypeFunctions(std::initializer_list<CDataTypeFunctionEntry> aEntries);

  void Set(ULONG ulFlag, FTypeFunction pfFunction);
  // Looked up for every value that the metadata walkers pass: inline, so that a constant flag is a constant
  // slot.
  FTypeFunction GetSlot(INDEX iSlot) const {
    if (iSlot < 0 || iSlot >= SLOT_COUNT) return nullptr;
    return dtf_apfSlots[iSlot];
  }
  FTypeFunction GetOperation(ULONG ulFlag) const { return GetSlot(dtfSlotOf(ulFlag)); }
  template <class F> F Get(ULONG ulFlag) const { return reinterpret_cast<F>(GetOperation(ulFlag)); }
};

// The description of every type. Virtual operations in this order: the deleting destructor, mdGetDataType
// (the description of the description's own class: "CDataType", "CDataType_Struct", ...).
class CDataType {
public:
  DataTypeKind dt_eKind;
  IDENT dt_idName;
  INDEX dt_iFormat;                    // version of the stored layout, the key "Format" in files
  SLONG dt_slSize;                     // bytes of a value
  ULONG dt_ulFlags;                    // DTF_*
  ULONG dt_ulFormatChecksum;           // 0 until computed
  CDataTypeFunctions *dt_pdtfFunctions; // null when the type has no operations
  INDEX dt_iSaveIndex;                 // index in the metadata file being written, -1
  INDEX dt_iLoadIndex;                 // index in the metadata file being read, -1
  CDataType *dt_pdtCounterpart;        // the registered type a file type is linked to; itself when unlinked
  // The allocation statistics: the record of the native C++ type (memStatsOf<T>()), or dt_asOwnStats for
  // a type built from a file or a script.
  CAllocationStats *dt_pStats;
  CAllocationStats dt_asOwnStats;

  // A null name gives the empty identifier.
  CDataType(DataTypeKind eKind, const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, ULONG ulFlags,
            SLONG slSize);
  CDataType(const CDataType &) = delete;
  CDataType &operator=(const CDataType &) = delete;
  virtual ~CDataType();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  MD_DECLARE_CLASS_COMMON_(CDataType)

public:
  IDENT GetName() const { return dt_idName; }
  const char *GetNameText() const { return dt_idName.ConstData(); }
  bool IsStruct() const { return dt_eKind == DTT_STRUCT; }
  // The struct description, or null for another kind.
  CDataType_Struct *AsStruct();
  const CDataType_Struct *AsStruct() const;
  FTypeFunction GetOperation(ULONG ulFlag) const {
    if (dt_pdtfFunctions == nullptr) return nullptr;
    return dt_pdtfFunctions->GetOperation(ulFlag);
  }
};

// Allocation charged to a type's statistics (null charges the placeholder type "Unknown").
inline CAllocationStats *mdtGetStats(const CDataType *pdt) {
  return pdt != nullptr ? pdt->dt_pStats : nullptr;
}
inline void *mdtAllocate(const CDataType *pdt, size_t size) { return memAllocate(size, mdtGetStats(pdt)); }
inline void *mdtAllocateArray(const CDataType *pdt, size_t size, INDEX ct) {
  return memAllocateArray(size, ct, mdtGetStats(pdt));
}
inline void mdtReportFree(const CDataType *pdt, void *pBlock) { memReportFree(pBlock, mdtGetStats(pdt)); }
inline void mdtReportFreeArray(const CDataType *pdt, void *pArray) {
  memReportFreeArray(pArray, mdtGetStats(pdt));
}

class CDataType_Simple : public CDataType {
  MD_DECLARE_CLASS(CDataType_Simple)
public:
  SLONG dsi_slSecondWidth; // the key "LBE" in files; equal to the size

  CDataType_Simple(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, SLONG slSize,
                   SLONG slSecondWidth, ULONG ulFlags);
};

// One value of an enumeration.
class CDataType_ValueFieldEntry {
  MD_DECLARE_STRUCT(CDataType_ValueFieldEntry)
public:
  INDEX vfe_iValue;
  CString vfe_strName;        // "IST_INSTALLED"
  CString vfe_strDisplayName; // "Auto focus"; often empty

  CDataType_ValueFieldEntry() : vfe_iValue(0) {}
  CDataType_ValueFieldEntry(INDEX iValue, const char *strName, const char *strDisplayName);
};

class CDataType_ValueField : public CDataType {
  MD_DECLARE_CLASS(CDataType_ValueField)
public:
  BOOL dvf_bFlagSet; // 1 for a set of flag bits, 0 for a plain enumeration
  INDEX dvf_ctEntries;
  CDataType_ValueFieldEntry *dvf_pEntries; // owned array block

  CDataType_ValueField();
  CDataType_ValueField(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, BOOL bFlagSet, SLONG slSize,
                       INDEX ctEntries, CDataType_ValueFieldEntry *pEntries, ULONG ulFlags);
  ~CDataType_ValueField() override;

  // The first entry with the value, or null.
  const CDataType_ValueFieldEntry *FindValue(INDEX iValue) const;
};

// The kinds that refer to one other type; each names the reference after its role.
class CDataType_Pointer : public CDataType {
  MD_DECLARE_CLASS(CDataType_Pointer)
public:
  CTypePtr dp_tpPointed;
  CDataType_Pointer();
  CDataType_Pointer(const char *strName, INDEX iFormat, const CTypePtr &tpPointed, ULONG ulFlags);
};

class CDataType_Reference : public CDataType {
  MD_DECLARE_CLASS(CDataType_Reference)
public:
  CTypePtr dr_tpReferenced;
  CDataType_Reference();
  CDataType_Reference(const char *strName, INDEX iFormat, const CTypePtr &tpReferenced, ULONG ulFlags);
};

class CDataType_SmartPointer : public CDataType {
  MD_DECLARE_CLASS(CDataType_SmartPointer)
public:
  CTypePtr dsp_tpPointed;
  CDataType_SmartPointer();
  CDataType_SmartPointer(const char *strName, INDEX iFormat, const CTypePtr &tpPointed, ULONG ulFlags);
};

class CDataType_Handle : public CDataType {
  MD_DECLARE_CLASS(CDataType_Handle)
public:
  CTypePtr dh_tpTarget;
  CDataType_Handle();
  CDataType_Handle(const char *strName, INDEX iFormat, const CTypePtr &tpTarget, ULONG ulFlags);
};

class CDataType_Typedef : public CDataType {
  MD_DECLARE_CLASS(CDataType_Typedef)
public:
  CTypePtr dtd_tpAliased;
  CDataType_Typedef();
  // The size is the aliased type's: given, or taken from the aliased description when it is given by pointer.
  CDataType_Typedef(const char *strName, INDEX iFormat, const CTypePtr &tpAliased, ULONG ulFlags, SLONG slSize = -1);
};

class CDataType_Array : public CDataType {
  MD_DECLARE_CLASS(CDataType_Array)
public:
  CTypePtr da_tpElement;
  INDEX da_ctDimensions;
  INDEX *da_piDimensions; // owned array block

  CDataType_Array();
  // The dimensions are copied into an array of the description's own.
  CDataType_Array(const char *strName, INDEX iFormat, const CTypePtr &tpElement, INDEX ctDimensions,
                  const INDEX *piDimensions, ULONG ulFlags, SLONG slSize);
  ~CDataType_Array() override;
};

class CDataType_CStaticArray : public CDataType {
  MD_DECLARE_CLASS(CDataType_CStaticArray)
public:
  CTypePtr dsa_tpElement;
  CDataType_CStaticArray();
  CDataType_CStaticArray(const char *strName, INDEX iFormat, const CTypePtr &tpElement, ULONG ulUnused,
                         ULONG ulFlags);
};

class CDataType_CStaticStackArray : public CDataType {
  MD_DECLARE_CLASS(CDataType_CStaticStackArray)
public:
  CTypePtr dssa_tpElement;
  CDataType_CStaticStackArray();
  CDataType_CStaticStackArray(const char *strName, INDEX iFormat, const CTypePtr &tpElement, ULONG ulUnused,
                              ULONG ulFlags);
};

class CDataType_CDynamicContainer : public CDataType {
  MD_DECLARE_CLASS(CDataType_CDynamicContainer)
public:
  CTypePtr ddc_tpElement;
  ULONG ddc_ulWord; // given at construction, 0 in every registration

  CDataType_CDynamicContainer();
  CDataType_CDynamicContainer(const char *strName, INDEX iFormat, const CTypePtr &tpElement, ULONG ulWord,
                              ULONG ulFlags);
};

// One parameter of a function.
class CDataType_FunctionArgument {
  MD_DECLARE_STRUCT(CDataType_FunctionArgument)
public:
  CTypePtr fa_tpType;
  CString fa_strName;
  ULONG fa_ulWord; // given at construction, 0 in every registration
  UBYTE fa_ubByte;

  CDataType_FunctionArgument() : fa_ulWord(0), fa_ubByte(0) {}
  CDataType_FunctionArgument(const CTypePtr &tpType, const char *strName, ULONG ulWord);
};

class CDataType_Function : public CDataType {
  MD_DECLARE_CLASS(CDataType_Function)
public:
  CTypePtr df_tpOwner; // empty for a global function
  CTypePtr df_tpReturn;
  INDEX df_ctArguments;
  CDataType_FunctionArgument *df_pArguments; // owned array block
  // Position in its class's member function list plus the member functions of the classes it derives
  // from; -1 until the update pass assigns it.
  INDEX df_iFunctionIndex;

  CDataType_Function();
  CDataType_Function(const CTypePtr &tpOwner, const char *strName, const CTypePtr &tpReturn, INDEX ctArguments,
                     CDataType_FunctionArgument *pArguments, ULONG ulFlags);
  ~CDataType_Function() override;
};

// An editor hint of a type or a member.
class CDataType_Hint {
  MD_DECLARE_STRUCT(CDataType_Hint)
public:
  CString h_strName;
  CString h_strValue;
};

// One member of a class.
class CDataType_StructMember {
  MD_DECLARE_STRUCT(CDataType_StructMember)
public:
  CTypePtr sm_tpType;
  IDENT sm_idLabel;       // caption in property editors; usually empty
  IDENT sm_idName;        // "rf_iDefaultID"
  IDENT sm_idID;          // persistent ID, decimal text unique within the class
  IDENT sm_idDescription; // help text
  SLONG sm_slOffset;
  ULONG sm_ulFlags; // SMF_*
  UBYTE sm_ubByte;  // given at construction, 0 in every registration
  CDataType_StructMember *sm_psmMatch; // the registered member a file's member is linked to while loading
  // Filled by the script compiler, which owns the array.
  INDEX sm_ctHints;
  CDataType_Hint *sm_pHints;
  UBYTE sm_ubContext; // CTX_*
  ULONG sm_ulWord;

  CDataType_StructMember();
  CDataType_StructMember(const CTypePtr &tpType, const char *strLabel, const char *strName, const char *strID,
                         const char *strDescription, SLONG slOffset, ULONG ulFlags, UBYTE ubByte = 0,
                         INDEX ctHints = 0, CDataType_Hint *pHints = nullptr, UBYTE ubContext = CTX_NONE);

  const char *GetName() const { return sm_idName.ConstData(); }
  const char *GetLabel() const { return sm_idLabel.ConstData(); }
  // The value of the first hint whose name equals the given one without regard to case, or "".
  CString GetHint(const char *strName) const;
};

// A component of a script class: a type, two strings and a counted reference to a smart object that
// starts null (released through the smart-pointer hook of the type table when the description dies).
struct CDataType_Component {
  CTypePtr dc_tpType;
  CString dc_strFirst;
  CString dc_strSecond;
  void *dc_psoObject;

  CDataType_Component() : dc_psoObject(nullptr) {}
};

class CDataType_Struct : public CDataType {
  MD_DECLARE_CLASS(CDataType_Struct)
public:
  CTypePtr dst_tpBase;
  IDENT dst_idDisplayName; // caption in editors ("Mix textures")
  IDENT dst_idAlias;       // second name under which the class is written and found ("GFXHANDLE")
  INDEX dst_ctMembers;
  CDataType_StructMember *dst_pMembers; // owned array block
  INDEX dst_ctFunctions;
  CTypePtr *dst_ptpFunctions; // own member functions (CDataType_Function), owned
  INDEX dst_ctStates;
  CTypePtr *dst_ptpStates; // own states (CDataType_ScriptState), owned
  INDEX dst_ctLatents;
  CTypePtr *dst_ptpLatents; // own latent functions (CDataType_ScriptLatent), owned
  INDEX dst_ctHints;
  CDataType_Hint *dst_pHints; // owned
  // The virtual tables that the script compiler builds: pointers to records of the globals registry.
  INDEX dst_ctVirtualFunctions;
  CMetaGlobal **dst_ppmgVirtualFunctions; // owned array (the records are not)
  INDEX dst_ctVirtualStates;
  CMetaGlobal **dst_ppmgVirtualStates;
  INDEX dst_ctVirtualLatents;
  CMetaGlobal **dst_ppmgVirtualLatents;
  INDEX dst_ctComponents;
  CDataType_Component *dst_pComponents; // owned
  ULONG dst_ulScratch;       // cleared by the destructor
  ULONG dst_ulOperationMask; // the DTFN_* flags that the registration declared

  CDataType_Struct();
  CDataType_Struct(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, const CTypePtr &tpBase,
                   INDEX ctMembers, CDataType_StructMember *pMembers, INDEX ctFunctions, CTypePtr *ptpFunctions,
                   ULONG ulOperationMask, ULONG ulFlags, SLONG slSize, INDEX ctVirtualFunctions,
                   CMetaGlobal **ppmgVirtualFunctions);
  ~CDataType_Struct() override;

  // The base description when the base reference resolves to a struct; null otherwise.
  CDataType_Struct *GetBase() const;
  // The own member function count plus that of each class on the base chain.
  INDEX GetInheritedFunctionCount() const;
  // The value of the first hint whose name equals the given one without regard to case; "" for none and
  // for an empty or null name.
  CString GetHint(const char *strName) const;
  // The member of that name among the class's own members, or null.
  const CDataType_StructMember *FindMember(const char *strName) const;
};

class CDataType_Void : public CDataType {
  MD_DECLARE_CLASS(CDataType_Void)
public:
  explicit CDataType_Void(ULONG ulFlags);
};

class CDataType_Unknown : public CDataType {
  MD_DECLARE_CLASS(CDataType_Unknown)
public:
  explicit CDataType_Unknown(ULONG ulFlags);
};

// A label of a script state.
struct CDataType_StateLabel {
  CString sl_strName;
  ULONG sl_ulFirst;
  ULONG sl_ulSecond;

  CDataType_StateLabel() : sl_ulFirst(0), sl_ulSecond(0) {}
};

// A state of a script class's state machine; the script compiler and loader fill it. The state owns its
// function, label and virtual function arrays and frees them when it dies.
class CDataType_ScriptState : public CDataType {
  MD_DECLARE_CLASS(CDataType_ScriptState)
public:
  CTypePtr dss_tpOwner;
  CTypePtr dss_tpBaseState;
  INDEX dss_ctFunctions;
  CTypePtr *dss_ptpFunctions;
  INDEX dss_ctLabels;
  CDataType_StateLabel *dss_pLabels;
  INDEX dss_ctVirtualFunctions;
  CMetaGlobal **dss_ppmgVirtualFunctions;

  CDataType_ScriptState();
  CDataType_ScriptState(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, const CTypePtr &tpOwner,
                        const CTypePtr &tpBaseState, INDEX ctFunctions, CTypePtr *ptpFunctions, INDEX ctLabels,
                        CDataType_StateLabel *pLabels, ULONG ulFlags, SLONG slSize, INDEX ctVirtualFunctions,
                        CMetaGlobal **ppmgVirtualFunctions);
  ~CDataType_ScriptState() override;
};

// A latent (waiting) script function.
class CDataType_ScriptLatent : public CDataType {
  MD_DECLARE_CLASS(CDataType_ScriptLatent)
public:
  CTypePtr dsl_tpOwner;
  INDEX dsl_ctArguments;
  CDataType_FunctionArgument *dsl_pArguments; // owned array block
  ULONG dsl_aulScript[3];                     // filled by the script compiler

  CDataType_ScriptLatent();
  CDataType_ScriptLatent(const CTypePtr &tpOwner, const char *strName, INDEX ctArguments,
                         CDataType_FunctionArgument *pArguments, ULONG ulFlags, ULONG ulScript0, ULONG ulScript1,
                         ULONG ulScript2);
  ~CDataType_ScriptLatent() override;
};

// The reference that a pointer, reference, smart pointer, handle or typedef refers through, or the element
// reference of an array or container; null for the other kinds.
CTypePtr *mdtGetTargetRef(CDataType *pdt);

// Frees a description with the statistics of its kind.
void mdtDeleteType(CDataType *pdt);

// The update pass. mdtUpdateTypes runs once every metadata module is registered; mdtUpdateType returns 1
// when the type and everything it reaches are sound, 0 otherwise (and reports why).
void mdtUpdateTypes();
BOOL mdtUpdateType(const CTypePtr &tp, const char *strUser);

// The format checksum is computed elsewhere; the update pass asks for it through this hook so that every
// type it reaches has its checksum cached. Returns the previous hook.
using FFormatChecksumHook = ULONG (*)(CDataType *pdt);
FFormatChecksumHook mdtSetFormatChecksumHook(FFormatChecksumHook pfHook);
