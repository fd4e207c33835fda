/*
 * Queues archive entries and writes them as one ZIP, into a string or an open file. Adding only
 * records an entry; writing walks the queue once, putting each local header and its data into a
 * sink while the central directory grows in a string that follows the last entry, ahead of the end
 * records. The sink's count of bytes put supplies the offsets in the headers. A host file is
 * streamed, so its local header goes out first without CRC and stored size and is patched
 * afterwards.
 */
#include "core/io/zipwriter/ZipWriter.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

void zwPutUWORD(std::string &str, uint16_t uw) {
  str += char(uw & 0xFF);
  str += char(uw >> 8);
}

// The low half goes first, so the signature 0x04034b50 lands as the bytes 50 4B 03 04, "PK" and 3,
// 4, on a host of either byte order.
void zwPutULONG(std::string &str, uint32_t ul) {
  zwPutUWORD(str, uint16_t(ul & 0xFFFF));
  zwPutUWORD(str, uint16_t(ul >> 16));
}

void zwPutUQUAD(std::string &str, uint64_t uq) {
  zwPutULONG(str, uint32_t(uq & 0xFFFFFFFF));
  zwPutULONG(str, uint32_t(uq >> 32));
}

// Overwrites in place and never grows the string: iAt and iAt + 1 must already lie inside it.
void zwSetUWORD(std::string &str, size_t iAt, uint16_t uw) {
  str[iAt] = char(uw & 0xFF);
  str[iAt + 1] = char(uw >> 8);
}

void zwSetULONG(std::string &str, size_t iAt, uint32_t ul) {
  zwSetUWORD(str, iAt, uint16_t(ul & 0xFFFF));
  zwSetUWORD(str, iAt + 2, uint16_t(ul >> 16));
}

