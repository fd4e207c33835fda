// MP3 sounds through the outside decoder library, their feeder and their file type.

#include "engine/sound/MP3Sound.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/resources/DynamicLoader.h"
#include "core/resources/ResourceFile.h"
#include "engine/entry/EngineHooks.h"
#include "engine/sound/MP3Decoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CMP3StreamingSound, CStreamingSound, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMP3SoundFeeder, CStreamingSoundFeeder, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CMP3ResourceFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

constexpr INDEX MP3_DEFAULT_FREQUENCY = 44100;
constexpr FLOAT MP3_PROVISIONAL_LENGTH = 100.0f;

struct MP3Entries {
  FALInitLibrary pfInit = nullptr;
  FALEndLibrary pfEnd = nullptr;
  FALOpenInputFile pfOpenInput = nullptr;
  FALOpenDecoder pfOpenDecoder = nullptr;
  FALOpenSubFile pfOpenSubFile = nullptr;
  FALGetMPXHeader pfGetHeader = nullptr;
  FALClose pfClose = nullptr;
  FALRead pfRead = nullptr;
  FALDecSeekAbs pfSeek = nullptr;
  FALDecGetLen pfGetLength = nullptr;
};

// The library and its entry points. Sounds are opened on loader threads while the main thread reads their
// packets, and the library may be dropped meanwhile (another file chosen): every call of an entry point is
// made under the lock, after checking that the library is still loaded. Nothing is logged under the lock.
struct MP3Library {
  std::mutex ml_mutex;
  CString ml_strFile = MP3_LIBRARY_FILE;
  CDynamicLoader *ml_pdl = nullptr;
  MP3Entries ml_entries;
  bool ml_bLoaded = false;
  // Bumped by every load: handles a feeder opened belong to the load it recorded and die with it.
  INDEX ml_iGeneration = 0;
};

MP3Library &Library() {
  static MP3Library s_ml;
  return s_ml;
}

// Calls f with the entry points and the load's generation under the library's lock; false (f not called)
// while it is not loaded, or when iGeneration is not MP3_ANY_GENERATION and names an earlier load.
constexpr INDEX MP3_ANY_GENERATION = -1;
template <class F> bool WithEntries(INDEX iGeneration, F f) {
  MP3Library &ml = Library();
  std::lock_guard<std::mutex> lock(ml.ml_mutex);
  if (!ml.ml_bLoaded) return false;
  if (iGeneration != MP3_ANY_GENERATION && iGeneration != ml.ml_iGeneration) return false;
  f(static_cast<const MP3Entries &>(ml.ml_entries), ml.ml_iGeneration);
  return true;
}

// What the library says it wrote, kept within the buffer it was given.
INDEX Clamped(INDEX ct, INDEX ctMax) { return std::max<INDEX>(0, std::min(ct, ctMax)); }

template <class F> F Resolve(CDynamicLoader &dl, const char *strName) {
  FStaticFunction pf = dl.FindSymbol(strName);
  if (pf == nullptr) errThrowF(strTranslate("ETRSMP3Decoder.FunctionNotFound=Function %1 not found."), strName);
  return reinterpret_cast<F>(pf);
}

void ResolveAll(CDynamicLoader &dl, MP3Entries &me) {
  me.pfInit = Resolve<FALInitLibrary>(dl, MP3_ENTRY_INIT);
  me.pfEnd = Resolve<FALEndLibrary>(dl, MP3_ENTRY_END);
  me.pfOpenInput = Resolve<FALOpenInputFile>(dl, MP3_ENTRY_OPENINPUT);
  me.pfOpenDecoder = Resolve<FALOpenDecoder>(dl, MP3_ENTRY_OPENDECODER);
  me.pfOpenSubFile = Resolve<FALOpenSubFile>(dl, MP3_ENTRY_OPENSUBFILE);
  me.pfGetHeader = Resolve<FALGetMPXHeader>(dl, MP3_ENTRY_GETHEADER);
  me.pfClose = Resolve<FALClose>(dl, MP3_ENTRY_CLOSE);
  me.pfRead = Resolve<FALRead>(dl, MP3_ENTRY_READ);
  me.pfSeek = Resolve<FALDecSeekAbs>(dl, MP3_ENTRY_SEEK);
  me.pfGetLength = Resolve<FALDecGetLen>(dl, MP3_ENTRY_GETLENGTH);
}

