// The format numbers of the resource classes, which metadata files store with each class they describe.

#include "ResourceTestSupport.h"

#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The format that a text metadata file gives the class of the name: the "Format" line after its name.
std::string StoredFormat(const std::string &strFile, const std::string &strClass) {
  const size_t iName = strFile.find("Name: \"" + strClass + "\"");
  if (iName == std::string::npos) return "no class " + strClass;
  const size_t iFormat = strFile.find("Format: ", iName);
  if (iFormat == std::string::npos) return "no format";
  return strFile.substr(iFormat + 8, strFile.find_first_of("\r\n", iFormat) - iFormat - 8);
}

} // namespace

TEST(ResourceFormatTest, AResourceFileStoresTheFormatsOfTheResourceClasses) {
  rtRegisterTestClasses();
  struct Case {
    const char *strClass;
    INDEX iFormat;
  };
  const Case cases[] = {{"CResourceFile", 3}, {"CResource", 4}};
  for (const Case &c : cases) {
    const CDataType *pdt = mdtFindTypeByName(c.strClass);
    ASSERT_NE(pdt, nullptr) << c.strClass;
    EXPECT_EQ(pdt->dt_iFormat, c.iFormat) << c.strClass;
  }

  CRtFileSystem fs;
  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = TRUE;
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName("Data/Formats.rsc");
  prf->AddResource(memNew<CDummyResource>());
  mdSaveObject("Data/Formats.rsc", CMetaPointer(CResourceFile::md_pdtClassType, prf));
  md_bSaveAsText = bOldText;
  const std::string strFile = fs.Read("Data/Formats.rsc");
  memDeleteObject(prf);
  for (const Case &c : cases) EXPECT_EQ(StoredFormat(strFile, c.strClass), std::to_string(c.iFormat)) << strFile;
}