std::string zwDeflateRaw(const std::string &strData, int iLevel) {
  z_stream zs{};
  if (deflateInit2(&zs, iLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // The bound needs the initialised stream. With that much room a single Z_FINISH call can take
  // the whole input, so any result but Z_STREAM_END is an error.
  std::string strOut(deflateBound(&zs, uLong(strData.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(strData.data()));
  zs.avail_in = uInt(strData.size());
  zs.next_out = reinterpret_cast<Bytef *>(strOut.data());
  zs.avail_out = uInt(strOut.size());
  const int iResult = deflate(&zs, Z_FINISH);
  // Freed before the result is checked, so that the throw leaks nothing; total_out stays readable
  // afterwards.
  deflateEnd(&zs);
  if (iResult != Z_STREAM_END) throw std::runtime_error("deflate failed");
  strOut.resize(zs.total_out);
  return strOut;
}

uint32_t zwCRC32(const std::string &strData) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
}

// Takes one round per bit of the count instead of one step per zero. For 5 zeros (binary 101) the
// first round takes the CRC of 1 zero, the second only doubles the power to 4, and the third
// appends those 4. A count of 0 gives the plain CRC of the data.
uint32_t zwCRC32AfterZeros(uint64_t ctZeros, const std::string &strData) {
  // The CRC of 2^k zeros doubles up from one zero byte; the runs of the count's set bits are then chained.
  const Bytef ubZero = 0;
  uLong ulPower = crc32(0, &ubZero, 1);
  uLong ulCRC = crc32(0, nullptr, 0);
  for (uint64_t ctPower = 1; ctZeros != 0; ctPower *= 2) {
    if (ctZeros & 1) ulCRC = crc32_combine(ulCRC, ulPower, z_off_t(ctPower));
    ulPower = crc32_combine(ulPower, ulPower, z_off_t(ctPower));
    ctZeros >>= 1;
  }
  return uint32_t(crc32(ulCRC, reinterpret_cast<const Bytef *>(strData.data()), uInt(strData.size())));
}

// The same size and seed give the same text, as the generator is plain 32-bit arithmetic that
// wraps. Words are picked from the upper bits because the low bits of such a generator repeat
// quickly. The last word is cut to hit the size exactly.
std::string zwMakeText(size_t ctBytes, uint32_t ulSeed) {
  static const char *const astrWords[] = {"stone ", "river ", "lantern ", "gate ", "mountain ", "ember ",
                                          "north ", "quiet ", "tower ", "seven ", "amber ", "road\n"};
  std::string str;
  str.reserve(ctBytes + 16);
  uint32_t ul = ulSeed * 2654435761u + 1;
  while (str.size() < ctBytes) {
    ul = ul * 1664525u + 1013904223u;
    str += astrWords[(ul >> 16) % 12];
  }
  str.resize(ctBytes);
  return str;
}

namespace {

// The classic fields hold up to this; a larger value is written as the escape 0xFFFFFFFF and kept in ZIP64.
constexpr uint64_t MAX_CLASSIC = 0xFFFFFFFE;
constexpr size_t STREAM_BLOCK = size_t(1) << 20;

// Runs before the entry's header is written, because the size decides whether the header needs
// ZIP64 fields. Directories and devices are refused along with missing files.
uint64_t HostFileSize(const std::string &strPath) {
  struct stat st {};
  if (stat(strPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw std::runtime_error("Cannot read '" + strPath + "'");
  }
  return uint64_t(st.st_size);
}

} // namespace

// Where the archive's bytes go; the offsets it counts are the archive's own.
class CZipWriter::CSink {
public:
  virtual ~CSink() = default;
  // Each implementation must advance s_ctWritten by what it puts, as must Zeros; Patch must leave
  // it alone. Offsets in the archive go wrong otherwise.
  virtual void Put(const char *pch, size_t ctBytes) = 0;
  virtual void Zeros(uint64_t ctZeros) = 0;
  // Overwrites bytes put earlier, at an offset of the archive.
  virtual void Patch(uint64_t iAt, const std::string &strBytes) = 0;
  // The overrides of Put in the derived sinks hide this overload, so it is reached through a CSink
  // reference, as WriteTo holds.
  void Put(const std::string &str) { Put(str.data(), str.size()); }
  uint64_t Tell() const { return s_ctWritten; }

protected:
  uint64_t s_ctWritten = 0;
};

// Offsets are used as indexes into the string, so it has to be empty at the start and outlive the
// sink.
class CZipWriter::CStringSink : public CZipWriter::CSink {
public:
  explicit CStringSink(std::string &strOut) : ss_strOut(strOut) {}
  void Put(const char *pch, size_t ctBytes) override {
    ss_strOut.append(pch, ctBytes);
    s_ctWritten += ctBytes;
  }
  void Zeros(uint64_t ctZeros) override {
    ss_strOut.append(size_t(ctZeros), '\0');
    s_ctWritten += ctZeros;
  }
  void Patch(uint64_t iAt, const std::string &strBytes) override { ss_strOut.replace(size_t(iAt), strBytes.size(), strBytes); }

private:
  std::string &ss_strOut;
};

class CZipWriter::CFileSink : public CZipWriter::CSink {
public:
  // The base is the file position at construction: behind 7 bytes of a program, archive offset 0
  // is file position 7. A stream that cannot tell its position, such as a pipe, is refused here,
  // since patching needs to seek.
  CFileSink(std::FILE *pFile, bool bSparse) : fs_pFile(pFile), fs_bSparse(bSparse), fs_slBase(ftello(pFile)) {
    if (fs_slBase < 0) throw std::runtime_error("Cannot tell the position in the archive's file");
  }
  void Put(const char *pch, size_t ctBytes) override {
    if (ctBytes > 0 && std::fwrite(pch, 1, ctBytes, fs_pFile) != ctBytes) throw std::runtime_error("Cannot write the archive");
    s_ctWritten += ctBytes;
  }
  void Zeros(uint64_t ctZeros) override {
    if (fs_bSparse) {
      // Only moves the position; the gap reads as zeros once something is written behind it, which
      // the central directory ensures. Bytes already in the file at this place would stay, so a
      // sparse write wants a fresh file.
      Seek(s_ctWritten + ctZeros);
      s_ctWritten += ctZeros;
      return;
    }
    // One buffer of at most a block serves the whole run: 2.5 MiB of zeros go out as 1, 1 and 0.5
    // MiB. Put does the counting here, unlike in the sparse branch.
    const std::string strZeros(size_t(std::min<uint64_t>(ctZeros, STREAM_BLOCK)), '\0');
    for (uint64_t ctLeft = ctZeros; ctLeft > 0;) {
      const size_t ct = size_t(std::min<uint64_t>(ctLeft, strZeros.size()));
      Put(strZeros.data(), ct);
      ctLeft -= ct;
    }
  }
  void Patch(uint64_t iAt, const std::string &strBytes) override {
    Seek(iAt);
    if (std::fwrite(strBytes.data(), 1, strBytes.size(), fs_pFile) != strBytes.size()) {
      throw std::runtime_error("Cannot write the archive");
    }
    // Back to the end of what was written, or the next Put would overwrite the entry's data.
    Seek(s_ctWritten);
  }

private:
  void Seek(uint64_t iAt) {
    if (fseeko(fs_pFile, off_t(fs_slBase + off_t(iAt)), SEEK_SET) != 0) throw std::runtime_error("Cannot seek in the archive");
  }
  std::FILE *fs_pFile;
  bool fs_bSparse;
  off_t fs_slBase;
};

// The reference is for setting further fields of the entry and holds only until the next add,
// which may move the vector's elements.
CZipWriterEntry &CZipWriter::AddFile(const std::string &strName, const std::string &strData, uint16_t uwMethod) {
  CZipWriterEntry &zwe = zw_aEntries.emplace_back();
  zwe.zwe_strName = strName;
  zwe.zwe_strData = strData;
  zwe.zwe_uwMethod = uwMethod;
  return zwe;
}

// The file is not touched here, so a missing one shows up as an exception from the write. An empty
// path leaves an ordinary entry of no bytes, because the path is what marks a host file.
CZipWriterEntry &CZipWriter::AddHostFile(const std::string &strName, const std::string &strHostPath, uint16_t uwMethod) {
  CZipWriterEntry &zwe = AddFile(strName, std::string(), uwMethod);
  zwe.zwe_strHostFile = strHostPath;
  return zwe;
}

// The name is taken as given: the trailing slash by which ZIP marks a directory has to be in it.
CZipWriterEntry &CZipWriter::AddDirectory(const std::string &strName) { return AddFile(strName, "", 0); }

namespace {

// A host file's bytes into the sink, stored or deflated, block by block; its CRC and the bytes put.
struct CStreamed {
  uint32_t ulCRC = 0;
  uint64_t ctStored = 0;
};

CStreamed StreamHostFile(const std::string &strPath, uint64_t ctExpected, bool bDeflate, int iLevel,
                         const std::function<void(const char *, size_t)> &fnPut) {
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> pFile(std::fopen(strPath.c_str(), "rb"), &std::fclose);
  if (pFile == nullptr) throw std::runtime_error("Cannot read '" + strPath + "'");
  z_stream zs{};
  // Window, memory level and strategy match zwDeflateRaw, so that streamed and in-memory entries
  // are compressed alike.
  if (bDeflate && deflateInit2(&zs, iLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("Cannot start the compressor");
  }
  // Ends the compressor on every way out, also when fnPut throws. For a stored entry the pointer
  // is null and the deleter does not run, as nothing was started.
  std::unique_ptr<z_stream, int (*)(z_stream *)> pzs(bDeflate ? &zs : nullptr, &deflateEnd);
  std::vector<char> achIn(STREAM_BLOCK), achOut(STREAM_BLOCK);
  CStreamed st;
  uLong ulCRC = crc32(0, nullptr, 0);
  uint64_t ctRead = 0;
  for (;;) {
    const size_t ct = std::fread(achIn.data(), 1, achIn.size(), pFile.get());
    if (ct == 0 && std::ferror(pFile.get())) throw std::runtime_error("Cannot read '" + strPath + "'");
    ctRead += ct;
    ulCRC = crc32(ulCRC, reinterpret_cast<const Bytef *>(achIn.data()), uInt(ct));
    // A short block marks the end. A file of exactly 1 MiB fills the first block, so a second
    // round with 0 bytes follows and finishes the deflate stream; an empty file does that in its
    // first round.
    const bool bEnd = ct < achIn.size();
    if (!bDeflate) {
      fnPut(achIn.data(), ct);
      st.ctStored += ct;
    } else {
      zs.next_in = reinterpret_cast<Bytef *>(achIn.data());
      zs.avail_in = uInt(ct);
      int iResult = Z_OK;
      // A full output buffer may mean that more is waiting, so deflate is called again until it
      // leaves room; by then it has taken all of achIn, which can be refilled. The last block goes
      // on until Z_STREAM_END. A call with nothing left to do returns Z_BUF_ERROR, which is
      // harmless, so only Z_STREAM_ERROR throws.
      do {
        zs.next_out = reinterpret_cast<Bytef *>(achOut.data());
        zs.avail_out = uInt(achOut.size());
        iResult = deflate(&zs, bEnd ? Z_FINISH : Z_NO_FLUSH);
        if (iResult == Z_STREAM_ERROR) throw std::runtime_error("Cannot compress '" + strPath + "'");
        const size_t ctOut = achOut.size() - zs.avail_out;
        fnPut(achOut.data(), ctOut);
        st.ctStored += ctOut;
      } while (zs.avail_out == 0 || (bEnd && iResult != Z_STREAM_END));
    }
    if (bEnd) break;
  }
  // The sizes in the headers were chosen from the file's size before: a file that changed meanwhile would
  // leave an archive that lies.
  if (ctRead != ctExpected) throw std::runtime_error("'" + strPath + "' changed while it was archived");
  st.ulCRC = uint32_t(ulCRC);
  return st;
}

} // namespace

void CZipWriter::WriteTo(CSink &sink) const {
  std::string strDirectory;
  for (const CZipWriterEntry &zwe : zw_aEntries) {
    const bool bHost = !zwe.zwe_strHostFile.empty();
    // Data taken as it is skips the compressor, while the headers still name method 8.
    const bool bDeflate = zwe.zwe_uwMethod == 8 && !zwe.zwe_bDataAsIs;
    const uint64_t ctZeros = zwe.zwe_uwMethod == 8 ? 0 : zwe.zwe_ctLeadingZeros;
    const uint64_t ctData = bHost ? HostFileSize(zwe.zwe_strHostFile) : zwe.zwe_strData.size();
    std::string strStored;
    uint32_t ulCRC = 0;
    uint64_t ctStored = 0;
    // A streamed deflate is not known before it is done: its ZIP64 choice allows for deflate's small growth.
    uint64_t ctStoredAtMost = 0;
    if (!bHost) {
      strStored = bDeflate ? zwDeflateRaw(zwe.zwe_strData, zw_iLevel) : zwe.zwe_strData;
      // The cut comes after compression and is clamped, so a count beyond the data leaves no
      // bytes. CRC and uncompressed size still describe the whole data.
      strStored.resize(strStored.size() - std::min(zwe.zwe_ctCutBytes, strStored.size()));
      // Flipping one bit guarantees a value that differs from the right CRC.
      ulCRC = zwCRC32AfterZeros(ctZeros, zwe.zwe_strData) ^ (zwe.zwe_bWrongCRC ? 0x1u : 0u);
      ctStored = ctZeros + strStored.size();
      ctStoredAtMost = ctStored;
    } else {
      // A file of 4,291,000,000 bytes fits 32 bits, but its bound of 4,295,356,536 does not, so it
      // gets ZIP64 fields however small it deflates.
      ctStoredAtMost = ctZeros + (bDeflate ? ctData + ctData / 1000 + 65536 : ctData);
    }
    const uint64_t ctSize = zwe.zwe_slDeclaredSize >= 0 ? uint64_t(zwe.zwe_slDeclaredSize) : ctZeros + ctData;
    const uint64_t ctLocalOffset = sink.Tell();
    // Settled once, before the local header goes out: the header's length depends on it, and the
    // patched header must cover exactly the first one.
    const bool bZip64 = zw_bZip64 || ctStoredAtMost > MAX_CLASSIC || ctSize > MAX_CLASSIC || ctLocalOffset > MAX_CLASSIC;

    // The fields both headers share: version needed, flags, method, time, date, CRC, sizes, name length.
    auto PutSharedFields = [&](std::string &str) {
      zwPutUWORD(str, bZip64 ? 45 : 20);
      zwPutUWORD(str, zwe.zwe_uwFlags);
      zwPutUWORD(str, zwe.zwe_uwMethod);
      zwPutUWORD(str, zwe.zwe_uwTime);
      zwPutUWORD(str, zwe.zwe_uwDate);
      // CRC and stored size are captured by reference: a host file's first local header shows them
      // as 0, while the patched one and the central header pick up the final values.
      zwPutULONG(str, ulCRC);
      zwPutULONG(str, bZip64 ? 0xFFFFFFFF : uint32_t(ctStored));
      zwPutULONG(str, bZip64 ? 0xFFFFFFFF : uint32_t(ctSize));
      zwPutUWORD(str, uint16_t(zwe.zwe_strName.size()));
    };

    // Local header: signature, the shared fields, extra length, name, extra blocks.
    auto LocalHeader = [&]() {
      std::string strLocal;
      zwPutULONG(strLocal, 0x04034b50);
      PutSharedFields(strLocal);
      // Must equal the extra bytes appended below: 4 for the skipped block, and 20 for ZIP64,
      // which is a 4-byte block head and two 8-byte sizes.
      zwPutUWORD(strLocal, uint16_t((zw_bPlainHeaders ? 0 : 4) + (bZip64 ? 20 : 0)));
      strLocal += zwe.zwe_strName;
      // An extra block of no meaning, so that readers must skip it.
      if (!zw_bPlainHeaders) strLocal += std::string("\x01\x00\x00\x00", 4);
      if (bZip64) {
        zwPutUWORD(strLocal, 1);
        zwPutUWORD(strLocal, 16);
        // Uncompressed size first, the reverse of the classic fields, where the stored size leads.
        zwPutUQUAD(strLocal, ctSize);
        zwPutUQUAD(strLocal, ctStored);
      }
      return strLocal;
    };
    sink.Put(LocalHeader());
    if (ctZeros > 0) sink.Zeros(ctZeros);
    if (!bHost) {
      sink.Put(strStored);
    } else {
      const CStreamed st = StreamHostFile(zwe.zwe_strHostFile, ctData, bDeflate, zw_iLevel,
                                          [&sink](const char *pch, size_t ct) { sink.Put(pch, ct); });
      ctStored = ctZeros + st.ctStored;
      // Joins the CRC of the zero run to that of the file as if both had been read in one go. The
      // length must be the file's true one, which StreamHostFile has checked.
      const uint32_t ulData = ctZeros > 0 ? uint32_t(crc32_combine(zwCRC32AfterZeros(ctZeros, ""), st.ulCRC, z_off_t(ctData)))
                                          : st.ulCRC;
      ulCRC = ulData ^ (zwe.zwe_bWrongCRC ? 0x1u : 0u);
      // The header went out before the CRC and the sizes were known; it has the same length now.
      sink.Patch(ctLocalOffset, LocalHeader());
    }

    // Central file header: signature, version made by, the shared fields, extra and comment lengths, disk,
    // attributes, local header offset.
    zwPutULONG(strDirectory, 0x02014b50);
    zwPutUWORD(strDirectory, bZip64 ? 45 : 20);
    PutSharedFields(strDirectory);
    // Without ZIP64 there is no extra field here, even when the local header has one. With it, 28
    // is a 4-byte block head and three 8-byte values.
    zwPutUWORD(strDirectory, uint16_t(bZip64 ? (zw_bPlainHeaders ? 0 : 4) + 28 : 0));
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutUWORD(strDirectory, 0);
    zwPutULONG(strDirectory, 0);
    zwPutULONG(strDirectory, bZip64 ? 0xFFFFFFFF : uint32_t(ctLocalOffset));
    strDirectory += zwe.zwe_strName;
    if (bZip64) {
      // Another block first, so that readers must look for the ZIP64 block by its ID.
      if (!zw_bPlainHeaders) strDirectory += std::string("\x0a\x00\x00\x00", 4);
      zwPutUWORD(strDirectory, 1);
      zwPutUWORD(strDirectory, 24);
      zwPutUQUAD(strDirectory, ctSize);
      zwPutUQUAD(strDirectory, ctStored);
      zwPutUQUAD(strDirectory, ctLocalOffset);
    }
  }
  zw_ctDirectoryOffset = sink.Tell();
  sink.Put(strDirectory);

  std::string strEnd;
  const uint64_t ctEntries = zw_aEntries.size();
  // Decided apart from the entries: one ZIP64 entry alone does not bring the ZIP64 end record. The
  // limit is 0xFFFE because 0xFFFF is the 16-bit escape, so 65,535 entries already need it.
  const bool bZip64 = zw_bZip64 || ctEntries > 0xFFFE || zw_ctDirectoryOffset > MAX_CLASSIC ||
                      strDirectory.size() > MAX_CLASSIC;
  if (bZip64) {
    // The record opens strEnd, so the sink's position now is its offset, which the locator gives
    // below.
    const uint64_t ctRecordOffset = sink.Tell();
    zwPutULONG(strEnd, 0x06064b50);
    // The record's size without its signature and this field: 4 bytes of versions, 8 of disk
    // numbers and 32 of counts, size and offset.
    zwPutUQUAD(strEnd, 44);
    zwPutUWORD(strEnd, 45);
    zwPutUWORD(strEnd, 45);
    zwPutULONG(strEnd, 0);
    zwPutULONG(strEnd, 0);
    zwPutUQUAD(strEnd, ctEntries);
    zwPutUQUAD(strEnd, ctEntries);
    zwPutUQUAD(strEnd, strDirectory.size());
    zwPutUQUAD(strEnd, zw_ctDirectoryOffset);
    zwPutULONG(strEnd, 0x07064b50);
    zwPutULONG(strEnd, 0);
    zwPutUQUAD(strEnd, ctRecordOffset);
    zwPutULONG(strEnd, 1);
  }
  // Values that do not fit are escaped even when ForceZip64 asked for true ones, so the narrowing
  // casts below lose nothing.
  const bool bEscape = bZip64 && (zw_bEscapeEndRecord || ctEntries > 0xFFFE || zw_ctDirectoryOffset > MAX_CLASSIC ||
                                  strDirectory.size() > MAX_CLASSIC);
  // strEnd is not in the sink yet, so its length is added: 76 bytes of ZIP64 record and locator,
  // or 0.
  zw_ctEndRecordOffset = sink.Tell() + strEnd.size();
  zwPutULONG(strEnd, 0x06054b50);
  zwPutUWORD(strEnd, 0);
  zwPutUWORD(strEnd, 0);
  zwPutUWORD(strEnd, bEscape ? 0xFFFF : uint16_t(ctEntries));
  zwPutUWORD(strEnd, bEscape ? 0xFFFF : uint16_t(ctEntries));
  zwPutULONG(strEnd, bEscape ? 0xFFFFFFFF : uint32_t(strDirectory.size()));
  zwPutULONG(strEnd, bEscape ? 0xFFFFFFFF : uint32_t(zw_ctDirectoryOffset));
  zwPutUWORD(strEnd, 0);
  sink.Put(strEnd);
}

std::string CZipWriter::Build() const {
  std::string strArchive;
  CStringSink sink(strArchive);
  WriteTo(sink);
  return strArchive;
}

// The file stays the caller's to close, and output may still sit in its buffer on return.
void CZipWriter::Write(std::FILE *pFile, bool bSparse) const {
  CFileSink sink(pFile, bSparse);
  WriteTo(sink);
}

bool CZipWriter::WriteSparse(const std::string &strPath) const {
  std::FILE *pFile = std::fopen(strPath.c_str(), "wb");
  if (pFile == nullptr) return false;
  bool bOK = true;
  try {
    Write(pFile, true);
  } catch (const std::exception &) {
    bOK = false;
  }
  // The file is closed first, whether or not the write failed, and a failed close counts too,
  // since buffered bytes may only reach the disk then. A partial file is left in place.
  return std::fclose(pFile) == 0 && bOK;
}
