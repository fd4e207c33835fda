#pragma once
// Small metadata files built byte by byte for the reader's tests: a writer of the binary form's fields
// (little-endian integers, strings, chunk IDs) and a description of a whole file that turns into bytes.
// Nothing here uses the program's own writer, so that a fault on both sides cannot cancel out.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaFileTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/ThrownMessage.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The fields of the binary form.
class CFxBytes {
public:
  CFxBytes &Int(INDEX i) {
    const ULONG ul = ULONG(i);
    for (INDEX iByte = 0; iByte < 4; iByte++) fx_str.push_back(char((ul >> (8 * iByte)) & 0xFF));
    return *this;
  }
  CFxBytes &Float(FLOAT f) {
    ULONG ul;
    std::memcpy(&ul, &f, 4);
    return Int(INDEX(ul));
  }
  CFxBytes &Word(UWORD uw) {
    fx_str.push_back(char(uw & 0xFF));
    fx_str.push_back(char(uw >> 8));
    return *this;
  }
  CFxBytes &Byte(UBYTE ub) {
    fx_str.push_back(char(ub));
    return *this;
  }
  CFxBytes &Str(const std::string &str) {
    Int(INDEX(str.size()));
    fx_str += str;
    return *this;
  }
  CFxBytes &ID(const char *strID) {
    fx_str.append(strID, 4);
    return *this;
  }
  CFxBytes &Add(const std::string &strBytes) {
    fx_str += strBytes;
    return *this;
  }
  const std::string &Get() const { return fx_str; }

private:
  std::string fx_str;
};

// One type description. iA is the kind's first field (Bytes, To, Of, Base, For), iB its second (LBE, the
// dimension).
struct CFxType {
  INDEX ft_iIndex;
  std::string ft_strName;
  INDEX ft_iFormat;
  INDEX ft_iKind;
  INDEX ft_iA = -1;
  INDEX ft_iB = 0;
  std::vector<std::pair<std::string, INDEX>> ft_aMembers; // a struct's (name or ID, type index)
  INDEX ft_ctDimensions = 1;
};

inline CFxType fxSimple(INDEX i, const char *strName, INDEX ctBytes) { return {i, strName, 1, DTT_SIMPLE, ctBytes, ctBytes, {}, 1}; }
inline CFxType fxEnum(INDEX i, const char *strName, INDEX ctBytes) { return {i, strName, 0, DTT_VALUEFIELD, ctBytes, 0, {}, 1}; }
inline CFxType fxRef(INDEX i, const char *strName, DataTypeKind eKind, INDEX iTarget) {
  return {i, strName, 0, eKind, iTarget, 0, {}, 1};
}
inline CFxType fxArray(INDEX i, const char *strName, INDEX iElement, INDEX ctElements) {
  return {i, strName, 0, DTT_ARRAY, iElement, ctElements, {}, 1};
}
inline CFxType fxStruct(INDEX i, const char *strName, INDEX iFormat, INDEX iBase,
                        std::vector<std::pair<std::string, INDEX>> aMembers) {
  return {i, strName, iFormat, DTT_STRUCT, iBase, 0, std::move(aMembers), 1};
}

struct CFxExternalObject {
  INDEX feo_iObject;
  INDEX feo_iFile;
  INDEX feo_iResID;
  INDEX feo_iType;
};

// A whole file. Counts of INFO follow the lists unless given.
struct CFxFile {
  INDEX ff_iVersion = 8;
  INDEX ff_iEditDataStripped = 1;
  std::vector<std::pair<std::string, INDEX>> ff_aFiles; // name, flags
  std::vector<std::string> ff_aIdents;
  std::vector<std::pair<INDEX, std::string>> ff_aExternalTypes;
  std::vector<CFxType> ff_aTypes;
  std::vector<CFxExternalObject> ff_aExternalObjects;
  std::vector<std::pair<INDEX, INDEX>> ff_aObjects; // (object, type), with their data in ff_aData
  std::vector<std::string> ff_aData;
  std::vector<std::pair<INDEX, INDEX>> ff_aEditObjects; // (object, type), listed in EDTY only
  // Overrides of the counts (-1: as the lists give them) and of the first RFIL entry's number.
  INDEX ff_ctFiles = -1;
  INDEX ff_ctIdents = -1;
  INDEX ff_ctTypes = -1;
  INDEX ff_ctObjects = -1;
  INDEX ff_ctInternalObjects = -1; // the OBJS count
  INDEX ff_iFirstFileNumber = 0;

