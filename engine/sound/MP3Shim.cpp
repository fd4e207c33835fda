// The MP3 decoder library's entry points over the system's libmpg123, published in the static symbol table
// so that loading "$amp11lib.dll" finds them linked into the program. Handles are small numbers into one
// table; the table has its own lock because sounds are opened on resource-loader threads.

#include "engine/sound/MP3Decoder.h"

#ifdef TELMORA_HAVE_MPG123

#include "core/base/StaticSymbol.h"

#include <mpg123.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// One opened file: an input (header queries) or a decoder (16-bit samples).
struct ShimStream {
  mpg123_handle *ss_pmh = nullptr;
  std::string ss_strPath;
  long ss_lRate = 0;
  int ss_ctChannels = 0;
  bool ss_bFormatKnown = false;
};

struct ShimTable {
  std::mutex st_mutex;
  std::map<INDEX, ShimStream> st_mapStreams;
  INDEX st_hNext = 1;
};

ShimTable &Table() {
  static ShimTable s_st;
  return s_st;
}

// A stream of the table, or null; the caller holds the lock.
ShimStream *Find(INDEX h) {
  auto it = Table().st_mapStreams.find(h);
  return it != Table().st_mapStreams.end() ? &it->second : nullptr;
}

INDEX Insert(const ShimStream &ss) {
  ShimTable &st = Table();
  // Handles are positive and never collide with a live one, even after the counter wraps.
  while (st.st_hNext <= 0 || st.st_mapStreams.count(st.st_hNext) != 0) {
    st.st_hNext = st.st_hNext <= 0 ? 1 : st.st_hNext + 1;
  }
  const INDEX h = st.st_hNext++;
  st.st_mapStreams[h] = ss;
  return h;
}

