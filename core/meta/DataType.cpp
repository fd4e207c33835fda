/*
 * Builds, links and frees the run-time descriptions of types, and holds the table of operations a
 * type can offer. The constructors fill the shared base with a kind tag, and later code picks the
 * concrete class by that tag through static casts, so tag and class must agree. Descriptions with
 * arrays take over the blocks they are given, except array dimensions, which are copied, and their
 * destructors free them with the stored counts. Small lookups then read the finished descriptions:
 * hints, members, enumeration values, base classes and the reference to a target type.
 * mdtDeleteType ends a description's life: it reports the free by kind, runs the virtual
 * destructor and returns the memory.
 */
#include "core/meta/DataType.h"

#include "core/base/CodeGuard.h"
#include "core/base/ElementBlock.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/TypeTable.h"

#include <cstring>

BOOL md_bEditorData = FALSE;

namespace {

// Owned arrays of the descriptions are engine array blocks charged to their element class.
template <class T> void FreeOwnedArray(T *&pArray, INDEX &ctElements) {
  // The block is freed with the stored count, so a count field must stay equal to the number of
  // elements its block was allocated with. Pointer and count are passed by reference and both
  // reset, which makes a second call on the same pair do nothing.
  if (pArray != nullptr) ctrFreeBlock(pArray, ctElements);
  pArray = nullptr;
  ctElements = 0;
}

// A name given as text; null gives the empty identifier.
IDENT IdentOf(const char *str) { return str != nullptr ? IDENT(str) : IDENT(); }

// The value of the first hint with the name, compared without regard to case.
CString FindHint(const CDataType_Hint *pHints, INDEX ctHints, const char *strName) {
  // An empty name is turned away before the loop; otherwise it would match a hint that has no name
  // of its own.
  if (strName == nullptr || strName[0] == 0 || pHints == nullptr) return CString();
  for (INDEX i = 0; i < ctHints; i++) {
    // Of several hints with the same name, the one stored first hides the rest.
    if (strCompareNoCase(pHints[i].h_strName.ConstData(), strName) == 0) return pHints[i].h_strValue;
  }
  return CString();
}

// The smart object of a component is released by the object layer.
void ReleaseComponents(CDataType_Component *pComponents, INDEX ctComponents);

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Operations table.

CDataTypeFunctions::CDataTypeFunctions() {
  // Null is how a slot says that the type lacks the operation; GetSlot hands it out unchanged, so
  // callers have to test for it.
  for (FTypeFunction &pf : dtf_apfSlots) pf = nullptr;
}

// The delegated constructor has already cleared the table, so slots that the list doesn't mention
// stay null. If a flag occurs twice, the later function replaces the earlier one.
CDataTypeFunctions::CDataTypeFunctions(std::initializer_list<CDataTypeFunctionEntry> aEntries)
    : CDataTypeFunctions() {
  for (const CDataTypeFunctionEntry &en : aEntries) {
    // A zero flag works as a terminator: pairs written after it are not looked at, unlike an
    // invalid nonzero flag, which Set passes over before the loop goes on.
    if (en.dtfe_ulFlag == 0) break;
    Set(en.dtfe_ulFlag, en.dtfe_pfFunction);
  }
}

// Flags are given one at a time. DTFN_POSTCHANGE (0x400, bit 10) goes to slot 10, while
// DTFN_COLLECT (0x40000, bit 18) goes to slot 20 and DTFN_DESTRUCT (bit 21) to slot 23, the last
// of the 24. A mask such as DTFN_NEW | DTFN_DELETE is 3, not a single bit, so it gives slot -1 and
// changes nothing. A null function clears the slot.
void CDataTypeFunctions::Set(ULONG ulFlag, FTypeFunction pfFunction) {
  const INDEX iSlot = dtfSlotOf(ulFlag);
  if (iSlot < 0) return;
  dtf_apfSlots[iSlot] = pfFunction;
}

// ---------------------------------------------------------------------------------------------------------
// The base.

CDataType::CDataType(DataTypeKind eKind, const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                     ULONG ulFlags, SLONG slSize)
    : dt_eKind(eKind), dt_idName(IdentOf(strName)), dt_iFormat(iFormat), dt_slSize(slSize), dt_ulFlags(ulFlags),
      dt_ulFormatChecksum(0), dt_pdtfFunctions(pdtf), dt_iSaveIndex(-1), dt_iLoadIndex(-1),
      dt_pdtCounterpart(this), dt_pStats(&dt_asOwnStats) {}

// Undoes a link only if it is mutual. If the counterpart has meanwhile been linked to another
// description, that newer link is left as it is.
CDataType::~CDataType() {
  // A file type and the registered type point at each other while a file is loaded; the survivor must not
  // keep pointing at a dead description.
  if (dt_pdtCounterpart != nullptr && dt_pdtCounterpart != this &&
      dt_pdtCounterpart->dt_pdtCounterpart == this) {
    // Pointing at itself is the unlinked state that the constructor sets. When file type F dies
    // while linked with registered type R, R ends up as its own counterpart.
    dt_pdtCounterpart->dt_pdtCounterpart = dt_pdtCounterpart;
  }
}

// The cast is decided by the kind tag alone, without run-time type information. An object tagged
// DTT_STRUCT must therefore really be a CDataType_Struct.
CDataType_Struct *CDataType::AsStruct() {
  return dt_eKind == DTT_STRUCT ? static_cast<CDataType_Struct *>(this) : nullptr;
}

const CDataType_Struct *CDataType::AsStruct() const {
  return dt_eKind == DTT_STRUCT ? static_cast<const CDataType_Struct *>(this) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The kinds.

CDataType_Simple::CDataType_Simple(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf, SLONG slSize,
                                   SLONG slSecondWidth, ULONG ulFlags)
    : CDataType(DTT_SIMPLE, strName, iFormat, pdtf, ulFlags, slSize), dsi_slSecondWidth(slSecondWidth) {}

// Null texts are replaced by "" before they reach the strings, so an entry without a display name
// can be given as null.
CDataType_ValueFieldEntry::CDataType_ValueFieldEntry(INDEX iValue, const char *strName, const char *strDisplayName)
    : vfe_iValue(iValue), vfe_strName(strName != nullptr ? strName : ""),
      vfe_strDisplayName(strDisplayName != nullptr ? strDisplayName : "") {}

CDataType_ValueField::CDataType_ValueField()
    : CDataType(DTT_VALUEFIELD, nullptr, -1, nullptr, 0, 0), dvf_bFlagSet(FALSE), dvf_ctEntries(0),
      dvf_pEntries(nullptr) {}

// Takes over pEntries rather than copying it. The block must hold exactly ctEntries elements and
// come from the engine's array allocator, because the destructor frees it that way; the caller
// must not free it or share it with another description.
CDataType_ValueField::CDataType_ValueField(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                                           BOOL bFlagSet, SLONG slSize, INDEX ctEntries,
                                           CDataType_ValueFieldEntry *pEntries, ULONG ulFlags)
    : CDataType(DTT_VALUEFIELD, strName, iFormat, pdtf, ulFlags, slSize), dvf_bFlagSet(bFlagSet),
      dvf_ctEntries(ctEntries), dvf_pEntries(pEntries) {}

CDataType_ValueField::~CDataType_ValueField() { FreeOwnedArray(dvf_pEntries, dvf_ctEntries); }

// Compares whole values, even for a flag set. With entries for 1 and 2, looking up the combination
// 3 gives null, so a caller that wants the names of combined bits must ask for each bit by itself.
const CDataType_ValueFieldEntry *CDataType_ValueField::FindValue(INDEX iValue) const {
  for (INDEX i = 0; i < dvf_ctEntries; i++) {
    if (dvf_pEntries[i].vfe_iValue == iValue) return &dvf_pEntries[i];
  }
  return nullptr;
}

// Pointers, references and smart pointers hold one address; a handle is one 32-bit value.
CDataType_Pointer::CDataType_Pointer()
    : CDataType(DTT_POINTER, nullptr, -1, nullptr, 0, 0) {}
// No operations table is passed for the kinds that refer to one other type, so GetOperation on
// them returns null for every flag.
CDataType_Pointer::CDataType_Pointer(const char *strName, INDEX iFormat, const CTypePtr &tpPointed, ULONG ulFlags)
    : CDataType(DTT_POINTER, strName, iFormat, nullptr, ulFlags, SLONG(sizeof(void *))), dp_tpPointed(tpPointed) {}

CDataType_Reference::CDataType_Reference()
    : CDataType(DTT_REFERENCE, nullptr, -1, nullptr, 0, 0) {}
CDataType_Reference::CDataType_Reference(const char *strName, INDEX iFormat, const CTypePtr &tpReferenced,
                                         ULONG ulFlags)
    : CDataType(DTT_REFERENCE, strName, iFormat, nullptr, ulFlags, SLONG(sizeof(void *))),
      dr_tpReferenced(tpReferenced) {}

CDataType_SmartPointer::CDataType_SmartPointer()
    : CDataType(DTT_SMARTPOINTER, nullptr, -1, nullptr, 0, 0) {}
CDataType_SmartPointer::CDataType_SmartPointer(const char *strName, INDEX iFormat, const CTypePtr &tpPointed,
                                               ULONG ulFlags)
    : CDataType(DTT_SMARTPOINTER, strName, iFormat, nullptr, ulFlags, SLONG(sizeof(void *))),
      dsp_tpPointed(tpPointed) {}

CDataType_Handle::CDataType_Handle()
    : CDataType(DTT_HANDLE, nullptr, -1, nullptr, 0, 0) {}
CDataType_Handle::CDataType_Handle(const char *strName, INDEX iFormat, const CTypePtr &tpTarget, ULONG ulFlags)
    : CDataType(DTT_HANDLE, strName, iFormat, nullptr, ulFlags, SLONG(sizeof(ULONG))), dh_tpTarget(tpTarget) {}

CDataType_Typedef::CDataType_Typedef()
    : CDataType(DTT_TYPEDEF, nullptr, -1, nullptr, 0, 0) {}
CDataType_Typedef::CDataType_Typedef(const char *strName, INDEX iFormat, const CTypePtr &tpAliased, ULONG ulFlags,
                                     SLONG slSize)
    : CDataType(DTT_TYPEDEF, strName, iFormat, nullptr, ulFlags, slSize), dtd_tpAliased(tpAliased) {
  // A size of 0 or more is taken as given; a negative one, the default, asks for it to be derived
  // from the target.
  if (dt_slSize >= 0) return;
  // Only a description already held by pointer is consulted; a target known just by name is not
  // looked up here. It gets the size of a ULONG, so the caller must pass the size when such a
  // target is of another size. A derived size can itself be -1, as for a function description.
  dt_slSize = tpAliased.tp_pdtType != nullptr ? tpAliased.tp_pdtType->dt_slSize : SLONG(sizeof(ULONG));
}

CDataType_Array::CDataType_Array()
    : CDataType(DTT_ARRAY, nullptr, -1, nullptr, 0, 0), da_ctDimensions(0), da_piDimensions(nullptr) {}

// slSize is stored as given and not worked out from the dimensions, so the caller passes the bytes
// of the whole array: for 4 by 3 elements of 4 bytes, that is 48.
CDataType_Array::CDataType_Array(const char *strName, INDEX iFormat, const CTypePtr &tpElement, INDEX ctDimensions,
                                 const INDEX *piDimensions, ULONG ulFlags, SLONG slSize)
    : CDataType(DTT_ARRAY, strName, iFormat, nullptr, ulFlags, slSize), da_tpElement(tpElement),
      da_ctDimensions(0), da_piDimensions(nullptr) {
  // With no dimensions to copy, the count stays 0 and the pointer null, which the destructor
  // accepts.
  if (ctDimensions <= 0 || piDimensions == nullptr) return;
  da_piDimensions = ctrAllocateBlock<INDEX>(ctDimensions);
  std::memcpy(da_piDimensions, piDimensions, sizeof(INDEX) * size_t(ctDimensions));
  // The count is set last, once the block exists and is filled, so it matches what FreeOwnedArray
  // will later release.
  da_ctDimensions = ctDimensions;
}

CDataType_Array::~CDataType_Array() { FreeOwnedArray(da_piDimensions, da_ctDimensions); }

// The containers' headers do not depend on their element type.
CDataType_CStaticArray::CDataType_CStaticArray()
    : CDataType(DTT_STATICARRAY, nullptr, -1, nullptr, 0, 0) {}
// The unnamed ULONG is ignored, whereas the dynamic container keeps its own in ddc_ulWord. The
// size covers the array object itself, not the elements it refers to.
CDataType_CStaticArray::CDataType_CStaticArray(const char *strName, INDEX iFormat, const CTypePtr &tpElement,
                                               ULONG, ULONG ulFlags)
    : CDataType(DTT_STATICARRAY, strName, iFormat, nullptr, ulFlags, SLONG(sizeof(CStaticArray<UBYTE>))),
      dsa_tpElement(tpElement) {}

CDataType_CStaticStackArray::CDataType_CStaticStackArray()
    : CDataType(DTT_STATICSTACKARRAY, nullptr, -1, nullptr, 0, 0) {}
CDataType_CStaticStackArray::CDataType_CStaticStackArray(const char *strName, INDEX iFormat,
                                                         const CTypePtr &tpElement, ULONG, ULONG ulFlags)
    : CDataType(DTT_STATICSTACKARRAY, strName, iFormat, nullptr, ulFlags,
                SLONG(sizeof(CStaticStackArray<UBYTE>))),
      dssa_tpElement(tpElement) {}

CDataType_CDynamicContainer::CDataType_CDynamicContainer()
    : CDataType(DTT_DYNAMICCONTAINER, nullptr, -1, nullptr, 0, 0), ddc_ulWord(0) {}
// The size is measured on a stack array of pointers, so the container class described here must
// have that same size whatever its element type.
CDataType_CDynamicContainer::CDataType_CDynamicContainer(const char *strName, INDEX iFormat,
                                                         const CTypePtr &tpElement, ULONG ulWord, ULONG ulFlags)
    : CDataType(DTT_DYNAMICCONTAINER, strName, iFormat, nullptr, ulFlags,
                SLONG(sizeof(CStaticStackArray<void *>))),
      ddc_tpElement(tpElement), ddc_ulWord(ulWord) {}

CDataType_FunctionArgument::CDataType_FunctionArgument(const CTypePtr &tpType, const char *strName, ULONG ulWord)
    : fa_tpType(tpType), fa_strName(strName != nullptr ? strName : ""), fa_ulWord(ulWord), fa_ubByte(0) {}

CDataType_Function::CDataType_Function()
    : CDataType(DTT_FUNCTION, nullptr, 0, nullptr, 0, -1), df_ctArguments(0), df_pArguments(nullptr),
      df_iFunctionIndex(-1) {}

// The argument block passes into the description's ownership, with ctArguments as its exact
// length. The size is -1 instead of a byte count, so code that adds up or allocates by dt_slSize
// must treat functions apart.
CDataType_Function::CDataType_Function(const CTypePtr &tpOwner, const char *strName, const CTypePtr &tpReturn,
                                       INDEX ctArguments, CDataType_FunctionArgument *pArguments, ULONG ulFlags)
    : CDataType(DTT_FUNCTION, strName, 0, nullptr, ulFlags, -1), df_tpOwner(tpOwner), df_tpReturn(tpReturn),
      df_ctArguments(ctArguments), df_pArguments(pArguments), df_iFunctionIndex(-1) {}

CDataType_Function::~CDataType_Function() { FreeOwnedArray(df_pArguments, df_ctArguments); }

CDataType_StructMember::CDataType_StructMember()
    : sm_slOffset(0), sm_ulFlags(0), sm_ubByte(0), sm_psmMatch(nullptr), sm_ctHints(0), sm_pHints(nullptr),
      sm_ubContext(CTX_NONE), sm_ulWord(0) {}

// The hint array is only pointed at, and destroying the member's struct does not free it, so it
// has to outlive the member. Null texts become empty identifiers.
CDataType_StructMember::CDataType_StructMember(const CTypePtr &tpType, const char *strLabel, const char *strName,
                                               const char *strID, const char *strDescription, SLONG slOffset,
                                               ULONG ulFlags, UBYTE ubByte, INDEX ctHints, CDataType_Hint *pHints,
                                               UBYTE ubContext)
    : sm_tpType(tpType), sm_idLabel(IdentOf(strLabel)), sm_idName(IdentOf(strName)), sm_idID(IdentOf(strID)),
      sm_idDescription(IdentOf(strDescription)), sm_slOffset(slOffset), sm_ulFlags(ulFlags), sm_ubByte(ubByte),
      sm_psmMatch(nullptr), sm_ctHints(ctHints), sm_pHints(pHints), sm_ubContext(ubContext), sm_ulWord(0) {}

CString CDataType_StructMember::GetHint(const char *strName) const {
  return FindHint(sm_pHints, sm_ctHints, strName);
}

CDataType_Struct::CDataType_Struct()
    : CDataType(DTT_STRUCT, nullptr, 1, nullptr, 0, 0), dst_ctMembers(0), dst_pMembers(nullptr),
      dst_ctFunctions(0), dst_ptpFunctions(nullptr), dst_ctStates(0), dst_ptpStates(nullptr), dst_ctLatents(0),
      dst_ptpLatents(nullptr), dst_ctHints(0), dst_pHints(nullptr), dst_ctVirtualFunctions(0),
      dst_ppmgVirtualFunctions(nullptr), dst_ctVirtualStates(0), dst_ppmgVirtualStates(nullptr),
      dst_ctVirtualLatents(0), dst_ppmgVirtualLatents(nullptr), dst_ctComponents(0), dst_pComponents(nullptr),
      dst_ulScratch(0), dst_ulOperationMask(0) {}

// Owns the member, function and virtual function arrays from here on, each with its exact count.
// States, latents, hints and components start empty; whoever fills them later must set pointer and
// count together, since the destructor relies on both.
CDataType_Struct::CDataType_Struct(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                                   const CTypePtr &tpBase, INDEX ctMembers, CDataType_StructMember *pMembers,
                                   INDEX ctFunctions, CTypePtr *ptpFunctions, ULONG ulOperationMask, ULONG ulFlags,
                                   SLONG slSize, INDEX ctVirtualFunctions, CMetaGlobal **ppmgVirtualFunctions)
    : CDataType(DTT_STRUCT, strName, iFormat, pdtf, ulFlags, slSize), dst_tpBase(tpBase), dst_ctMembers(ctMembers),
      dst_pMembers(pMembers), dst_ctFunctions(ctFunctions), dst_ptpFunctions(ptpFunctions), dst_ctStates(0),
      dst_ptpStates(nullptr), dst_ctLatents(0), dst_ptpLatents(nullptr), dst_ctHints(0), dst_pHints(nullptr),
      dst_ctVirtualFunctions(ctVirtualFunctions), dst_ppmgVirtualFunctions(ppmgVirtualFunctions),
      dst_ctVirtualStates(0), dst_ppmgVirtualStates(nullptr), dst_ctVirtualLatents(0),
      dst_ppmgVirtualLatents(nullptr), dst_ctComponents(0), dst_pComponents(nullptr), dst_ulScratch(0),
      dst_ulOperationMask(ulOperationMask) {}

CDataType_Struct::~CDataType_Struct() {
  FreeOwnedArray(dst_pMembers, dst_ctMembers);
  FreeOwnedArray(dst_ptpFunctions, dst_ctFunctions);
  FreeOwnedArray(dst_ptpStates, dst_ctStates);
  FreeOwnedArray(dst_ptpLatents, dst_ctLatents);
  FreeOwnedArray(dst_ppmgVirtualFunctions, dst_ctVirtualFunctions);
  FreeOwnedArray(dst_ppmgVirtualStates, dst_ctVirtualStates);
  FreeOwnedArray(dst_ppmgVirtualLatents, dst_ctVirtualLatents);
  // The references held by the components must be given up before the next line frees the array
  // and resets its count; afterwards there would be nothing left to walk, and the smart objects
  // would keep their counts.
  ReleaseComponents(dst_pComponents, dst_ctComponents);
  FreeOwnedArray(dst_pComponents, dst_ctComponents);
  FreeOwnedArray(dst_pHints, dst_ctHints);
  dst_ulScratch = 0;
}

// Null has three causes that callers can't tell apart: no base was named, the name did not
// resolve, or it resolved to something other than a struct. Loops up the chain use it as their
// end.
CDataType_Struct *CDataType_Struct::GetBase() const {
  if (dst_tpBase.IsEmpty()) return nullptr;
  CDataType *pdtBase = dst_tpBase.GetType();
  return pdtBase != nullptr ? pdtBase->AsStruct() : nullptr;
}

// Counts this class too, despite the name. A class with 2 functions over a base with 3 and a root
// with 4 gives 9.
INDEX CDataType_Struct::GetInheritedFunctionCount() const {
  INDEX ct = 0;
  INDEX ctSteps = 0;
  for (const CDataType_Struct *pdts = this; pdts != nullptr; pdts = pdts->GetBase()) {
    // A base chain that loops back (possible only through a broken declaration) must not hang us.
    if (++ctSteps > MD_MAX_BASE_CHAIN) {
      // Reached on step 1025, after 1024 classes have been counted. The partial sum is still
      // returned: a class with 2 functions that names itself as base yields 2048.
      DBG_CODEGUARD_ONCE();
      break;
    }
    ct += pdts->dst_ctFunctions;
  }
  return ct;
}

CString CDataType_Struct::GetHint(const char *strName) const { return FindHint(dst_pHints, dst_ctHints, strName); }

const CDataType_StructMember *CDataType_Struct::FindMember(const char *strName) const {
  if (strName == nullptr) return nullptr;
  for (INDEX i = 0; i < dst_ctMembers; i++) {
    // The comparison respects case, unlike the one for hints, and the first of two members with
    // equal names wins.
    if (std::strcmp(dst_pMembers[i].GetName(), strName) == 0) return &dst_pMembers[i];
  }
  return nullptr;
}

// Name, format and size are fixed here, so only the flags can differ; size 0 says that there is no
// value to store.
CDataType_Void::CDataType_Void(ULONG ulFlags) : CDataType(DTT_VOID, "void", 1, nullptr, ulFlags, 0) {}

CDataType_Unknown::CDataType_Unknown(ULONG ulFlags) : CDataType(DTT_UNKNOWN, "Unknown", 1, nullptr, ulFlags, 0) {}

CDataType_ScriptState::CDataType_ScriptState()
    : CDataType(DTT_SCRIPTSTATE, nullptr, -1, nullptr, 0, 0), dss_ctFunctions(0), dss_ptpFunctions(nullptr),
      dss_ctLabels(0), dss_pLabels(nullptr), dss_ctVirtualFunctions(0), dss_ppmgVirtualFunctions(nullptr) {}

// The function, label and virtual function blocks must not be shared with the owning class or
// another state, since each description frees its own. The CMetaGlobal records that the virtual
// table points at are left alone.
CDataType_ScriptState::CDataType_ScriptState(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                                             const CTypePtr &tpOwner, const CTypePtr &tpBaseState,
                                             INDEX ctFunctions, CTypePtr *ptpFunctions, INDEX ctLabels,
                                             CDataType_StateLabel *pLabels, ULONG ulFlags, SLONG slSize,
                                             INDEX ctVirtualFunctions, CMetaGlobal **ppmgVirtualFunctions)
    : CDataType(DTT_SCRIPTSTATE, strName, iFormat, pdtf, ulFlags, slSize), dss_tpOwner(tpOwner),
      dss_tpBaseState(tpBaseState), dss_ctFunctions(ctFunctions), dss_ptpFunctions(ptpFunctions),
      dss_ctLabels(ctLabels), dss_pLabels(pLabels), dss_ctVirtualFunctions(ctVirtualFunctions),
      dss_ppmgVirtualFunctions(ppmgVirtualFunctions) {}

CDataType_ScriptState::~CDataType_ScriptState() {
  FreeOwnedArray(dss_ptpFunctions, dss_ctFunctions);
  FreeOwnedArray(dss_pLabels, dss_ctLabels);
  FreeOwnedArray(dss_ppmgVirtualFunctions, dss_ctVirtualFunctions);
}

CDataType_ScriptLatent::CDataType_ScriptLatent()
    : CDataType(DTT_SCRIPTLATENT, nullptr, 0, nullptr, 0, -1), dsl_ctArguments(0), dsl_pArguments(nullptr),
      dsl_aulScript{0, 0, 0} {}

// The arguments are owned as in CDataType_Function, and size -1 again stands in place of a byte
// count. The three script words are stored without being interpreted.
CDataType_ScriptLatent::CDataType_ScriptLatent(const CTypePtr &tpOwner, const char *strName, INDEX ctArguments,
                                               CDataType_FunctionArgument *pArguments, ULONG ulFlags,
                                               ULONG ulScript0, ULONG ulScript1, ULONG ulScript2)
    : CDataType(DTT_SCRIPTLATENT, strName, 0, nullptr, ulFlags, -1), dsl_tpOwner(tpOwner),
      dsl_ctArguments(ctArguments), dsl_pArguments(pArguments), dsl_aulScript{ulScript0, ulScript1, ulScript2} {}

CDataType_ScriptLatent::~CDataType_ScriptLatent() { FreeOwnedArray(dsl_pArguments, dsl_ctArguments); }

// ---------------------------------------------------------------------------------------------------------
// Helpers.

CTypePtr *mdtGetTargetRef(CDataType *pdt) {
  if (pdt == nullptr) return nullptr;
  // The result points into the description, so a caller can read the reference or replace it in
  // place, and it is valid only as long as the description lives. Calling again on the resolved
  // target follows a chain: a pointer to a typedef of a struct gives the typedef, then the struct,
  // and then null, because structs have no single target.
  switch (pdt->dt_eKind) {
  case DTT_POINTER: return &static_cast<CDataType_Pointer *>(pdt)->dp_tpPointed;
  case DTT_REFERENCE: return &static_cast<CDataType_Reference *>(pdt)->dr_tpReferenced;
  case DTT_SMARTPOINTER: return &static_cast<CDataType_SmartPointer *>(pdt)->dsp_tpPointed;
  case DTT_HANDLE: return &static_cast<CDataType_Handle *>(pdt)->dh_tpTarget;
  case DTT_TYPEDEF: return &static_cast<CDataType_Typedef *>(pdt)->dtd_tpAliased;
  case DTT_ARRAY: return &static_cast<CDataType_Array *>(pdt)->da_tpElement;
  case DTT_STATICARRAY: return &static_cast<CDataType_CStaticArray *>(pdt)->dsa_tpElement;
  case DTT_STATICSTACKARRAY: return &static_cast<CDataType_CStaticStackArray *>(pdt)->dssa_tpElement;
  case DTT_DYNAMICCONTAINER: return &static_cast<CDataType_CDynamicContainer *>(pdt)->ddc_tpElement;
  default: return nullptr;
  }
}

namespace {

// These are the statistics of the description classes themselves, not dt_pStats, which counts
// values of the described type. A new kind needs a case here and, if it refers to one type, in
// mdtGetTargetRef as well.
CAllocationStats *StatsOfKind(DataTypeKind eKind) {
  switch (eKind) {
  case DTT_SIMPLE: return memStatsOf<CDataType_Simple>();
  case DTT_VALUEFIELD: return memStatsOf<CDataType_ValueField>();
  case DTT_POINTER: return memStatsOf<CDataType_Pointer>();
  case DTT_REFERENCE: return memStatsOf<CDataType_Reference>();
  case DTT_ARRAY: return memStatsOf<CDataType_Array>();
  case DTT_STRUCT: return memStatsOf<CDataType_Struct>();
  case DTT_STATICARRAY: return memStatsOf<CDataType_CStaticArray>();
  case DTT_STATICSTACKARRAY: return memStatsOf<CDataType_CStaticStackArray>();
  case DTT_DYNAMICCONTAINER: return memStatsOf<CDataType_CDynamicContainer>();
  case DTT_FUNCTION: return memStatsOf<CDataType_Function>();
  case DTT_VOID: return memStatsOf<CDataType_Void>();
  case DTT_SMARTPOINTER: return memStatsOf<CDataType_SmartPointer>();
  case DTT_HANDLE: return memStatsOf<CDataType_Handle>();
  case DTT_TYPEDEF: return memStatsOf<CDataType_Typedef>();
  case DTT_SCRIPTSTATE: return memStatsOf<CDataType_ScriptState>();
  case DTT_SCRIPTLATENT: return memStatsOf<CDataType_ScriptLatent>();
  case DTT_UNKNOWN: return memStatsOf<CDataType_Unknown>();
  }
  // Reached only with a tag that is none of the enumerators, since each of them has a case above.
  return nullptr;
}

} // namespace

void mdtDeleteType(CDataType *pdt) {
  if (pdt == nullptr) return;
  // The report comes first because it needs the kind tag, which may not be read once the
  // destructor has run.
  memReportFree(pdt, StatsOfKind(pdt->dt_eKind));
  // The destructor is virtual, so this also frees the arrays of the concrete class. It leaves the
  // description's own block, which must have come from the engine's allocator for the next line to
  // return it.
  pdt->~CDataType();
  memFree(pdt);
}

namespace {
// Declared near the top so that the struct's destructor can call it. It gives up the references
// only; the array itself remains for the caller to free.
void ReleaseComponents(CDataType_Component *pComponents, INDEX ctComponents) {
  if (pComponents == nullptr) return;
  for (INDEX i = 0; i < ctComponents; i++) {
    mdtReleaseSmartPointer(pComponents[i].dc_psoObject);
    // Cleared at once, so the component doesn't hold an address whose reference has been given up,
    // and a repeated pass would not release the same object twice.
    pComponents[i].dc_psoObject = nullptr;
  }
}
} // namespace