  std::string Bytes() const {
    CFxBytes fb;
    fb.ID("KRKV").ID("META").Int(INDEX(0x1234ABCD)).Int(ff_iVersion);
    if (ff_iVersion >= 2) fb.Str("Test 1.0");
    fb.ID("INFO");
    if (ff_iVersion >= 8) fb.Int(ff_iEditDataStripped);
    const INDEX ctTypes = ff_ctTypes >= 0 ? ff_ctTypes : INDEX(ff_aExternalTypes.size() + ff_aTypes.size());
    const INDEX ctObjects = ff_ctObjects >= 0 ? ff_ctObjects : INDEX(ff_aExternalObjects.size() + ff_aObjects.size());
    fb.Int(ff_ctFiles >= 0 ? ff_ctFiles : INDEX(ff_aFiles.size()));
    fb.Int(ff_ctIdents >= 0 ? ff_ctIdents : INDEX(ff_aIdents.size())).Int(ctTypes).Int(ctObjects);
    fb.ID("RFIL").Int(INDEX(ff_aFiles.size()));
    for (size_t i = 0; i < ff_aFiles.size(); i++) {
      fb.Int(INDEX(i) + ff_iFirstFileNumber);
      if (ff_iVersion >= 7) fb.Int(ff_aFiles[i].second);
      fb.Str(ff_aFiles[i].first);
    }
    fb.ID("IDNT").Int(INDEX(ff_aIdents.size()));
    for (size_t i = 0; i < ff_aIdents.size(); i++) fb.Int(INDEX(i)).Str(ff_aIdents[i]);
    fb.ID("EXTY").Int(INDEX(ff_aExternalTypes.size()));
    for (const auto &et : ff_aExternalTypes) fb.Int(et.first).Str(et.second);
    fb.ID("INTY").Int(INDEX(ff_aTypes.size()));
    for (const CFxType &ft : ff_aTypes) WriteType(fb, ft);
    fb.ID("EXOB").Int(INDEX(ff_aExternalObjects.size()));
    for (const CFxExternalObject &eo : ff_aExternalObjects) {
      fb.Int(eo.feo_iObject).Int(eo.feo_iFile).Int(eo.feo_iResID).Int(eo.feo_iType);
    }
    fb.ID("OBTY").Int(INDEX(ff_aObjects.size()));
    for (const auto &ob : ff_aObjects) fb.Int(ob.first).Int(ob.second);
    if (ff_iVersion >= 4) {
      fb.ID("EDTY").Int(INDEX(ff_aEditObjects.size()));
      for (const auto &ob : ff_aEditObjects) fb.Int(ob.first).Int(ob.second);
    }
    fb.ID("OBJS").Int(ff_ctInternalObjects >= 0 ? ff_ctInternalObjects : INDEX(ff_aObjects.size()));
    for (size_t i = 0; i < ff_aObjects.size(); i++) {
      fb.Int(ff_aObjects[i].first).Int(ff_aObjects[i].second);
      if (i < ff_aData.size()) fb.Add(ff_aData[i]);
    }
    if (ff_iVersion >= 4) fb.ID("EDOB").Int(0);
    if (ff_iVersion >= 3) fb.ID("META").ID("END ");
    return fb.Get();
  }

private:
  void WriteType(CFxBytes &fb, const CFxType &ft) const {
    fb.ID("DTTY").Int(ft.ft_iIndex).Str(ft.ft_strName).Int(ft.ft_iFormat).Int(ft.ft_iKind);
    switch (ft.ft_iKind) {
    case DTT_SIMPLE: fb.Int(ft.ft_iA).Int(ft.ft_iB); return;
    case DTT_STRUCT:
      fb.Int(ft.ft_iA).ID("STMB").Int(INDEX(ft.ft_aMembers.size()));
      for (const auto &m : ft.ft_aMembers) {
        // Before member names, a member was stored as its numeric ID and a name that is not used.
        if (ff_iVersion < 5) fb.Int(INDEX(std::stoi(m.first))).Str("unused");
        if (ff_iVersion >= 5) fb.Str(m.first);
        fb.Int(m.second);
      }
      return;
    case DTT_ARRAY:
      fb.Int(ft.ft_iA).ID("ADIM").Int(ft.ft_ctDimensions);
      for (INDEX i = 0; i < ft.ft_ctDimensions; i++) fb.Int(ft.ft_iB);
      return;
    case DTT_REFERENCE:
    case DTT_FUNCTION:
    case DTT_VOID: return;
    default: fb.Int(ft.ft_iA); return;
    }
  }
};