// Drops the entry points and the library; the caller holds the lock.
void ReleaseLibrary(MP3Library &ml) {
  if (ml.ml_bLoaded) ml.ml_entries.pfEnd();
  ml.ml_bLoaded = false;
  ml.ml_entries = MP3Entries();
  if (ml.ml_pdl != nullptr) memDelete(ml.ml_pdl);
  ml.ml_pdl = nullptr;
}

CMP3ResourceFileType *&FileType() {
  static CMP3ResourceFileType *s_pft = nullptr;
  return s_pft;
}

const bool g_bHookFilled = [] {
  engGetHooks().eh_pfRegisterMP3FileType = &sndRegisterMP3FileType;
  return true;
}();

} // namespace

BOOL sndLoadMP3Library() {
  MP3Library &ml = Library();
  CString strFailure;
  {
    std::lock_guard<std::mutex> lock(ml.ml_mutex);
    if (ml.ml_bLoaded) return TRUE;
    try {
      ml.ml_pdl = CDynamicLoader::Create();
      ml.ml_pdl->Load(ml.ml_strFile);
      MP3Entries me;
      ResolveAll(*ml.ml_pdl, me);
      me.pfInit();
      ml.ml_entries = me;
      ml.ml_bLoaded = true;
      ml.ml_iGeneration = ml.ml_iGeneration == 0x7FFFFFFF ? 0 : ml.ml_iGeneration + 1;
    } catch (const CException &ex) {
      ReleaseLibrary(ml);
      strFailure = ex.GetMessage();
    }
  }
  if (strFailure.IsEmpty()) {
    conLog("%1", strTranslate("ETRSMP3Decoder.LibLoaded=Amp11lib loaded, MP3 playing enabled\n"));
    return TRUE;
  }
  conLog(strTranslate("ETRSMP3Decoder.Disabled=MP3 playing disabled: %1\n"), strFailure);
  return FALSE;
}

BOOL sndIsMP3LibraryLoaded() {
  MP3Library &ml = Library();
  std::lock_guard<std::mutex> lock(ml.ml_mutex);
  return ml.ml_bLoaded ? TRUE : FALSE;
}

CString sndSetMP3LibraryFile(const CString &strFile) {
  MP3Library &ml = Library();
  std::lock_guard<std::mutex> lock(ml.ml_mutex);
  const CString strOld = ml.ml_strFile;
  ReleaseLibrary(ml);
  ml.ml_strFile = strFile;
  return strOld;
}

// ---------------------------------------------------------------------------------------------------------
// The sound.

void CMP3StreamingSound::Open(const CString &strFileName) {
  if (!sndLoadMP3Library()) return;
  CStream strm;
  strm.Open(strFileName, "r");
  sm_strFileName = "";
  sm_slHeaderSize = 0;
  sm_slDataSize = SLONG(std::min<SQUAD>(strm.GetSize(), 0x7FFFFFFF));
  bs_iFrequency = MP3_DEFAULT_FREQUENCY;
  bs_ctChannels = 2;
  bs_eFormat = SFX_PCM;
  strm.Close();
  sm_strFileName = strFileName;
  bs_tmLength = MP3_PROVISIONAL_LENGTH;
  // Opening a feeder asks the decoder for the true duration, frequency and channels.
  CSoundFeeder *psf = CreateFeeder();
  memDeleteObject(psf);
}

CSoundFeeder *CMP3StreamingSound::CreateFeeder() {
  CMP3SoundFeeder *psf = memNew<CMP3SoundFeeder>();
  psf->Open(this);
  return psf;
}

// ---------------------------------------------------------------------------------------------------------
// The feeder.

CMP3SoundFeeder::~CMP3SoundFeeder() { CloseDecoder(); }

