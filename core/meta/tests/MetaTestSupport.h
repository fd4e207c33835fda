#pragma once
// What the metadata tests share: the registration of the core's types and of the test module.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <string>
#include <vector>

// The metadata module of the classes, enumerations and globals that the tests declare.
inline constexpr const char *MT_MODULE = "MetaTest";

// The name of a type, for comparisons in the tests.
inline std::string NameOf(const CTypePtr &tp) { return tp.GetName().ConstData(); }

// Registers the core's types and the "Core" module's, as the core main does, then the test module's
// registrations (once per process). Every test of the binary starts from this one state, whichever test
// runs first, so that no test depends on another's registrations.
inline void mtSetUpTypes() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations(MT_MODULE);
    return true;
  }();
  (void)s_bDone;
}

// A struct description built by hand, registered: what a metadata file or a script would make.
inline CDataType_Struct *mtRegisterStruct(const char *strName, const char *strBase, SLONG slSize,
                                          std::initializer_list<CDataType_StructMember> aMembers,
                                          ULONG ulOperationMask = 0) {
  INDEX ctMembers = INDEX(aMembers.size());
  CDataType_StructMember *pMembers = nullptr;
  if (ctMembers > 0) {
    pMembers = ctrAllocateBlock<CDataType_StructMember>(ctMembers);
    INDEX i = 0;
    for (const CDataType_StructMember &sm : aMembers) pMembers[i++] = sm;
  }
  CDataType_Struct *pdts = memNew<CDataType_Struct>(strName, 1, nullptr, CTypePtr(strBase), ctMembers, pMembers,
                                                    0, nullptr, ulOperationMask, 0UL, slSize, 0, nullptr);
  mdtRegisterType(pdts);
  return pdts;
}

// A member for mtRegisterStruct.
inline CDataType_StructMember mtMember(const char *strType, const char *strName, SLONG slOffset,
                                       ULONG ulFlags = 0) {
  return CDataType_StructMember(CTypePtr(strType), nullptr, strName, nullptr, nullptr, slOffset, ulFlags);
}