// ---------------------------------------------------------------------------------------------------------

// The standard type table of the fixtures: the types of a CMfItem as a writer of today would describe them.
enum FxTypeIndex : INDEX {
  FX_SLONG = 0,
  FX_INDEX = 1,
  FX_FLOAT = 2,
  FX_CSTRING = 3,
  FX_EMFMODE = 4,
  FX_BOOL = 5,
  FX_CMFPOINT = 6,
  FX_INDEX4 = 7,
  FX_STARINDEX = 8,
  FX_STARPOINT = 9,
  FX_SSARFLOAT = 10,
  FX_CMFITEM = 11,
  FX_COBJECT = 12,
  FX_STANDARD_COUNT = 13,
};

inline std::vector<CFxType> fxStandardTypes() {
  return {
      fxSimple(FX_SLONG, "SLONG", 4),
      fxRef(FX_INDEX, "INDEX", DTT_TYPEDEF, FX_SLONG),
      fxSimple(FX_FLOAT, "FLOAT", 4),
      // Agreed with the writers: a string's Bytes is its 32-bit width; its own operations read it.
      fxSimple(FX_CSTRING, "CString", 4),
      fxEnum(FX_EMFMODE, "EMfMode", 4),
      fxRef(FX_BOOL, "BOOL", DTT_TYPEDEF, FX_SLONG),
      fxStruct(FX_CMFPOINT, "CMfPoint", 1, -1, {{"1", FX_FLOAT}, {"2", FX_FLOAT}}),
      fxArray(FX_INDEX4, "INDEX[4]", FX_INDEX, 4),
      fxRef(FX_STARINDEX, "CStaticArray<INDEX>", DTT_STATICARRAY, FX_INDEX),
      fxRef(FX_STARPOINT, "CStaticArray<CMfPoint>", DTT_STATICARRAY, FX_CMFPOINT),
      fxRef(FX_SSARFLOAT, "CStaticStackArray<FLOAT>", DTT_STATICSTACKARRAY, FX_FLOAT),
      fxStruct(FX_CMFITEM, "CMfItem", 3, FX_COBJECT,
               {{"1", FX_INDEX},
                {"2", FX_FLOAT},
                {"3", FX_CSTRING},
                {"4", FX_EMFMODE},
                {"5", FX_INDEX},
                {"6", FX_CMFPOINT},
                {"7", FX_INDEX4},
                {"8", FX_STARINDEX},
                {"9", FX_STARPOINT},
                {"10", FX_SSARFLOAT}}),
      fxStruct(FX_COBJECT, "CObject", 1, -1, {}),
  };
}

// The data of a CMfItem as described by fxStandardTypes: count 11, weight 2.5, "Box", MFM_AUTO, added 5,
// spot (1, 2), four 10..13, values {100, 200}, points {(3, 4)}, stack {0.25, 0.75}.
inline std::string fxStandardItemData() {
  CFxBytes fb;
  fb.Int(11).Float(2.5f).Str("Box").Int(MFM_AUTO).Int(5);
  fb.Float(1.0f).Float(2.0f);
  fb.Int(10).Int(11).Int(12).Int(13);
  fb.ID("STAR").Int(2).Int(100).Int(200);
  fb.ID("STAR").Int(1).Float(3.0f).Float(4.0f);
  fb.ID("SSAR").Int(2).Float(0.25f).Float(0.75f);
  return fb.Get();
}

