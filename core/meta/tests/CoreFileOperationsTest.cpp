// The file operations of the core's value types: strings, translatable strings, 32-bit integers, idents and
// type references written by the program's own writer in both forms and read back.

#include "core/io/MemoryStream.h"
#include "core/io/Stream.h"
#include "core/io/tests/StreamBytes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Used both for MD_MODULE and for the run in SetUp; the two must agree, or the class below is not
// registered.
constexpr const char *CF_MODULE = "CoreFileOperationsTest";

} // namespace

// One object with a member for each kind of value under test, plus an array of integers and one of
// strings.
class CCfValues : public CObject {
  MD_DECLARE_CLASS(CCfValues)
public:
  CString cf_strName;
  CTransString cf_tsLabel;
  INDEX cf_iCount = 0;
  ULONG cf_ulMask = 0;
  IDENT cf_idKind;
  CTypePtr cf_tpClass;
  CStaticArray<INDEX> cf_aiValues;
  CStaticArray<CString> cf_astrWords;
};

MD_MODULE(CF_MODULE);

MD_BEGIN_CLASS(CCfValues, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(cf_strName, "1")
  MD_MEMBER(cf_tsLabel, "2")
  MD_MEMBER(cf_iCount, "3")
  MD_MEMBER(cf_ulMask, "4")
  MD_MEMBER(cf_idKind, "5")
  MD_MEMBER(cf_tpClass, "6")
  MD_MEMBER(cf_aiValues, "7")
  MD_MEMBER(cf_astrWords, "8")
MD_END_CLASS();

class CoreFileOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mtSetUpTypes();
    // A static initialiser runs once in the process, so the class is registered and updated for
    // the first test only, while mtSetUpTypes runs before each one.
    static const bool s_bDone = [] {
      mdRunRegistrations(CF_MODULE);
      mdtUpdateType(CTypePtr("CCfValues"), "test");
      return true;
    }();
    (void)s_bDone;
    // Write changes this global switch and leaves it changed, so TearDown puts back the value
    // found here.
    cf_bOldText = md_bSaveAsText;
  }
  void TearDown() override { md_bSaveAsText = cf_bOldText; }

  // Saves the object into a memory stream in the chosen form and returns the raw bytes, which can
  // be searched or passed to Read.
  static std::string Write(CCfValues &v, BOOL bText) {
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, CCfValues::md_pdtClassType, &v);
    return tstMemoryBytes(strm);
  }

  // The reader creates the object, and the caller must free it with mdtDeleteValue. The cast
  // relies on the type compared just before it.
  static CCfValues *Read(const std::string &strBytes) {
    CStream strm;
    tstFillMemory(strm, strBytes);
    const CMetaPointer mp = mdReadMetaStream(strm);
    EXPECT_EQ(mp.mp_pdtDataType, CCfValues::md_pdtClassType);
    return static_cast<CCfValues *>(mp.mp_pObject);
  }

  // The values sit at the awkward ends of their ranges: quotes and a line break in a string, a
  // negative number, a mask with its top bit set, the largest 32-bit signed integer and an empty
  // string in an array.
  static void Fill(CCfValues &v) {
    v.cf_strName = "Crate \"one\"\nsecond line";
    v.cf_tsLabel = CTransString("0000ABCD", "Wooden crate");
    v.cf_iCount = -7;
    v.cf_ulMask = 0xF00000A5;
    v.cf_idKind = IDENT("Box");
    v.cf_tpClass = CTypePtr(CCfValues::md_pdtClassType);
    v.cf_aiValues.New(3);
    v.cf_aiValues[0] = 1;
    v.cf_aiValues[1] = -2;
    v.cf_aiValues[2] = 0x7FFFFFFF;
    v.cf_astrWords.New(2);
    v.cf_astrWords[0] = "alpha";
    v.cf_astrWords[1] = "";
  }

  BOOL cf_bOldText = FALSE;
};

