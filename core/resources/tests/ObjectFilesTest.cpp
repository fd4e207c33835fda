// Objects saved as metadata files of their own and loaded back, by path and from an open stream.

#include "LoaderTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/resources/ObjectFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

// A graph shaped like an installation record: the record owns its entries, in a container and in a stack
// array of pointers; the entries are of a base class and two derived ones, whose members take the same
// persistent IDs again on each class level; versions are held by value.
struct COfVersion {
  // The strings after the members here and below repeat the IDs given to MD_MEMBER further down,
  // so a change to one has to be made in both places.
  MD_DECLARE_STRUCT(COfVersion)
public:
  INDEX ve_iMajor = 0; // "1"
  INDEX ve_iMinor = 0; // "2"
};

// The record reaches its entries through pointers to this class while the objects may be of a
// derived one, so a save has to keep the actual class of each object.
class COfEntry : public CObject {
  MD_DECLARE_CLASS(COfEntry)
public:
  CString en_strName; // "1"
  INDEX en_iSize = 0; // "2"
};

// A file entry has two members with ID "1", en_strName from the base and fe_veVersion here, and
// likewise two with "2". An ID is therefore unique only within its class level.
class COfFileEntry : public COfEntry {
  MD_DECLARE_CLASS(COfFileEntry)
public:
  COfVersion fe_veVersion; // "1"
  CString fe_strChecksum;  // "2"
};

class COfShortcutEntry : public COfEntry {
  MD_DECLARE_CLASS(COfShortcutEntry)
public:
  CString se_strTarget; // "1"
};

class COfRecord : public CObject {
  MD_DECLARE_CLASS(COfRecord)
public:
  CString re_strProduct;                      // "1"
  COfVersion re_veVersion;                    // "2"
  CDynamicContainer<COfEntry> re_cenEntries;  // "3", owned
  CStaticStackArray<COfEntry *> re_apenExtra; // "4", owned
  // Deletes the entries of both members, so each entry must come from memNew and sit in just one
  // of them, once; otherwise it would be deleted twice. This runs for the record on the test's
  // stack as well as for the loaded one.
  ~COfRecord() override {
    re_cenEntries.DeleteAll();
    for (COfEntry *pen : re_apenExtra) memDeleteObject(pen);
  }
};

// The fixture of the record test passes this same text to mdRunRegistrations, so the two have to
// match.
MD_MODULE("ObjectFilesTest");

