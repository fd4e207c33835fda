// Reading a deflated archive of about 50 MB: every entry through the engine's archive stream, and the same
// entries inflated with zlib directly from the archive file. The counter "ratio" is the engine's throughput
// divided by the direct loop's (the goal is at least 0.85); "ratio_inflate_only" compares with a direct loop
// that skips the CRC check that the engine makes.

#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/io/zipwriter/ZipWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t BENCH_ENTRIES = 50;
constexpr size_t BENCH_ENTRY_BYTES = 1 << 20;
constexpr size_t BENCH_CHUNK = 64 * 1024;

struct CBenchEntry {
  std::string be_strName;
  size_t be_ctDataOffset;
  size_t be_ctCompressed;
  size_t be_ctSize;
  uint32_t be_ulCRC;
};

struct CBenchArchive {
  std::filesystem::path ba_pathFolder;
  std::filesystem::path ba_pathArchive;
  std::vector<CBenchEntry> ba_aEntries;
  size_t ba_ctTotalBytes = 0;

  CBenchArchive() {
    ba_pathFolder = std::filesystem::temp_directory_path() / ("telmora-zipbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ba_pathFolder);
    ba_pathArchive = ba_pathFolder / "Bench.gro";

    CZipWriter zw;
    std::vector<std::string> astrData;
    for (size_t i = 0; i < BENCH_ENTRIES; i++) {
      const std::string strName = "Data/Block" + std::to_string(i) + ".txt";
      astrData.push_back(zwMakeText(BENCH_ENTRY_BYTES, uint32_t(i)));
      zw.AddFile(strName, astrData.back());
      ba_aEntries.push_back({strName, 0, 0, BENCH_ENTRY_BYTES, zwCRC32(astrData.back())});
      ba_ctTotalBytes += BENCH_ENTRY_BYTES;
    }
    const std::string strArchive = zw.Build();
    // The local headers follow one another: 30 fixed bytes, the name, the extra field, the data.
    size_t ctAt = 0;
    for (CBenchEntry &be : ba_aEntries) {
      const auto pub = reinterpret_cast<const unsigned char *>(strArchive.data() + ctAt);
      be.be_ctCompressed = pub[18] | (pub[19] << 8) | (pub[20] << 16) | (size_t(pub[21]) << 24);
      be.be_ctDataOffset = ctAt + 30 + (pub[26] | (pub[27] << 8)) + (pub[28] | (pub[29] << 8));
      ctAt = be.be_ctDataOffset + be.be_ctCompressed;
    }
    std::ofstream(ba_pathArchive, std::ios::binary).write(strArchive.data(), std::streamsize(strArchive.size()));

    filSetRootDirectory(CString((ba_pathFolder.string() + "/").c_str()));
    zipAddGroupFile("Bench.gro");
    zipBuildArchiveIndex();
  }
  ~CBenchArchive() {
    zipUnmountAll();
    std::filesystem::remove_all(ba_pathFolder);
  }
};

CBenchArchive &Archive() {
  static CBenchArchive s_ba;
  return s_ba;
}

// Every entry through the engine, read in chunks as a loader would; returns a checksum of what was read.
ULONG ReadThroughEngine(const CBenchArchive &ba, std::vector<UBYTE> &aubBuffer) {
  ULONG ulSum = 0;
  for (const CBenchEntry &be : ba.ba_aEntries) {
    CStream strm;
    strm.OpenFromZip(be.be_strName.c_str());
    while (!strm.IsAtEOF()) {
      const SLONG slChunk = SLONG(std::min<SQUAD>(BENCH_CHUNK, strm.GetSize() - strm.GetPos()));
      strm.Read(aubBuffer.data(), slChunk);
      ulSum += aubBuffer[size_t(slChunk - 1)];
    }
  }
  return ulSum;
}

// The same entries with zlib alone: the compressed bytes read from the archive file in chunks, inflated into
// the same chunk buffer, and (bCheckCRC) checked as any archive reader must.
ULONG ReadDirect(const CBenchArchive &ba, std::vector<UBYTE> &aubBuffer, bool bCheckCRC) {
  std::FILE *pFile = std::fopen(ba.ba_pathArchive.c_str(), "rb");
  std::vector<UBYTE> aubInput(BENCH_CHUNK);
  ULONG ulSum = 0;
  for (const CBenchEntry &be : ba.ba_aEntries) {
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    std::fseek(pFile, long(be.be_ctDataOffset), SEEK_SET);
    size_t ctLeft = be.be_ctCompressed;
    uLong ulCRC = crc32(0, nullptr, 0);
    int iResult = Z_OK;
    while (iResult != Z_STREAM_END) {
      if (zs.avail_in == 0 && ctLeft > 0) {
        const size_t ctRead = std::fread(aubInput.data(), 1, std::min(ctLeft, aubInput.size()), pFile);
        ctLeft -= ctRead;
        zs.next_in = aubInput.data();
        zs.avail_in = uInt(ctRead);
      }
      zs.next_out = aubBuffer.data();
      zs.avail_out = uInt(aubBuffer.size());
      iResult = inflate(&zs, Z_NO_FLUSH);
      if (iResult != Z_OK && iResult != Z_STREAM_END) break;
      const size_t ctOut = aubBuffer.size() - zs.avail_out;
      if (bCheckCRC) ulCRC = crc32(ulCRC, aubBuffer.data(), uInt(ctOut));
      if (ctOut > 0) ulSum += aubBuffer[ctOut - 1];
    }
    if (bCheckCRC && ulCRC != be.be_ulCRC) ulSum = 0;
    inflateEnd(&zs);
  }
  std::fclose(pFile);
  return ulSum;
}

double SecondsOf(const std::chrono::steady_clock::time_point &tp0, const std::chrono::steady_clock::time_point &tp1) {
  return std::chrono::duration<double>(tp1 - tp0).count();
}

void BM_ZipReadVersusZlib(benchmark::State &state) {
  const CBenchArchive &ba = Archive();
  std::vector<UBYTE> aubBuffer(BENCH_CHUNK);
  double dEngine = 0;
  double dDirect = 0;
  double dInflateOnly = 0;
  int iPass = 0;
  for (auto _ : state) {
    // Alternate the order, so that neither side always reads the file right after the other.
    const bool bEngineFirst = (iPass++ % 2) == 0;
    for (int iSide = 0; iSide < 3; iSide++) {
      const int iWhich = bEngineFirst ? iSide : 2 - iSide;
      const auto tp0 = std::chrono::steady_clock::now();
      if (iWhich == 0) {
        benchmark::DoNotOptimize(ReadThroughEngine(ba, aubBuffer));
      } else {
        benchmark::DoNotOptimize(ReadDirect(ba, aubBuffer, iWhich == 1));
      }
      const double dSeconds = SecondsOf(tp0, std::chrono::steady_clock::now());
      (iWhich == 0 ? dEngine : iWhich == 1 ? dDirect : dInflateOnly) += dSeconds;
    }
  }
  const double dBytes = double(ba.ba_ctTotalBytes) * double(state.iterations());
  state.counters["engine_MBps"] = dBytes / dEngine / 1e6;
  state.counters["zlib_MBps"] = dBytes / dDirect / 1e6;
  state.counters["ratio"] = dDirect / dEngine;
  state.counters["ratio_inflate_only"] = dInflateOnly / dEngine;
}
BENCHMARK(BM_ZipReadVersusZlib)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
