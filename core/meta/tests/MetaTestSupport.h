#pragma once
// What the metadata tests share: the registration of the core's types and of the test module, and a record
// of the console lines printed while a test runs.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <string>
#include <vector>

// The metadata module of the classes, enumerations and globals that the tests declare.
inline constexpr const char *MT_MODULE = "MetaTest";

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

// The console lines printed while it lives, each with its level.
class CConsoleRecord {
public:
  CConsoleRecord() {
    Lines().clear();
    Levels().clear();
    conAddListener(&OnLine, 0);
  }
  ~CConsoleRecord() { conRemoveListener(&OnLine, 0); }
  CConsoleRecord(const CConsoleRecord &) = delete;
  CConsoleRecord &operator=(const CConsoleRecord &) = delete;

  const std::vector<std::string> &GetLines() const { return Lines(); }
  bool Has(ULONG ulLevel, const std::string &strLine) const {
    for (size_t i = 0; i < Lines().size(); i++) {
      if (Lines()[i] == strLine && Levels()[i] == ulLevel) return true;
    }
    return false;
  }
  // How many lines contain a text.
  INDEX CountContaining(const std::string &strPart) const {
    INDEX ct = 0;
    for (const std::string &str : Lines()) {
      if (str.find(strPart) != std::string::npos) ct++;
    }
    return ct;
  }

private:
  static std::vector<std::string> &Lines() {
    static std::vector<std::string> s_astrLines;
    return s_astrLines;
  }
  static std::vector<ULONG> &Levels() {
    static std::vector<ULONG> s_aulLevels;
    return s_aulLevels;
  }
  static void OnLine(ULONG) {
    ULONG ulLevel = 0;
    CString strText;
    conGetLine(0, &ulLevel, &strText);
    Lines().push_back(strText.ConstData());
    Levels().push_back(ulLevel);
  }
};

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