mpg123_handle *OpenHandle(const std::string &strPath) {
  int iError = MPG123_OK;
  mpg123_handle *pmh = mpg123_new(nullptr, &iError);
  if (pmh == nullptr) return nullptr;
  mpg123_param(pmh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  if (mpg123_open(pmh, strPath.c_str()) != MPG123_OK) {
    mpg123_delete(pmh);
    return nullptr;
  }
  return pmh;
}

// Reads the first frame's format; false when the stream has none that decodes.
bool LearnFormat(ShimStream &ss) {
  if (ss.ss_bFormatKnown) return true;
  long lRate = 0;
  int ctChannels = 0, iEncoding = 0;
  if (mpg123_getformat(ss.ss_pmh, &lRate, &ctChannels, &iEncoding) != MPG123_OK) return false;
  if (lRate <= 0 || (ctChannels != 1 && ctChannels != 2)) return false;
  ss.ss_lRate = lRate;
  ss.ss_ctChannels = ctChannels;
  ss.ss_bFormatKnown = true;
  return true;
}

void ShimStartup() {}

void alInitLibrary() {
  static std::once_flag s_once;
  std::call_once(s_once, [] { mpg123_init(); });
}

// Ending the library frees every stream still open: the engine never uses handles of an earlier load.
void alEndLibrary() {
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  for (auto &[h, ss] : Table().st_mapStreams) {
    mpg123_close(ss.ss_pmh);
    mpg123_delete(ss.ss_pmh);
  }
  Table().st_mapStreams.clear();
}

INDEX alOpenInputFile(const char *strSystemPath) {
  if (strSystemPath == nullptr) return 0;
  ShimStream ss;
  ss.ss_strPath = strSystemPath;
  ss.ss_pmh = OpenHandle(ss.ss_strPath);
  if (ss.ss_pmh == nullptr) return 0;
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  return Insert(ss);
}

INDEX alOpenDecoder(INDEX hInput) {
  std::string strPath;
  long lRate = 0;
  int ctChannels = 0;
  {
    std::lock_guard<std::mutex> lock(Table().st_mutex);
    ShimStream *pss = Find(hInput);
    if (pss == nullptr || !LearnFormat(*pss)) return 0;
    strPath = pss->ss_strPath;
    lRate = pss->ss_lRate;
    ctChannels = pss->ss_ctChannels;
  }
  ShimStream ss;
  ss.ss_strPath = strPath;
  int iError = MPG123_OK;
  ss.ss_pmh = mpg123_new(nullptr, &iError);
  if (ss.ss_pmh == nullptr) return 0;
  mpg123_param(ss.ss_pmh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // The whole stream decodes to the first frame's rate and channels, as 16-bit samples.
  mpg123_format_none(ss.ss_pmh);
  if (mpg123_format(ss.ss_pmh, lRate, ctChannels, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open(ss.ss_pmh, strPath.c_str()) != MPG123_OK || !LearnFormat(ss)) {
    mpg123_delete(ss.ss_pmh);
    return 0;
  }
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  return Insert(ss);
}

INDEX alOpenSubFile(INDEX, INDEX, INDEX) { return 0; }

INDEX alGetMPXHeader(INDEX hInput, INDEX *piLayer, INDEX *piBitRate, INDEX *piFrequency, INDEX *piStereo,
                     INDEX *piFlags) {
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  ShimStream *pss = Find(hInput);
  if (pss == nullptr || !LearnFormat(*pss)) return 0;
  mpg123_frameinfo2 fi = {};
  const bool bInfo = mpg123_info2(pss->ss_pmh, &fi) == MPG123_OK;
  if (piLayer != nullptr) *piLayer = bInfo ? INDEX(fi.layer) : 0;
  if (piBitRate != nullptr) *piBitRate = bInfo ? INDEX(fi.bitrate) : 0;
  if (piFrequency != nullptr) *piFrequency = INDEX(pss->ss_lRate);
  if (piStereo != nullptr) *piStereo = pss->ss_ctChannels == 2 ? 1 : 0;
  if (piFlags != nullptr) *piFlags = 0;
  return 1;
}

void alClose(INDEX h) {
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  ShimStream *pss = Find(h);
  if (pss == nullptr) return;
  mpg123_close(pss->ss_pmh);
  mpg123_delete(pss->ss_pmh);
  Table().st_mapStreams.erase(h);
}

INDEX alRead(INDEX hDecoder, void *pvBuffer, INDEX ctBytes) {
  if (pvBuffer == nullptr || ctBytes <= 0) return 0;
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  ShimStream *pss = Find(hDecoder);
  if (pss == nullptr) return 0;
  unsigned char *pub = static_cast<unsigned char *>(pvBuffer);
  size_t ctDone = 0;
  // A decoder that stops giving bytes without saying it is done is not asked forever.
  int ctIdle = 0;
  while (ctDone < size_t(ctBytes) && ctIdle < 16) {
    size_t ctGot = 0;
    const int iResult = mpg123_read(pss->ss_pmh, pub + ctDone, size_t(ctBytes) - ctDone, &ctGot);
    ctDone += ctGot;
    ctIdle = ctGot == 0 ? ctIdle + 1 : 0;
    if (iResult == MPG123_OK || iResult == MPG123_NEW_FORMAT) continue;
    break;
  }
  return INDEX(ctDone);
}

void alDecSeekAbs(INDEX hDecoder, FLOAT fSeconds) {
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  ShimStream *pss = Find(hDecoder);
  if (pss == nullptr || fSeconds < 0.0f) return;
  mpg123_seek(pss->ss_pmh, off_t(DOUBLE(fSeconds) * pss->ss_lRate), SEEK_SET);
}

DOUBLE alDecGetLen(INDEX hDecoder) {
  std::lock_guard<std::mutex> lock(Table().st_mutex);
  ShimStream *pss = Find(hDecoder);
  if (pss == nullptr || pss->ss_lRate <= 0) return 0.0;
  // The exact length needs a scan of the frames; the position is kept.
  const off_t oPos = mpg123_tell(pss->ss_pmh);
  mpg123_scan(pss->ss_pmh);
  const off_t oSamples = mpg123_length(pss->ss_pmh);
  if (oPos >= 0) mpg123_seek(pss->ss_pmh, oPos, SEEK_SET);
  return oSamples > 0 ? DOUBLE(oSamples) / DOUBLE(pss->ss_lRate) : 0.0;
}

template <class F> FStaticFunction Published(F pf) { return reinterpret_cast<FStaticFunction>(pf); }

const CStaticSymbol g_ssStartup("amp11lib_Startup_t", &ShimStartup);
const CStaticSymbol g_ssInit(MP3_ENTRY_INIT, Published<FALInitLibrary>(&alInitLibrary));
const CStaticSymbol g_ssEnd(MP3_ENTRY_END, Published<FALEndLibrary>(&alEndLibrary));
const CStaticSymbol g_ssOpenInput(MP3_ENTRY_OPENINPUT, Published<FALOpenInputFile>(&alOpenInputFile));
const CStaticSymbol g_ssOpenDecoder(MP3_ENTRY_OPENDECODER, Published<FALOpenDecoder>(&alOpenDecoder));
const CStaticSymbol g_ssOpenSubFile(MP3_ENTRY_OPENSUBFILE, Published<FALOpenSubFile>(&alOpenSubFile));
const CStaticSymbol g_ssGetHeader(MP3_ENTRY_GETHEADER, Published<FALGetMPXHeader>(&alGetMPXHeader));
const CStaticSymbol g_ssClose(MP3_ENTRY_CLOSE, Published<FALClose>(&alClose));
const CStaticSymbol g_ssRead(MP3_ENTRY_READ, Published<FALRead>(&alRead));
const CStaticSymbol g_ssSeek(MP3_ENTRY_SEEK, Published<FALDecSeekAbs>(&alDecSeekAbs));
const CStaticSymbol g_ssGetLength(MP3_ENTRY_GETLENGTH, Published<FALDecGetLen>(&alDecGetLen));

} // namespace

#endif
