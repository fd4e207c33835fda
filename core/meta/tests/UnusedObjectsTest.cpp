// The objects that a read made and that nothing uses: reported by md_iReportUnusedObjects and disposed of
// through the deleter the resource layer may install.

#include "core/meta/UnusedObjects.h"
#include "core/meta/tests/MetaFileFixture.h"
#include "core/meta/tests/MetaFileTestClasses.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list is built on first use and shared by the tests, which is why SetUp empties it.
std::vector<void *> &Handed() {
  static std::vector<void *> s_apObjects;
  return s_apObjects;
}

// Deletes nothing: the object handed over stays alive, and the test that installed this has to
// delete it.
void RecordDeletion(CDataType *, void *pObject) { Handed().push_back(pObject); }

class UnusedObjectsTest : public testing::Test {
protected:
  void SetUp() override {
    fxSetUpTypes();
    // The verbosity and the deleter are global. The old setting is kept here and TearDown restores
    // it, even when an assertion ends a test early.
    uo_iOldReport = md_iReportUnusedObjects;
    Handed().clear();
  }
  void TearDown() override {
    md_iReportUnusedObjects = uo_iOldReport;
    mdSetUnusedObjectDeleter(nullptr);
  }

  // An item as the root and a second one that nothing refers to.
  static std::string FileWithAnUnusedItem() {
    CFxFile ff = fxStandardItemFile();
    // Object 0 is the root; object 1 has data of its own but nothing points to it.
    ff.ff_aObjects = {{0, FX_CMFITEM}, {1, FX_CMFITEM}};
    ff.ff_aData = {fxStandardItemData(), fxStandardItemData()};
    return ff.Bytes();
  }

  INDEX uo_iOldReport = 1;
};

TEST_F(UnusedObjectsTest, TheVerbosityDecidesWhatIsLogged) {
  struct Case {
    INDEX iReport;
    bool bEachObject;
    bool bCount;
  };
  // The levels add up: 1 logs the count, and 2 logs a line for the object as well as the count.
  const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.iReport);
    md_iReportUnusedObjects = c.iReport;
    const INDEX ctLive = CMfItem::s_ctLive;
    CLogWatch cr;
    const CMetaPointer mp = fxRead(FileWithAnUnusedItem());
    // The read makes two items and one is deleted, so the count ends one higher: the root, which
    // the test deletes below.
    EXPECT_EQ(CMfItem::s_ctLive, ctLive + 1) << "the unused item is deleted at once without a deleter";
    EXPECT_EQ(cr.Has(CMT_INFO, "Object 1 type 'CMfItem' from '<memory stream>' will be deleted because it isn't "
                               "used.\n"),
              c.bEachObject);
    EXPECT_EQ(cr.Has(CMT_TRACE, "Meta loader deleted 1 unused objects from '<memory stream>' file.\n"), c.bCount);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST_F(UnusedObjectsTest, AnInstalledDeleterGetsTheUnusedObjects) {
  mdSetUnusedObjectDeleter(&RecordDeletion);
  const CMetaPointer mp = fxRead(FileWithAnUnusedItem());
  // Stops the test on a mismatch, since the first entry is used next.
  ASSERT_EQ(Handed().size(), 1u);
  EXPECT_NE(Handed()[0], mp.mp_pObject);
  mdtDeleteValue(CMfItem::md_pdtClassType, Handed()[0]);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST_F(UnusedObjectsTest, AReadWithoutUnusedObjectsReportsNothing) {
  // The highest level in use here, so silence can't come from the setting.
  md_iReportUnusedObjects = 2;
  CLogWatch cr;
  const CMetaPointer mp = fxRead(fxStandardItemFile().Bytes());
  EXPECT_EQ(cr.CountContaining("unused"), 0);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

} // namespace