void CMP3SoundFeeder::CloseDecoder() {
  // Handles of an earlier load went with it and are not closed through the current one.
  WithEntries(mf_iGeneration, [this](const MP3Entries &me, INDEX) {
    if (mf_hDecoder != 0) me.pfClose(mf_hDecoder);
    if (mf_hInput != 0) me.pfClose(mf_hInput);
  });
  mf_hDecoder = 0;
  mf_hInput = 0;
  mf_iGeneration = MP3_ANY_GENERATION;
}

void CMP3SoundFeeder::Open(CBaseSound *pbs) {
  CloseDecoder();
  Clear();
  CStreamingSound *pss = dynamic_cast<CStreamingSound *>(pbs);
  if (pss == nullptr) return;
  if (pss->sm_strFileName.IsEmpty() || pss->sm_slHeaderSize < 0 || pss->sm_slDataSize < 1) return;
  const CString strSystemPath = filGetSystemPath(pss->sm_strFileName);
  bool bHeaderRefused = false;
  DOUBLE dLength = 0;
  INDEX aiHeader[5] = {};
  WithEntries(MP3_ANY_GENERATION, [&](const MP3Entries &me, INDEX iGeneration) {
    mf_iGeneration = iGeneration;
    mf_hInput = me.pfOpenInput(strSystemPath.ConstData());
    if (mf_hInput == 0) return;
    if (!me.pfGetHeader(mf_hInput, &aiHeader[0], &aiHeader[1], &aiHeader[2], &aiHeader[3], &aiHeader[4])) {
      bHeaderRefused = true;
    } else {
      mf_hDecoder = me.pfOpenDecoder(mf_hInput);
      if (mf_hDecoder != 0) dLength = me.pfGetLength(mf_hDecoder);
    }
    if (mf_hDecoder != 0) return;
    me.pfClose(mf_hInput);
    mf_hInput = 0;
  });
  if (bHeaderRefused) {
    conWarning(
        strTranslate("ETRSMP3Decoder.UnsupportedFormat=MP3 file (%1) header is of unsupported format.\n"),
        pss->sm_strFileName);
  }
  if (mf_hDecoder == 0) return;
  sf_pbsSound = pss;
  pss->bs_tmLength = FLOAT(dLength);
  pss->bs_iFrequency = aiHeader[2];
  pss->bs_ctChannels = aiHeader[3] != 0 ? 2 : 1;
}

BOOL CMP3SoundFeeder::ReadPacket() {
  const INDEX ctPacket = ssf_slPacketSize;
  INDEX ctRead = 0;
  if (sf_pbsSound != nullptr && mf_hDecoder != 0) {
    WithEntries(mf_iGeneration, [&](const MP3Entries &me, INDEX) {
      ctRead = Clamped(me.pfRead(mf_hDecoder, ssf_pubPacket, ctPacket), ctPacket);
      if (ctRead == ctPacket || !ssf_bLooping) return;
      me.pfSeek(mf_hDecoder, 0.0f);
      ctRead += Clamped(me.pfRead(mf_hDecoder, ssf_pubPacket + ctRead, ctPacket - ctRead), ctPacket - ctRead);
    });
  }
  if (ctRead == ctPacket) return TRUE;
  std::memset(ssf_pubPacket + ctRead, 0, size_t(ctPacket - ctRead));
  return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// The file type.

void CMP3ResourceFileType::Save(CResourceFile *prf) {
  throw CFileException("Saving of MP3 files is not supported.", resGetFileName(prf));
}

BOOL CMP3ResourceFileType::MatchesFileName(const CString &strFileName) {
  return strMatchesWildcard(strFileName, "*.mp3") || strMatchesWildcard(strFileName, "*.mp2");
}

CResourceFile *CMP3ResourceFileType::LoadFile(CStream &strm) {
  CResourceFile *prf = memNew<CResourceFile>();
  try {
    CMP3StreamingSound *pss = memNew<CMP3StreamingSound>();
    prf->AddResource(pss, -1);
    pss->Open(strm.GetName());
  } catch (...) {
    memDeleteObject(prf);
    throw;
  }
  return prf;
}

void sndRegisterMP3FileType() {
  if (FileType() == nullptr) FileType() = memNew<CMP3ResourceFileType>();
}
