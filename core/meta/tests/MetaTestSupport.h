#pragma once
// What the metadata tests share: the few scalar, string and root types their classes name (the core's own
// registration of them lives elsewhere), the run of the test module's registrations, and a record of the
// console lines printed while a test runs.

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/meta/Registration.h"

#include <string>
#include <vector>

// The metadata module of the classes, enumerations and globals that the tests declare.
inline constexpr const char *MT_MODULE = "MetaTest";

// Registers what the test types refer to (once per process) and runs the test module's registrations.
inline void mtSetUpTypes() {
  static const bool s_bDone = [] {
    if (mdtFindTypeByName("SLONG") == nullptr) {
      const ULONG ulRaw = DTF_RAWDATA;
      mdRegisterSimpleType("SLONG", 1,
                           mdNewOperations({{DTFN_NEW, &CMetaOperations<SLONG>::New},
                                            {DTFN_DELETE, &CMetaOperations<SLONG>::Delete}}),
                           4, ulRaw, memStatsOf<SLONG>());
      mdRegisterSimpleType("ULONG", 1, nullptr, 4, ulRaw, memStatsOf<ULONG>());
      mdRegisterSimpleType("UBYTE", 1, nullptr, 1, ulRaw, memStatsOf<UBYTE>());
      mdRegisterSimpleType("FLOAT", 1, nullptr, 4, ulRaw, memStatsOf<FLOAT>());
      mdRegisterSimpleType("DOUBLE", 1, nullptr, 8, ulRaw, memStatsOf<DOUBLE>());
      mdRegisterSimpleType("IDENT", 1, nullptr, SLONG(sizeof(IDENT)), 0, memStatsOf<IDENT>());
      mdRegisterSimpleType("CString", 1,
                           mdNewOperations({{DTFN_NEW, &CMetaOperations<CString>::New},
                                            {DTFN_DELETE, &CMetaOperations<CString>::Delete},
                                            {DTFN_CONSTRUCT, &CMetaOperations<CString>::Construct},
                                            {DTFN_DESTRUCT, &CMetaOperations<CString>::Destruct}}),
                           SLONG(sizeof(CString)), 0, memStatsOf<CString>());
      mdRegisterTypedef("INDEX", "SLONG", 4);
      mdRegisterTypedef("BOOL", "SLONG", 4);
      mdtRegisterType(memNew<CDataType_Void>(0UL));
      mdtRegisterType(memNew<CDataType_Unknown>(0UL));
    }
    if (mdtFindTypeByName("CObject") == nullptr) {
      CMetaClassBuilder mcb("CObject", nullptr, 1, SLONG(sizeof(CObject)), memStatsOf<CObject>(),
                            &CObject::md_pdtClassType);
      mcb.GeneratedOperations<CObject, 0>();
      mcb.Finish();
    }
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