// A file of one CMfItem with the standard types.
inline CFxFile fxStandardItemFile() {
  CFxFile ff;
  ff.ff_aTypes = fxStandardTypes();
  ff.ff_aObjects = {{0, FX_CMFITEM}};
  ff.ff_aData = {fxStandardItemData()};
  return ff;
}

// ---------------------------------------------------------------------------------------------------------

// Registers the test classes and what they name (once per process). The string and ident types get the
// read and skip operations that the core's registration gives them.
inline void fxSetUpTypes() {
  mtSetUpTypes();
  static const bool s_bDone = [] {
    for (const char *strName : {"CString", "IDENT"}) {
      CDataType *pdt = mdtFindTypeByName(strName);
      if (pdt->dt_pdtfFunctions == nullptr) pdt->dt_pdtfFunctions = mdNewOperations({});
      const bool bString = std::strcmp(strName, "CString") == 0;
      // The core's registration copies strings by their assignment.
      if (bString && pdt->GetOperation(DTFN_COPY) == nullptr) {
        pdt->dt_pdtfFunctions->Set(DTFN_COPY, reinterpret_cast<FTypeFunction>(&CMetaOperations<CString>::Copy));
      }
      if (pdt->GetOperation(DTFN_READ) == nullptr) {
        pdt->dt_pdtfFunctions->Set(DTFN_READ, reinterpret_cast<FTypeFunction>(bString ? &mdReadStringValue : &mdReadIdentValue));
        pdt->dt_pdtfFunctions->Set(DTFN_SKIP, reinterpret_cast<FTypeFunction>(bString ? &mdSkipStringValue : &mdSkipIdentValue));
      }
      if (pdt->GetOperation(DTFN_WRITE) == nullptr) {
        pdt->dt_pdtfFunctions->Set(DTFN_WRITE, reinterpret_cast<FTypeFunction>(bString ? &mdWriteStringValue : &mdWriteIdentValue));
      }
      if (!bString && pdt->GetOperation(DTFN_COLLECT) == nullptr) {
        pdt->dt_pdtfFunctions->Set(DTFN_COLLECT, reinterpret_cast<FTypeFunction>(&mdCollectIdentValue));
      }
    }
    if (mdtFindTypeByName("CTransString") == nullptr) {
      CMetaClassBuilder mcb("CTransString", nullptr, 1, SLONG(sizeof(CTransString)), memStatsOf<CTransString>(), nullptr);
      mcb.Member(CTypePtr("CString"), "ts_strHeader", offsetof(CTransString, ts_strHeader), "1");
      mcb.Member(CTypePtr("CString"), "ts_strValue", offsetof(CTransString, ts_strValue), "2");
      mcb.Finish();
    }
    if (mdtFindTypeByName("Ptr<CMfItem>") == nullptr) {
      mdtRegisterType(memNew<CDataType_SmartPointer>("Ptr<CMfItem>", 0, CTypePtr("CMfItem"), 0UL));
    }
    mdRunRegistrations(MF_MODULE);
    for (const char *strName : {"CMfPoint", "CMfItem", "CMfNode", "CMfLeaf", "CMfConvert", "EMfMode", "EMfShort"}) {
      mdtUpdateType(CTypePtr(strName), "test");
    }
    return true;
  }();
  (void)s_bDone;
}

// Reads bytes from a memory stream; the result's object belongs to the caller.
inline CMetaPointer fxRead(const std::string &strBytes) {
  CStream strm;
  tstFillMemory(strm, strBytes);
  return mdReadMetaStream(strm);
}

// The message of the exception that reading the bytes throws; "" when the read succeeds (the result is
// deleted then).
inline std::string fxReadError(const std::string &strBytes) {
  return tstMessageOf([&] {
    const CMetaPointer mp = fxRead(strBytes);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  });
}

inline bool fxContains(const std::string &str, const std::string &strPart) {
  return str.find(strPart) != std::string::npos;
}
