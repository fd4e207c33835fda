// Objects saved as metadata files of their own and loaded back, by path and from an open stream.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ObjectFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ObjectFilesTest : public CLoaderFixture {
protected:
  static CLtPart *PartOf(const CMetaPointer &mp) {
    EXPECT_EQ(mp.mp_pdtDataType, CLtPart::md_pdtClassType);
    return static_cast<CLtPart *>(static_cast<CObject *>(mp.mp_pObject));
  }
};

TEST_F(ObjectFilesTest, ASavedObjectLoadsBackByPathAndFromAStream) {
  CLtPart paSaved;
  paSaved.pa_iValue = 42;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paSaved));

  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 42);
  memDeleteObject(ppa);

  CStream strm;
  strm.Open("Data/Part.meta", "r");
  ppa = PartOf(mdLoadObjectFromStream(strm));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 42);
  memDeleteObject(ppa);
}

TEST_F(ObjectFilesTest, AFileThatCannotBeReadThrows) {
  EXPECT_THROW(mdLoadObject("Data/Missing.meta"), CException);
  m_fs.Write("Data/Garbage.meta", "this is not a metadata file");
  EXPECT_THROW(mdLoadObject("Data/Garbage.meta"), CException);
}

} // namespace
