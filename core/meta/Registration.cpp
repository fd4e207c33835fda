/*
 * Builds type descriptions at run time, hands them to the type table, and keeps the list of
 * functions that do this for each module. CMetaRegistration objects link themselves into one
 * shared list as they are constructed, and mdRunRegistrations later calls those of a named module.
 * A class or enumeration is gathered in a builder first; its Finish copies the gathered array into
 * an owned block, allocates the description around it and registers it. Composite types are
 * returned to the caller without being registered here.
 */
#include "core/meta/Registration.h"

#include "core/base/CodeGuard.h"
#include "core/base/ElementBlock.h"

#include <cstring>

namespace {

// The registrations in construction order. Trivially constructed, so registrations made by static
// initialisers of any file find it ready.
struct CRegistrationList {
  CMetaRegistration *rl_pmrFirst = nullptr;
  CMetaRegistration *rl_pmrLast = nullptr;
};

CRegistrationList &RegistrationList() {
  static CRegistrationList s_rl;
  return s_rl;
}

bool IsOfModule(const CMetaRegistration *pmr, const char *strModule) {
  // A null module name matches no registration. The registration's own module name goes to strcmp
  // untested, so it must not be null.
  return strModule != nullptr && std::strcmp(pmr->mr_strModule, strModule) == 0;
}

// Owned arrays of the descriptions are engine array blocks, each element constructed empty first.
template <class T> T *NewOwnedArray(const CStaticStackArray<T> &aSource) {
  // No elements means no block: the description gets a null pointer, which mdArrayCount reads as
  // 0.
  if (aSource.Count() == 0) return nullptr;
  T *pArray = ctrAllocateBlock<T>(aSource.Count());
  for (INDEX i = 0; i < aSource.Count(); i++) pArray[i] = aSource[i];
  return pArray;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Composite types and array blocks.

CDataType *mdtNewCompositeType(DataTypeKind eKind, const CString &strName, const CTypePtr &tpElement,
                               SLONG slSize, INDEX ctDimension, CAllocationStats *pStats) {
  const char *strText = strName.ConstData();
  CDataType *pdt = nullptr;
  switch (eKind) {
  case DTT_POINTER: pdt = memNew<CDataType_Pointer>(strText, 0, tpElement, 0UL); break;
  case DTT_REFERENCE: pdt = memNew<CDataType_Reference>(strText, 0, tpElement, 0UL); break;
  case DTT_SMARTPOINTER: pdt = memNew<CDataType_SmartPointer>(strText, 0, tpElement, 0UL); break;
  case DTT_HANDLE: pdt = memNew<CDataType_Handle>(strText, 0, tpElement, 0UL); break;
  case DTT_STATICARRAY: pdt = memNew<CDataType_CStaticArray>(strText, 0, tpElement, 0UL, 0UL); break;
  case DTT_STATICSTACKARRAY: pdt = memNew<CDataType_CStaticStackArray>(strText, 0, tpElement, 0UL, 0UL); break;
  case DTT_DYNAMICCONTAINER: pdt = memNew<CDataType_CDynamicContainer>(strText, 0, tpElement, 0UL, 0UL); break;
  case DTT_ARRAY: pdt = memNew<CDataType_Array>(strText, 0, tpElement, 1, &ctDimension, 0UL, slSize); break;
  // A kind without a case above, such as DTT_STRUCT, gives null, so the result needs a check when
  // the kind is not fixed.
  default: DBG_CODEGUARD_ONCE(); return nullptr;
  }
  // Only the array constructor is passed slSize; setting it here gives the other kinds the
  // caller's size too.
  pdt->dt_slSize = slSize;
  pdt->dt_pStats = pStats;
  return pdt;
}

// Reads the count from the ULONG directly before the first element, where the top bit marks an
// array block: 0x80000003 gives 3. The pointer must be the start of such a block, because the word
// before it is read before anything can be checked.
INDEX mdArrayCount(const void *pArray) {
  if (pArray == nullptr) return 0;
  ULONG ulWord;
  // Copying the bytes out avoids relying on the alignment or declared type of that memory.
  std::memcpy(&ulWord, static_cast<const char *>(pArray) - sizeof(ULONG), sizeof(ulWord));
  // Without the mark the word is not a count, and returning 0 keeps a caller from looping over a
  // meaningless number of elements.
  if ((ulWord & 0x80000000UL) == 0) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return INDEX(ulWord & ~0x80000000UL);
}

// ---------------------------------------------------------------------------------------------------------
// Classes.

CDataType_StructMember &CMetaMemberDeclaration::Member() { return mmd_pmcb->mcb_aMembers[mmd_iMember]; }

// Like the other setters, this writes straight into the member pending in the builder and returns
// the declaration, so calls can be chained. Null text stores an empty IDENT.
CMetaMemberDeclaration &CMetaMemberDeclaration::Label(const char *strLabel) {
  Member().sm_idLabel = strLabel != nullptr ? IDENT(strLabel) : IDENT();
  return *this;
}

CMetaMemberDeclaration &CMetaMemberDeclaration::Flags(ULONG ulFlags) {
  // Flags accumulate over calls while the other setters replace: on a member without flags,
  // Flags(0x1) and then Flags(0x4) leave 0x5.
  Member().sm_ulFlags |= ulFlags;
  return *this;
}

CMetaMemberDeclaration &CMetaMemberDeclaration::Type(const char *strTypeName) {
  Member().sm_tpType = CTypePtr(strTypeName);
  return *this;
}

CMetaMemberDeclaration &CMetaMemberDeclaration::Description(const char *strDescription) {
  Member().sm_idDescription = strDescription != nullptr ? IDENT(strDescription) : IDENT();
  return *this;
}

CMetaMemberDeclaration &CMetaMemberDeclaration::Context(UBYTE ubContext) {
  Member().sm_ubContext = ubContext;
  return *this;
}

// A null base is held as an empty string, which Finish turns back into a null base name.
CMetaClassBuilder::CMetaClassBuilder(const char *strName, const char *strBase, INDEX iFormat, SLONG slSize,
                                     CAllocationStats *pStats, CDataType **ppdtStatic)
    : mcb_strName(strName), mcb_strBase(strBase != nullptr ? strBase : ""), mcb_iFormat(iFormat),
      mcb_slSize(slSize), mcb_ulFlags(0), mcb_ulOperationMask(0), mcb_pStats(pStats), mcb_ppdtStatic(ppdtStatic) {}

CMetaMemberDeclaration CMetaClassBuilder::Member(const CTypePtr &tpType, const char *strName, size_t offset,
                                                 const char *strID) {
  mcb_aMembers.Push(CDataType_StructMember(tpType, nullptr, strName, strID, nullptr, SLONG(offset), 0));
  // The declaration keeps the builder and an index, not a reference, so it stays usable when later
  // members make the array move. It must not be used after Finish, which empties that array, or
  // after the builder is gone.
  return CMetaMemberDeclaration(this, mcb_aMembers.Count() - 1);
}

void CMetaClassBuilder::SetOperation(ULONG ulFlag, FTypeFunction pfOperation) {
  // A flag without a slot is refused before the mask changes, so the mask names only operations
  // that were passed to the table.
  if (dtfSlotOf(ulFlag) < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  mcb_dtf.Set(ulFlag, pfOperation);
  mcb_ulOperationMask |= ulFlag;
}

// Meant to be called once per builder: it empties the member array but leaves the name, flags and
// operations in place.
CDataType_Struct *CMetaClassBuilder::Finish() {
  // The builder's table dies with the builder, so the description gets its own heap copy, or null
  // when no operation was set.
  CDataTypeFunctions *pdtf = mcb_ulOperationMask != 0 ? memNew<CDataTypeFunctions>(mcb_dtf) : nullptr;
  CDataType_StructMember *pMembers = NewOwnedArray(mcb_aMembers);
  const char *strBase = mcb_strBase.IsEmpty() ? nullptr : mcb_strBase.ConstData();
  CDataType_Struct *pdts = memNew<CDataType_Struct>(mcb_strName.ConstData(), mcb_iFormat, pdtf, CTypePtr(strBase),
                                                    mcb_aMembers.Count(), pMembers, 0, nullptr, mcb_ulOperationMask,
                                                    mcb_ulFlags, mcb_slSize, 0, nullptr);
  if (!mcb_strDisplayName.IsEmpty()) pdts->dst_idDisplayName = IDENT(mcb_strDisplayName.ConstData());
  if (!mcb_strAlias.IsEmpty()) pdts->dst_idAlias = IDENT(mcb_strAlias.ConstData());
  pdts->dt_pStats = mcb_pStats;
  // Stored before registration, so the static pointer already leads to the description while
  // mdtRegisterType runs.
  if (mcb_ppdtStatic != nullptr) *mcb_ppdtStatic = pdts;
  mdtRegisterType(pdts);
  mcb_aMembers.Clear();
  return pdts;
}

// ---------------------------------------------------------------------------------------------------------
// Enumerations.

CMetaEnumBuilder::CMetaEnumBuilder(const char *strName, SLONG slSize, BOOL bFlagSet, CAllocationStats *pStats)
    : meb_strName(strName), meb_slSize(slSize), meb_bFlagSet(bFlagSet), meb_pStats(pStats) {}

// Entries keep the order of the calls, and a repeated value becomes a further entry.
void CMetaEnumBuilder::Value(INDEX iValue, const char *strName, const char *strDisplayName) {
  meb_aEntries.Push(CDataType_ValueFieldEntry(iValue, strName, strDisplayName));
}

CDataType_ValueField *CMetaEnumBuilder::Finish() {
  CDataType_ValueFieldEntry *pEntries = NewOwnedArray(meb_aEntries);
  // Generated enumerations have format 0.
  CDataType_ValueField *pdtvf = memNew<CDataType_ValueField>(meb_strName.ConstData(), 0, nullptr, meb_bFlagSet,
                                                             meb_slSize, meb_aEntries.Count(), pEntries, 0UL);
  pdtvf->dt_pStats = meb_pStats;
  mdtRegisterType(pdtvf);
  // Cleared last, since the description takes both its count and its copied entries from this
  // array.
  meb_aEntries.Clear();
  return pdtvf;
}

// ---------------------------------------------------------------------------------------------------------
// Hand-written registrations.

CDataTypeFunctions *mdNewOperations(std::initializer_list<CDataTypeFunctionEntry> aEntries) {
  // The new table can be passed as the pdtf of mdRegisterSimpleType, which hands the pointer on
  // without copying the table itself.
  return memNew<CDataTypeFunctions>(aEntries);
}

CDataType_Simple *mdRegisterSimpleType(const char *strName, INDEX iFormat, CDataTypeFunctions *pdtf,
                                       SLONG slSize, ULONG ulFlags, CAllocationStats *pStats) {
  CDataType_Simple *pdt = memNew<CDataType_Simple>(strName, iFormat, pdtf, slSize, slSize, ulFlags);
  pdt->dt_pStats = pStats;
  mdtRegisterType(pdt);
  return pdt;
}

CDataType_Typedef *mdRegisterTypedef(const char *strName, const CTypePtr &tpAliased, SLONG slSize) {
  CDataType_Typedef *pdt = memNew<CDataType_Typedef>(strName, 1, tpAliased, 0UL, slSize);
  mdtRegisterType(pdt);
  return pdt;
}

CMetaGlobal *mdDeclareGlobal(const char *strName, void *pAddress, const CTypePtr &tpType, ULONG ulFlags,
                             const char *strAlias) {
  // The record's allocation names no type.
  CMetaGlobal *pmg =
      new (memAllocate(sizeof(CMetaGlobal), nullptr)) CMetaGlobal(strName, pAddress, -1, tpType, nullptr, ulFlags, strAlias);
  // The registry and the caller receive the same record, not separate copies.
  mdRegisterGlobal(pmg);
  return pmg;
}

// ---------------------------------------------------------------------------------------------------------
// Module registration lists.

CMetaRegistration::CMetaRegistration(const char *strModule, const char *strName, FMetaRegistration pfRegister)
    : mr_strModule(strModule), mr_strName(strName), mr_pfRegister(pfRegister), mr_pmrNext(nullptr),
      mr_bDone(false) {
  // Appending at the tail keeps construction order. The list links the object itself, so a
  // registration must outlive every later walk of the list, as one with static storage does.
  CRegistrationList &rl = RegistrationList();
  if (rl.rl_pmrLast != nullptr) {
    rl.rl_pmrLast->mr_pmrNext = this;
  } else {
    rl.rl_pmrFirst = this;
  }
  rl.rl_pmrLast = this;
}

// Calling this again for a module runs only what was added since, and returns 0 if nothing was.
// The count covers this call alone: with A, B and C waiting, if A's function runs the same module
// again, the inner call runs B and C and returns 2, and the outer one returns 1.
INDEX mdRunRegistrations(const char *strModule) {
  INDEX ctRun = 0;
  for (CMetaRegistration *pmr = RegistrationList().rl_pmrFirst; pmr != nullptr; pmr = pmr->mr_pmrNext) {
    if (pmr->mr_bDone || !IsOfModule(pmr, strModule)) continue;
    // Marked first: a registration must never run twice, even if it registers a module on its way.
    pmr->mr_bDone = true;
    // The next link is read after this call, so registrations appended by it are still reached in
    // the same walk.
    pmr->mr_pfRegister();
    ctRun++;
  }
  return ctRun;
}

// Counts registrations whether or not they have run, so the result does not drop after
// mdRunRegistrations.
INDEX mdCountRegistrations(const char *strModule) {
  INDEX ct = 0;
  for (const CMetaRegistration *pmr = RegistrationList().rl_pmrFirst; pmr != nullptr; pmr = pmr->mr_pmrNext) {
    if (IsOfModule(pmr, strModule)) ct++;
  }
  return ct;
}
