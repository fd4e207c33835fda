// The generic 2D grid as a metadata file: a grid with recycled items comes back whole, free stacks included,
// and goes on exactly as the original would; a damaged grid fails its read with a message naming the file.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "core/testing/TempDir.h"
#include "engine/model/GenericGrid2D.h"
#include "engine/model/tests/GridTestSupport.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Entries at levels 11, 7, 4 and 0, one removed, so that every free stack holds something.
void BuildGrid(CGenericGrid2D &gg) {
  // Twelve levels over 4096 units. The damage cases below index directly into the grid this
  // function builds, so changing a box or the order of the calls here shifts the entry numbers and
  // cells they rely on.
  gg.Initialize(12, 4096.0f);
  gg.AddEntry({5, 5, 5, 5});
  gg.AddEntry({-10, -10, 10, 10});
  const INDEX iRemoved = gg.AddEntry({-300, 40, -250, 80});
  gg.AddEntry({700, 700, 900, 900});
  gg.AddEntry({-3000, -3000, 3000, 3000});
  // Removed only after the last AddEntry, so no later entry can take up the freed slots again.
  // Entries 0, 1, 3 and 4 stay live, with a gap at 2.
  gg.RemoveEntry(iRemoved);
}

// Writes the grid into a file of the folder under the engine name "Data/Grid.bin" and reads it back; the
// read's failure message in strError (the object is null then).
CGenericGrid2D *WriteAndRead(const CTempDir &td, CGenericGrid2D &gg, BOOL bText, std::string &strError) {
  mdltRegisterMetadata();
  {
    // The inner scope ends the writing stream before the same file is opened for reading.
    CStream strm;
    strm.OpenFromHostPath("Data/Grid.bin", td.File("Grid.bin").c_str(), "w");
    // The text switch is global, so it is set for this one write and put back right after. The
    // read below is not told which form the file has.
    md_bSaveAsText = bText;
    mdWriteMetaFile(strm, CGenericGrid2D::mdGetStaticType(), &gg);
    md_bSaveAsText = FALSE;
    strm.Close();
  }
  CStream strm;
  // The stream gets the engine name next to the host path. The engine name is what the damage test
  // looks for in the failure message.
  strm.OpenFromHostPath("Data/Grid.bin", td.File("Grid.bin").c_str(), "r");
  try {
    const CMetaPointer mp = mdReadMetaStream(strm);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and can't be
    // used in a function that returns one.
    EXPECT_EQ(mp.mp_pdtDataType, CGenericGrid2D::mdGetStaticType());
    return static_cast<CGenericGrid2D *>(mp.mp_pObject);
  } catch (const CException &ex) {
    // Only CException counts as a refused file. Anything else thrown passes through and fails the
    // test.
    strError = ex.GetMessage();
    return nullptr;
  }
}

// A grid returned by WriteAndRead belongs to the caller, who gives it back through the metadata of
// its type.
void DeleteGrid(CGenericGrid2D *pgg) { mdtDeleteValue(CGenericGrid2D::mdGetStaticType(), pgg); }

TEST(GridFileTest, AGridComesBackWholeAndGoesOnAsTheOriginal) {
  CTempDir td;
  for (BOOL bText : {FALSE, TRUE}) {
    CGenericGrid2D gg;
    BuildGrid(gg);
    std::string strError;
    CGenericGrid2D *pgg = WriteAndRead(td, gg, bText, strError);
    // Stops the test on null, before the snapshot dereferences the grid. The reader's message goes
    // into the output.
    ASSERT_NE(pgg, nullptr) << strError;
    EXPECT_TRUE(CGridSnapshot(*pgg) == CGridSnapshot(gg)) << bText;
    // CGridSnapshot leaves the query marks out, so they are checked on their own: a grid just read
    // has none.
    EXPECT_EQ(pgg->gg_aubQueryMarks.Count(), 0);
    // The same operations on both give the same indices and the same arrays.
    EXPECT_EQ(pgg->AddEntry({100, 100, 130, 120}), gg.AddEntry({100, 100, 130, 120}));
    pgg->MoveEntry(0, {-7, 3, -6, 4});
    gg.MoveEntry(0, {-7, 3, -6, 4});
    pgg->RemoveEntry(1);
    gg.RemoveEntry(1);
    EXPECT_TRUE(CGridSnapshot(*pgg) == CGridSnapshot(gg)) << bText;
    CStaticStackArray<INDEX> aiRead, aiOriginal;
    pgg->Query(aiRead, {-2048, -2048, 2048, 2048});
    gg.Query(aiOriginal, {-2048, -2048, 2048, 2048});
    // Compared as sequences, so the order of the answers has to agree as well as the set.
    EXPECT_EQ(std::vector<INDEX>(aiRead.begin(), aiRead.end()), std::vector<INDEX>(aiOriginal.begin(), aiOriginal.end()));
    // Four live entries, plus the one added, minus entry 1. The box covers the whole world, so all
    // four are found.
    EXPECT_EQ(aiRead.Count(), 4);
    // Stricter than the check at load: it also refuses empty nodes and links, nodes or entries
    // that are neither used nor free.
    EXPECT_EQ(gtstGridFault(*pgg), "");
    DeleteGrid(pgg);
  }
  // A grid that was never initialised is an empty grid.
  CGenericGrid2D gg;
  std::string strError;
  CGenericGrid2D *pgg = WriteAndRead(td, gg, FALSE, strError);
  ASSERT_NE(pgg, nullptr) << strError;
  // With no levels and no size there is no cell to put a box in, so -1 comes back instead of an
  // index.
  EXPECT_EQ(pgg->AddEntry({0, 0, 1, 1}), -1);
  DeleteGrid(pgg);
}