MD_BEGIN_CLASS(COfVersion, void, 1, MDO_CREATABLE)
  MD_MEMBER(ve_iMajor, "1")
  MD_MEMBER(ve_iMinor, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(COfEntry, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(en_strName, "1")
  MD_MEMBER(en_iSize, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(COfFileEntry, COfEntry, 1, MDO_CREATABLE)
  MD_MEMBER(fe_veVersion, "1")
  MD_MEMBER(fe_strChecksum, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(COfShortcutEntry, COfEntry, 1, MDO_CREATABLE)
  MD_MEMBER(se_strTarget, "1")
MD_END_CLASS();

// SMF_OWNED stands on the two members whose entries the destructor deletes; the flags and the
// destructor have to agree on who owns the entries.
MD_BEGIN_CLASS(COfRecord, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(re_strProduct, "1")
  MD_MEMBER(re_veVersion, "2")
  MD_MEMBER(re_cenEntries, "3").Flags(SMF_OWNED)
  MD_MEMBER(re_apenExtra, "4").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

class ObjectFilesTest : public CLoaderFixture {
protected:
  // Turns a loaded pointer into a part, which the caller has to delete. A wrong type is only
  // recorded as a failure and the cast still goes ahead.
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

  // The same file is read a second time, now through a stream the test has opened itself; it
  // stands at the start of the file when the loader gets it.
  CStream strm;
  strm.Open("Data/Part.meta", "r");
  ppa = PartOf(mdLoadObjectFromStream(strm));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 42);
  memDeleteObject(ppa);
}

// Covers two separate failures: a file that does not exist, and one that opens but does not hold
// metadata.
TEST_F(ObjectFilesTest, AFileThatCannotBeReadThrows) {
  EXPECT_THROW(mdLoadObject("Data/Missing.meta"), CException);
  m_fs.Write("Data/Garbage.meta", "this is not a metadata file");
  EXPECT_THROW(mdLoadObject("Data/Garbage.meta"), CException);
}

// A full disk for the files of this process: while it lives no file grows past a few bytes, and a write
// beyond that fails (the signal the system sends for it is ignored meanwhile).
class CFullDisk {
public:
  // The signal is ignored before the limit drops, because by default SIGXFSZ ends the process.
  // With it ignored, a write past the limit returns an error that the save can report.
  CFullDisk() {
    getrlimit(RLIMIT_FSIZE, &fd_rlOld);
    fd_pfOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl = fd_rlOld;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
    // the soft one again without special rights.
    rl.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &rl);
  }
  ~CFullDisk() {
    // Undone in reverse order: the limit goes back up first, so that the default signal handling
    // never meets the low limit.
    setrlimit(RLIMIT_FSIZE, &fd_rlOld);
    std::signal(SIGXFSZ, fd_pfOldHandler);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another object
  // still relies on them.
  CFullDisk(const CFullDisk &) = delete;
  CFullDisk &operator=(const CFullDisk &) = delete;

private:
  rlimit fd_rlOld{};
  void (*fd_pfOldHandler)(int) = SIG_DFL;
};

// The parameter is the value for md_bSaveAsText, so the test runs once for each file format.
class SaveOnFullDiskTest : public ObjectFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaveOnFullDiskTest, AFailedSaveThrowsAndLeavesTheOldFileWhole) {
  // md_bSaveAsText is shared by the whole process, so the old value is kept and put back for the
  // tests that follow.
  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = GetParam();
  CLtPart paOld;
  paOld.pa_iValue = 1;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paOld));
  const std::string strOldBytes = m_fs.Read("Data/Part.meta");
  // The limit is 16 bytes. If a saved part fitted into that, the second save could succeed and the
  // test would prove nothing.
  ASSERT_GT(strOldBytes.size(), 16u);

  CLtPart paNew;
  paNew.pa_iValue = 2;
  {
    // The limit applies to every file this process writes, so the block keeps it to the one save
    // that has to fail.
    CFullDisk fd;
    EXPECT_THROW(mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &paNew)), CException);
  }
  md_bSaveAsText = bOldText;

  EXPECT_EQ(m_fs.Read("Data/Part.meta"), strOldBytes);
  INDEX ctEntries = 0;
  // Goes through the whole folder rather than asking for one name, so a leftover of the failed
  // save is found whatever it is called.
  for (const auto &de : std::filesystem::directory_iterator(m_fs.Host("Data"))) {
    EXPECT_EQ(de.path().filename(), "Part.meta");
    ctEntries++;
  }
  // With an empty folder the loop would check nothing; the count makes sure that the old file is
  // there.
  EXPECT_EQ(ctEntries, 1);
  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 1);
  memDeleteObject(ppa);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndText, SaveOnFullDiskTest, ::testing::Values(false, true));

TEST_F(ObjectFilesTest, ASaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
  CLtPart pa;
  pa.pa_iValue = 1;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &pa));
  // The same object is saved again with another value, so reading 7 instead of 1 shows that the
  // second save took the place of the first.
  pa.pa_iValue = 7;
  mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &pa));

  EXPECT_FALSE(std::filesystem::exists(m_fs.Host("Data/Part.meta.tmp")));
  CLtPart *ppa = PartOf(mdLoadObject("Data/Part.meta"));
  ASSERT_NE(ppa, nullptr);
  EXPECT_EQ(ppa->pa_iValue, 7);
  memDeleteObject(ppa);
}


