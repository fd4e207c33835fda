#include "core/io/DiskFile.h"
#include "core/io/Stream.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the two counters gained since the snapshot was taken.
class CReadCounts {
public:
  CReadCounts() : rc_ulDisk(strmGetDiskBytesRead()), rc_ulEffective(strmGetEffectiveBytesRead()) {}
  ULONG Disk() const { return strmGetDiskBytesRead() - rc_ulDisk; }
  ULONG Effective() const { return strmGetEffectiveBytesRead() - rc_ulEffective; }

private:
  ULONG rc_ulDisk;
  ULONG rc_ulEffective;
};

} // namespace

TEST(ReadStatistics, DiskReadsCountWholeBlocksAndDeliveredBytesCountOnce) {
  static_assert(FIL_BLOCK_SIZE == 32768, "the expected counts below are worked out for 32 KB blocks");
  CTempDir td;
  td.Write("a.bin", std::string(40000, 'x'));
  CStream strm;
  strm.OpenFromHostPath("Data/a.bin", td.File("a.bin").c_str(), "r");
  char ach[16];

  struct Step {
    const char *strWhat;
    SLONG slPos;
    SLONG slSize;
    ULONG ulDisk;      // bytes read from the file since the stream was opened
    ULONG ulEffective; // bytes delivered since the stream was opened
  };
  const Step steps[] = {
      // The first block (32768 bytes) and, read ahead, the second (the last 7232 bytes of the file).
      {"first read", 0, 10, 40000, 10},
      {"read from the cached blocks", 32760, 16, 40000, 26},
  };
  const CReadCounts counts;
  for (const Step &s : steps) {
    strm.SetPos(s.slPos);
    strm.Read(ach, s.slSize);
    EXPECT_EQ(counts.Disk(), s.ulDisk) << s.strWhat;
    EXPECT_EQ(counts.Effective(), s.ulEffective) << s.strWhat;
  }

  // A peek delivers nothing to count, and neither does a read that fails.
  strm.SetPos(0);
  strm.Peek(ach, 8);
  strm.SetPos(39995);
  EXPECT_THROW(strm.Read(ach, 10), CFileException);
  EXPECT_EQ(counts.Disk(), 40000u);
  EXPECT_EQ(counts.Effective(), 26u);
}

TEST(ReadStatistics, MemoryStreamsCountDeliveredBytesOnly) {
  CStream strm;
  strm.OpenMemory();
  strm.Write("abcdef", 6);
  strm.SetPos(0);
  const CReadCounts counts;
  char ach[6];
  strm.Read(ach, 4);
  strm.Read(ach, 0);
  EXPECT_EQ(counts.Effective(), 4u);
  EXPECT_EQ(counts.Disk(), 0u);
}