// The first child of the root and the first link of a node that has one, found by walking the built grid.
INDEX FirstChildOfRoot(const CGenericGrid2D &gg) {
  // Children are tried in index order, and -1 marks a quadrant without a node.
  for (INDEX iChild : gg.gg_agnNodes[0].gn_aiChild) {
    if (iChild != -1) return iChild;
  }
  return -1;
}

// The deepest cell of entry 0, the point (5, 5). Level 11 has 2048 cells a side, each 2 units
// wide, and the world starts at -2048: (5 + 2048) / 2 = 1026.5, so cell 1026 on both axes.
INDEX DeepCellNode(const CGenericGrid2D &gg) { return gtstNodeOfCell(gg, 1026, 1026, 11); }

TEST(GridFileTest, ADamagedGridFailsItsReadNamingTheFile) {
  // NaN compares false with everything, so a check written as size <= 0 would let it pass. That
  // makes it a case apart from size 0.
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  struct Case {
    const char *strDamage;
    // A std::function and not a plain function pointer, since the NaN case captures a local.
    std::function<void(CGenericGrid2D &)> fnDamage;
  };
  const Case cases[] = {
      {"31 levels", [](CGenericGrid2D &gg) { gg.gg_iGridLevels = 31; }},
      {"negative levels", [](CGenericGrid2D &gg) { gg.gg_iGridLevels = -1; }},
      {"size 0", [](CGenericGrid2D &gg) { gg.gg_fGridWorldSize = 0.0f; }},
      {"size NaN", [fNaN](CGenericGrid2D &gg) { gg.gg_fGridWorldSize = fNaN; }},
      {"child out of range", [](CGenericGrid2D &gg) { gg.gg_agnNodes[DeepCellNode(gg) - 1].gn_aiChild[3] = 9999; }},
      {"child -2", [](CGenericGrid2D &gg) { gg.gg_agnNodes[0].gn_aiChild[0] = -2; }},
      {"a node reached twice",
       [](CGenericGrid2D &gg) { gg.gg_agnNodes[DeepCellNode(gg) - 1].gn_aiChild[3] = FirstChildOfRoot(gg); }},
      {"a cycle to the root", [](CGenericGrid2D &gg) { gg.gg_agnNodes[DeepCellNode(gg)].gn_aiChild[0] = 0; }},
      {"a node below the deepest level",
       [](CGenericGrid2D &gg) {
         // The spare node leaves the free stack before it is linked in. Otherwise the grid would
         // also have a free node in use, and that fault could hide the one meant here.
         const INDEX iFree = gg.gg_aiFreeNodes[gg.gg_aiFreeNodes.Count() - 1];
         gg.gg_aiFreeNodes.Delete(gg.gg_aiFreeNodes.Count() - 1);
         gg.gg_agnNodes[iFree] = CGridNode2D();
         INDEX iNode = DeepCellNode(gg);
         gg.gg_agnNodes[iNode].gn_aiChild[0] = iFree;
         // Level 12 under a grid of 12 levels: one below the deepest cells a box can get.
         gg.gg_agnNodes[iFree].gn_aiChild[0] = -1;
         gg.gg_iGridLevels = 11;
       }},
      {"first link out of range", [](CGenericGrid2D &gg) { gg.gg_agnNodes[0].gn_iFirstLink = 5000; }},
      {"a link cycle",
       [](CGenericGrid2D &gg) {
         // The link names itself as its successor, so the list never reaches the -1 that ends it.
         const INDEX iLink = gg.gg_agnNodes[DeepCellNode(gg)].gn_iFirstLink;
         gg.gg_aglLinks[iLink].gl_iNextLink = iLink;
       }},
      {"a link naming no entry",
       [](CGenericGrid2D &gg) { gg.gg_aglLinks[gg.gg_agnNodes[DeepCellNode(gg)].gn_iFirstLink].gl_iEntry = 77; }},
      {"a link naming a free entry",
       [](CGenericGrid2D &gg) { gg.gg_aglLinks[gg.gg_agnNodes[DeepCellNode(gg)].gn_iFirstLink].gl_iEntry = 2; }},
      {"a link in a cell outside its entry's range",
       [](CGenericGrid2D &gg) { gg.gg_aglEntries[0].ge_ix0 = gg.gg_aglEntries[0].ge_ix1 = 1027; }},
      {"an entry linked twice into one cell",
       [](CGenericGrid2D &gg) {
         CGridNode2D &gn = gg.gg_agnNodes[DeepCellNode(gg)];
         // As with the spare node above, the link is taken off its free stack first. It then goes
         // in front of the cell's list, so entry 0 is met twice in the same cell.
         const INDEX iFree = gg.gg_aiFreeLinks[0];
         gg.gg_aiFreeLinks.Delete(0);
         gg.gg_aglLinks[iFree] = CGridLink2D{0, gn.gn_iFirstLink};
         gn.gn_iFirstLink = iFree;
       }},
      {"an entry outside its level", [](CGenericGrid2D &gg) { gg.gg_aglEntries[1].ge_ix1 = 128; }},
      {"an entry's range reversed", [](CGenericGrid2D &gg) { gg.gg_aglEntries[1].ge_iy0 = 65; }},
      {"an entry at level 13", [](CGenericGrid2D &gg) { gg.gg_aglEntries[0].ge_iSubLevel = 13; }},
      {"a free node listed twice", [](CGenericGrid2D &gg) { gg.gg_aiFreeNodes.Push(gg.gg_aiFreeNodes[0]); }},
      {"a free node in use", [](CGenericGrid2D &gg) { gg.gg_aiFreeNodes.Push(DeepCellNode(gg)); }},
      {"the root listed free", [](CGenericGrid2D &gg) { gg.gg_aiFreeNodes.Push(0); }},
      {"a free node out of range", [](CGenericGrid2D &gg) { gg.gg_aiFreeNodes.Push(-1); }},
      {"a free link in use",
       [](CGenericGrid2D &gg) { gg.gg_aiFreeLinks.Push(gg.gg_agnNodes[DeepCellNode(gg)].gn_iFirstLink); }},
      {"a free link naming an entry",
       [](CGenericGrid2D &gg) { gg.gg_aglLinks[gg.gg_aiFreeLinks[0]].gl_iEntry = 0; }},
      {"a free entry in use", [](CGenericGrid2D &gg) { gg.gg_aiFreeEntries.Push(0); }},
      {"a free entry out of range", [](CGenericGrid2D &gg) { gg.gg_aiFreeEntries.Push(16); }},
      {"entries without a root",
       [](CGenericGrid2D &gg) {
         // The free node stack is emptied too, because numbers left in it would be out of range
         // and be a fault of their own.
         gg.gg_agnNodes.Clear();
         gg.gg_aiFreeNodes.Clear();
       }},
  };
  CTempDir td;
  for (const Case &c : cases) {
    CGenericGrid2D gg;
    BuildGrid(gg);
    // The grid is sound before the damage, so a refusal can only come from the damage.
    ASSERT_EQ(gtstGridFault(gg), "");
    c.fnDamage(gg);
    // The grid is damaged once and the same damaged grid is written in both forms.
    for (BOOL bText : {FALSE, TRUE}) {
      std::string strError;
      CGenericGrid2D *pgg = WriteAndRead(td, gg, bText, strError);
      EXPECT_EQ(pgg, nullptr) << c.strDamage;
      // Reached with a grid only when the check missed the damage. It is freed so that the failure
      // doesn't leak as well.
      if (pgg != nullptr) DeleteGrid(pgg);
      EXPECT_NE(strError.find("Data/Grid.bin"), std::string::npos) << c.strDamage << ": " << strError;
      // Asking for this text keeps a read that failed for some other reason from passing as a
      // detected fault.
      EXPECT_NE(strError.find("Inconsistent grid"), std::string::npos) << c.strDamage << ": " << strError;
    }
  }
}

} // namespace
