// An archive mounted as a group file, then every entry (up to a bound) read whole through an archive stream.

#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <vector>

TELMORA_FUZZ_TARGET(zip_mount) {
  fuzStartGameRoot();
  fuzWriteFile("Game/Fuzz.gro", pubData, slSize);
  zipUnmountAll();
  zipAddGroupFile("Fuzz.gro");
  try {
    zipBuildArchiveIndex();
  } catch (...) {
    zipUnmountAll();
    throw;
  }
  // Entry 0 is the root.
  const INDEX ctEntries = zipGetEntryCount();
  for (INDEX i = 1; i < ctEntries && i < 64; i++) {
    try {
      CStream strm;
      if (!strm.OpenFromZip(zipGetEntryName(i))) continue;
      // An entry may claim any size; the inputs are small, so a large one is read only by its first bytes.
      std::vector<UBYTE> aub(size_t(std::clamp<SQUAD>(strm.GetSize(), 0, 1 << 24)));
      if (!aub.empty()) strm.Read(aub.data(), SLONG(aub.size()));
    } catch (const CException &) {
      // A damaged entry is refused alone; the others are still read.
    }
  }
  zipUnmountAll();
}