TEST_F(CoreFileOperationsTest, EveryCoreValueReadsBackEqualInBothForms) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CCfValues vSaved;
    Fill(vSaved);
    std::string strBytes;
    ASSERT_NO_THROW(strBytes = Write(vSaved, bText));
    CCfValues *pv = nullptr;
    // Catching the exception here lets the failure show the reader's own message.
    try {
      pv = Read(strBytes);
    } catch (const CException &ex) {
      FAIL() << ex.GetMessage();
    }
    // Stops the test before the fields are read through a null pointer.
    ASSERT_NE(pv, nullptr);
    EXPECT_STREQ(pv->cf_strName.ConstData(), "Crate \"one\"\nsecond line");
    EXPECT_STREQ(pv->cf_tsLabel.ts_strHeader.ConstData(), "0000ABCD");
    EXPECT_STREQ(pv->cf_tsLabel.ts_strValue.ConstData(), "Wooden crate");
    EXPECT_EQ(pv->cf_iCount, -7);
    EXPECT_EQ(pv->cf_ulMask, 0xF00000A5u);
    EXPECT_EQ(pv->cf_idKind, IDENT("Box"));
    // The file describes the class; the value takes the registered type, not the file's description.
    EXPECT_EQ(pv->cf_tpClass.GetType(), CCfValues::md_pdtClassType);
    ASSERT_EQ(pv->cf_aiValues.Count(), 3);
    EXPECT_EQ(pv->cf_aiValues[1], -2);
    EXPECT_EQ(pv->cf_aiValues[2], 0x7FFFFFFF);
    ASSERT_EQ(pv->cf_astrWords.Count(), 2);
    EXPECT_STREQ(pv->cf_astrWords[0].ConstData(), "alpha");
    EXPECT_STREQ(pv->cf_astrWords[1].ConstData(), "");
    mdtDeleteValue(CCfValues::md_pdtClassType, pv);
  }
}

TEST_F(CoreFileOperationsTest, ValuesHaveTheirAgreedEncodings) {
  CCfValues v;
  Fill(v);
  // Binary: a translatable string is the chunk "DTRS" and its two strings; 32-bit values are their
  // little-endian bytes.
  const std::string strBinary = Write(v, FALSE);
  // The length of 4 is passed explicitly because the constructor would otherwise stop at the first
  // zero byte. Each string follows its length: 8 for "0000ABCD" and 12, or 0c, for "Wooden crate".
  const std::string strLabel = std::string("DTRS") + std::string("\x08\0\0\0", 4) + "0000ABCD" +
                               std::string("\x0c\0\0\0", 4) + "Wooden crate";
  EXPECT_NE(strBinary.find(strLabel), std::string::npos);
  // -7 is FFFFFFF9, stored as f9 ff ff ff, and F00000A5 becomes a5 00 00 f0. Searching for all
  // eight bytes at once also proves that cf_iCount and cf_ulMask follow each other with nothing
  // between them.
  EXPECT_NE(strBinary.find(std::string("\xf9\xff\xff\xff\xa5\x00\x00\xf0", 8)), std::string::npos);
  // Text: 32-bit values are raw fields named with their scalar's name, as every plain value is.
  const std::string strText = Write(v, TRUE);
  // An INDEX member appears under the name SLONG, and each line has a space before its line end.
  EXPECT_NE(strText.find("SLONG: f9 ff ff ff \r\n"), std::string::npos);
  EXPECT_NE(strText.find("ULONG: a5 00 00 f0 \r\n"), std::string::npos);
  EXPECT_NE(strText.find("ts_strValue: \"Wooden crate\"\r\n"), std::string::npos);
}

// Writes an object that was never filled, so the type reference is empty in the file and must come
// back as null, along with an empty string.
TEST_F(CoreFileOperationsTest, ANullTypeReferenceStaysNull) {
  for (const BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    CCfValues vSaved;
    CCfValues *pv = Read(Write(vSaved, bText));
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->cf_tpClass.GetType(), nullptr);
    EXPECT_TRUE(pv->cf_strName.IsEmpty());
    mdtDeleteValue(CCfValues::md_pdtClassType, pv);
  }
}

TEST_F(CoreFileOperationsTest, TheCoreRegistrationInstallsTheChecksumHook) {
  // The update pass asks the hook for every type it reaches, which caches the checksum in the type.
  EXPECT_NE(CCfValues::md_pdtClassType->dt_ulFormatChecksum, 0u);
}
