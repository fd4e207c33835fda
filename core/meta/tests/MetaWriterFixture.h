#pragma once
// What the metadata writer tests share: the registration of their classes, the string and ident types with
// the writer's own operations for the duration of a test, a known version text, a builder of expected bytes
// in the binary form's encodings, and the scene that the binary and the text form are both shown writing.

#include "core/base/Exception.h"
#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/meta/tests/MetaWriterTestClasses.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/ThrownMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Registers the test classes and what they name, once per process.
inline void mwSetUpTypes() {
  mtSetUpTypes();
  static const bool s_bDone = [] {
    mdRunRegistrations(MW_MODULE);
    // The update pass marks the plain-data types (CMwPoint, INDEX, INDEX[2]).
    for (const char *strName : {"CMwPoint", "CMwItem", "CMwScene", "CMwFloats", "CMwAnnotated", "CMwUser",
                                "CMwHooked", "CMwResource", "CMwNote", "CMwEntry", "CMwList"}) {
      mdtUpdateType(CTypePtr(strName), "test");
    }
    return true;
  }();
  (void)s_bDone;
}

// The binary form's fields, little-endian, for expected bytes.
class CMwBytes {
public:
  CMwBytes &Int(INDEX i) {
    const ULONG ul = ULONG(i);
    for (INDEX iByte = 0; iByte < 4; iByte++) mb_str.push_back(char((ul >> (8 * iByte)) & 0xFF));
    return *this;
  }
  CMwBytes &Float(FLOAT f) {
    ULONG ul;
    std::memcpy(&ul, &f, 4);
    return Int(INDEX(ul));
  }
  CMwBytes &Str(const std::string &str) {
    Int(INDEX(str.size()));
    mb_str += str;
    return *this;
  }
  CMwBytes &ID(const char *strID) {
    mb_str.append(strID, 4);
    return *this;
  }
  const std::string &Get() const { return mb_str; }

private:
  std::string mb_str;
};

// The scene of the writer tests, with item A (10) first and item B (20) shared by three references.
struct CMwSceneGraph {
  CMwScene sg_sc;
  CMwItem sg_itA;
  CMwItem sg_itB;
  CMwSceneGraph() {
    sg_sc.ba_iCount = 3;
    sg_sc.sc_fScale = 1.5f;
    sg_sc.sc_strTitle = "Hi";
    sg_sc.sc_idKind = IDENT("Box");
    sg_sc.sc_eMode = MWM_AUTO;
    sg_sc.sc_ptOrigin.pt_fX = 1.0f;
    sg_sc.sc_ptOrigin.pt_fY = -2.0f;
    sg_sc.sc_aiFixed[0] = 5;
    sg_sc.sc_aiFixed[1] = -1;
    sg_sc.sc_aptPath.New(1);
    sg_sc.sc_aptPath[0].pt_fX = 0.5f;
    sg_sc.sc_aptPath[0].pt_fY = 0.0f;
    sg_sc.sc_aiStack.Push(7);
    sg_sc.sc_pitFirst = &sg_itA;
    sg_sc.sc_pitShared = &sg_itB;
    sg_sc.sc_citItems.Add(&sg_itB);
    sg_sc.sc_citItems.Add(&sg_itA);
    sg_sc.sc_fScratch = 99.0f;
    sg_itA.it_iValue = 10;
    sg_itA.it_pitNext = &sg_itB;
    sg_itB.it_iValue = 20;
    sg_itB.it_pitNext = &sg_itA;
  }
};

// The version text every test writes into headers.
inline constexpr const char *MW_VERSION_TEXT = "1.2";

class CMetaWriterFixture : public ::testing::Test {
protected:
  void SetUp() override {
    mwSetUpTypes();
    mwf_strOldVersion = sysGetCoreVersion();
    sysSetCoreVersion(MW_VERSION_TEXT);
    InstallOperation("CString", DTFN_WRITE, reinterpret_cast<FTypeFunction>(&mdWriteStringValue), 0);
    InstallOperation("IDENT", DTFN_WRITE, reinterpret_cast<FTypeFunction>(&mdWriteIdentValue), 1);
    InstallOperation("IDENT", DTFN_COLLECT, reinterpret_cast<FTypeFunction>(&mdCollectIdentValue), 2);
    md_bSaveAsText = FALSE;
    md_bStripEditData = FALSE;
    md_ePlatform = 0;
  }
  void TearDown() override {
    for (INDEX i = 2; i >= 0; i--) {
      CInstalled &in = mwf_aInstalled[i];
      if (in.in_pdt == nullptr) continue;
      in.in_pdt->dt_pdtfFunctions->Set(in.in_ulFlag, in.in_pfOld);
      if (in.in_bTableMade) {
        memDelete(in.in_pdt->dt_pdtfFunctions);
        in.in_pdt->dt_pdtfFunctions = nullptr;
      }
    }
    sysSetCoreVersion(mwf_strOldVersion.c_str());
    md_bSaveAsText = FALSE;
    md_bStripEditData = FALSE;
    md_ePlatform = 0;
  }

  // The file of an object graph, as bytes.
  static std::string Write(CDataType *pdt, void *pObject) {
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, pdt, pObject);
    return tstMemoryBytes(strm);
  }
  template <class T> static std::string Write(T &object) { return Write(T::md_pdtClassType, &object); }

  // The message of what writing the object throws; "" when it does not.
  template <class T> static std::string WriteError(T &object) {
    return tstMessageOf([&] { Write(object); });
  }

  // The header of every binary file this system writes.
  static CMwBytes Header() {
    CMwBytes mb;
    mb.ID("KRKV").ID("META").Int(INDEX(0x1234ABCD)).Int(8).Str(MW_VERSION_TEXT);
    return mb;
  }

private:
  struct CInstalled {
    CDataType *in_pdt = nullptr;
    ULONG in_ulFlag = 0;
    FTypeFunction in_pfOld = nullptr;
    bool in_bTableMade = false;
  };

  void InstallOperation(const char *strType, ULONG ulFlag, FTypeFunction pf, INDEX iSlot) {
    CInstalled &in = mwf_aInstalled[iSlot];
    in.in_pdt = mdtFindTypeByName(strType);
    ASSERT_NE(in.in_pdt, nullptr);
    in.in_ulFlag = ulFlag;
    in.in_bTableMade = false;
    if (in.in_pdt->dt_pdtfFunctions == nullptr) {
      in.in_pdt->dt_pdtfFunctions = memNew<CDataTypeFunctions>();
      in.in_bTableMade = true;
    }
    in.in_pfOld = in.in_pdt->dt_pdtfFunctions->GetOperation(ulFlag);
    in.in_pdt->dt_pdtfFunctions->Set(ulFlag, pf);
  }

  CInstalled mwf_aInstalled[3];
  std::string mwf_strOldVersion;
};