// A target that cannot be replaced (a folder holds its name): the save fails, and neither the folder nor
// anything in it changes, nor is a temporary file left.
TEST_F(ObjectFilesTest, ASaveThatCannotReplaceItsTargetThrowsAndLeavesNoTemporaryFile) {
  m_fs.Write("Data/Part.meta/Keep.txt", "kept");
  CLtPart pa;
  EXPECT_THROW(mdSaveObject("Data/Part.meta", CMetaPointer(CLtPart::md_pdtClassType, &pa)), CException);
  EXPECT_EQ(m_fs.Read("Data/Part.meta/Keep.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(m_fs.Host("Data/Part.meta.tmp")));
}

// The three helpers return objects made with memNew, as the destructor of COfRecord requires; the
// record they are added to becomes their owner.
COfEntry *NewEntry(const char *strName, INDEX iSize) {
  COfEntry *pen = memNew<COfEntry>();
  pen->en_strName = strName;
  pen->en_iSize = iSize;
  return pen;
}

COfFileEntry *NewFileEntry(const char *strName, INDEX iSize, INDEX iMajor, INDEX iMinor, const char *strChecksum) {
  COfFileEntry *pfe = memNew<COfFileEntry>();
  pfe->en_strName = strName;
  pfe->en_iSize = iSize;
  pfe->fe_veVersion.ve_iMajor = iMajor;
  pfe->fe_veVersion.ve_iMinor = iMinor;
  pfe->fe_strChecksum = strChecksum;
  return pfe;
}

COfShortcutEntry *NewShortcut(const char *strName, INDEX iSize, const char *strTarget) {
  COfShortcutEntry *pse = memNew<COfShortcutEntry>();
  pse->en_strName = strName;
  pse->en_iSize = iSize;
  pse->se_strTarget = strTarget;
  return pse;
}

// The entry's class and every member of each of its class levels, as one line.
std::string DescribeEntry(const COfEntry *pen) {
  // The class name comes from the object itself, not from the pointer's type, so a file entry
  // loaded back as a plain COfEntry would give a different text.
  std::string str = std::string(pen->mdGetDataType()->GetNameText()) + " " + pen->en_strName.ConstData() + " " +
                    std::to_string(pen->en_iSize);
  // A file entry gives, for example, "COfFileEntry Bin/telmora 4096 v1.7 ab12". A plain entry
  // matches neither cast and ends after its size, as in "COfEntry Data/ 0".
  if (const COfFileEntry *pfe = dynamic_cast<const COfFileEntry *>(pen)) {
    str += " v" + std::to_string(pfe->fe_veVersion.ve_iMajor) + "." + std::to_string(pfe->fe_veVersion.ve_iMinor) +
           " " + pfe->fe_strChecksum.ConstData();
  }
  if (const COfShortcutEntry *pse = dynamic_cast<const COfShortcutEntry *>(pen)) {
    str += std::string(" -> ") + pse->se_strTarget.ConstData();
  }
  return str;
}

class RecordRoundTripTest : public ObjectFilesTest, public ::testing::WithParamInterface<bool> {
protected:
  // The classes of this test have to be registered before a record is saved or loaded; the base
  // fixture is set up first.
  void SetUp() override {
    ObjectFilesTest::SetUp();
    mdRunRegistrations("ObjectFilesTest");
  }
};

TEST_P(RecordRoundTripTest, ARecordOfEntriesOfSeveralClassesLoadsBackEqual) {
  COfRecord reSaved;
  reSaved.re_strProduct = "Telmora";
  reSaved.re_veVersion.ve_iMajor = 2;
  reSaved.re_veVersion.ve_iMinor = 5;
  // The container gets one entry of each class, and the plain one stands between the derived ones,
  // so a mix-up of classes or order shows in the comparison.
  reSaved.re_cenEntries.Add(NewFileEntry("Bin/telmora", 4096, 1, 7, "ab12"));
  reSaved.re_cenEntries.Add(NewEntry("Data/", 0));
  reSaved.re_cenEntries.Add(NewShortcut("Desktop/Telmora", 12, "Bin/telmora"));
  reSaved.re_apenExtra.Push(NewShortcut("Menu/Uninstall", 3, "Bin/uninstall"));
  reSaved.re_apenExtra.Push(NewFileEntry("Data/Levels.rsc", 65536, 3, 0, "ff00"));

  const BOOL bOldText = md_bSaveAsText;
  md_bSaveAsText = GetParam();
  mdSaveObject("Install/Record.meta", CMetaPointer(COfRecord::md_pdtClassType, &reSaved));
  // Put back before loading, so in one of the two runs the file has the other format than the
  // setting asks for. The loader has to recognise the format from the file.
  md_bSaveAsText = bOldText;

  const CMetaPointer mp = mdLoadObject("Install/Record.meta");
  // An assertion, because the casts below are valid only for a COfRecord; with another type the
  // test stops here.
  ASSERT_EQ(mp.mp_pdtDataType, COfRecord::md_pdtClassType);
  COfRecord *pre = static_cast<COfRecord *>(static_cast<CObject *>(mp.mp_pObject));
  EXPECT_STREQ(pre->re_strProduct.ConstData(), "Telmora");
  EXPECT_EQ(pre->re_veVersion.ve_iMajor, 2);
  EXPECT_EQ(pre->re_veVersion.ve_iMinor, 5);
  // Comparing lists of texts checks the number of entries, their order, their classes and all
  // their members in one step.
  std::vector<std::string> astrEntries, astrExtra;
  for (COfEntry *pen : pre->re_cenEntries) astrEntries.push_back(DescribeEntry(pen));
  for (COfEntry *pen : pre->re_apenExtra) astrExtra.push_back(DescribeEntry(pen));
  EXPECT_EQ(astrEntries, std::vector<std::string>({"COfFileEntry Bin/telmora 4096 v1.7 ab12", "COfEntry Data/ 0",
                                                   "COfShortcutEntry Desktop/Telmora 12 -> Bin/telmora"}));
  EXPECT_EQ(astrExtra, std::vector<std::string>({"COfShortcutEntry Menu/Uninstall 3 -> Bin/uninstall",
                                                 "COfFileEntry Data/Levels.rsc 65536 v3.0 ff00"}));
  // Deletes the loaded entries too, through the record's destructor. They are objects apart from
  // those of reSaved, which frees its own at the end of the test.
  memDeleteObject(pre);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndText, RecordRoundTripTest, ::testing::Values(false, true));

} // namespace
