// Movie channels, the movie sync list, the movie sound's ring and its feeders, and the "Movie" service.

#include "engine/sound/MoviePlayback.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/MovieTexture.h"
#include "engine/sound/SoundResources.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cstring>

// Keeps the list of playing movie channels correct and carries a movie's decoded audio from a ring
// to streaming voices. A movie sound creates feeders and lists them; Start gives a feeder its
// voice and packet size and sets it at the oldest byte held, and each Update then asks the sound
// for bytes and submits them packet by packet. Feeders share the sound's ring and transfer buffer
// but keep their own read offsets, so several voices can play one sound at different points.
// Static set-up gives the world code its functions for making and deleting the sync list.
MD_MODULE("Engine");

MD_BEGIN_FLAGS(MovieChannelFlags)
  MD_VALUE(MCF_PLAYING, "Playing")
  MD_VALUE(MCF_PAUSED, "Paused")
  MD_VALUE(MCF_STREAMING, "Streaming")
MD_END_ENUM();

MD_BEGIN_CLASS(CBaseMovie, CResource, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieFeeder, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieSyncList, void, 1, MDO_CREATABLE)
  MD_MEMBER(msl_cmcMovies, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieChannelImp, void, 1, MDO_CREATABLE)
  MD_MEMBER(mci_ulFlags, "1").Type("MovieChannelFlags")
  MD_MEMBER(mci_pbmSource, "2")
  MD_MEMBER(mci_ptxTarget, "3")
  MD_MEMBER(mci_pmsTarget, "4")
  MD_MEMBER(mci_hmslList, "5")
  MD_MEMBER(mci_pmfFeeder, "6").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieChannel, void, 1, MDO_CREATABLE)
  MD_MEMBER(mc_pmcImp, "1").Flags(SMF_OWNED)
  MD_HOOK(DTFN_POSTLOAD, OnAfterRead)
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieSound, CBaseSound, 2, MDO_CREATABLE)
  MD_MEMBER(ms_iBufferStart, "1").Flags(SMF_TEMPORARY)
  MD_MEMBER(ms_iBufferEnd, "2").Flags(SMF_TEMPORARY)
  MD_MEMBER(ms_slBufferFilled, "3").Type("SLONG").Flags(SMF_TEMPORARY)
  MD_MEMBER(ms_aubDataBuffer, "4").Flags(SMF_TEMPORARY)
  MD_MEMBER(ms_aubTransBuffer, "5").Flags(SMF_TEMPORARY)
  MD_MEMBER(ms_cmsfFeeders, "6").Flags(SMF_TEMPORARY)
MD_END_CLASS();

MD_BEGIN_CLASS(CMovieSoundFeeder, CSoundFeeder, 2, MDO_CREATABLE)
  MD_MEMBER(msf_pms, "1")
  MD_MEMBER(msf_slReadOffset, "2").Type("SLONG").Flags(SMF_TEMPORARY)
  MD_MEMBER(msf_iSoundSource, "3").Flags(SMF_TEMPORARY)
  MD_MEMBER(msf_slPacketSize, "4").Type("SLONG").Flags(SMF_TEMPORARY)
MD_END_CLASS();

SVC_DECLARE_SERVICE(Movie, Application, 11, 100, SST_AUTOMATIC, movRegisterMovieType, movUnregisterMovieType);

namespace {

// Registering and unregistering pass the same five strings, so a change to one of them reaches
// both calls.
constexpr const char *MOVIE_TYPE_CLASS = "CBaseMovie";
constexpr const char *MOVIE_TYPE_GROUP = "Movies";
constexpr const char *MOVIE_TYPE_MASK = "*.ogv";
constexpr const char *MOVIE_TYPE_CLASSES = "CBaseMovie";
constexpr const char *MOVIE_TYPE_NAME = "Movie";

// The length a movie sound claims: its true length is the decoder's to know.
constexpr FLOAT MOVIE_SOUND_LENGTH = 100.0f;

CMovieSyncList *CreateMovieSyncList() { return memNew<CMovieSyncList>(); }
void DeleteMovieSyncList(CMovieSyncList *pmsl) { memDelete(pmsl); }

// The bool exists so that its initializer runs during static set-up, which stores both functions
// in the world's movie-list entry.
const bool g_bMovieListMaker = [] {
  CWorldDomainMakers &wdm = wldGetDomainMakers();
  wdm.wdm_MovieList.dm_pfCreate = &CreateMovieSyncList;
  wdm.wdm_MovieList.dm_pfDelete = &DeleteMovieSyncList;
  return true;
}();

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Channels.

CMovieChannelImp::~CMovieChannelImp() {
  // The feeder is deleted while the movie, texture and sound are still held; they are let go only
  // afterwards.
  if (mci_pmfFeeder != nullptr) memDeleteObject(mci_pmfFeeder);
  mci_pmfFeeder = nullptr;
  // The texture may outlive the channel: it must not keep showing the last frame.
  if (CMovieTexture *pmt = mci_ptxTarget.Get()) pmt->Clear();
  mci_pmsTarget = nullptr;
  mci_ptxTarget = nullptr;
  mci_pbmSource = nullptr;
}

CMovieChannel::CMovieChannel() : mc_pmcImp(memNew<CMovieChannelImp>()) {}

CMovieChannel::~CMovieChannel() {
  // Stop reads the flags and the list handle from the implementation, so it has to run before that
  // is deleted. It also takes this channel out of the list, which would otherwise keep a dangling
  // pointer.
  Stop();
  if (mc_pmcImp != nullptr) memDeleteObject(mc_pmcImp);
  mc_pmcImp = nullptr;
}

void CMovieChannel::Stop() {
  // A channel that is not playing is left alone, so a second Stop does nothing.
  if (mc_pmcImp == nullptr || !(mc_pmcImp->mci_ulFlags & MCF_PLAYING)) return;
  CMovieSyncList *pmsl = mc_pmcImp->mci_hmslList.Get();
  if (pmsl == nullptr || pmsl->msl_cmcMovies.GetIndex(this) < 0) {
    DBG_CODEGUARD_ONCE();
  } else {
    pmsl->msl_cmcMovies.RemoveOrdered(this);
  }
  // Cleared even when the list was gone or did not hold the channel. The other flags stay: playing
  // and streaming (5) becomes streaming (4).
  mc_pmcImp->mci_ulFlags &= ~ULONG(MCF_PLAYING);
}

// Reached through the post-load hook registered for this class; a channel without a feeder needs
// nothing done.
void CMovieChannel::OnAfterRead() {
  if (mc_pmcImp != nullptr && mc_pmcImp->mci_pmfFeeder != nullptr) mc_pmcImp->mci_pmfFeeder->OnChannelRead(this);
}

// ---------------------------------------------------------------------------------------------------------
// The movie sound.

CMovieSound::~CMovieSound() {
  ms_cmsfFeeders.Clear();
  ms_aubTransBuffer.Clear();
  ms_aubDataBuffer.Clear();
}

INDEX CMovieSound::GetAvailable(INDEX iOffset) {
  // Summed in 64 bits, because the start plus the bytes held may pass the largest INDEX. The
  // difference returned below is at most the bytes held. An offset equal to the held end is valid
  // and gives 0, which is how a feeder that has caught up sees that it must wait.
  const SQUAD sqHeldEnd = SQUAD(ms_iBufferStart) + ms_slBufferFilled;
  if (iOffset < ms_iBufferStart || iOffset > sqHeldEnd) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return INDEX(sqHeldEnd - iOffset);
}

const UBYTE *CMovieSound::ReadRing(INDEX iOffset, INDEX ctBytes) {
  const SQUAD sqHeldEnd = SQUAD(ms_iBufferStart) + ms_slBufferFilled;
  const INDEX ctRing = ms_aubDataBuffer.Count();
  // A ring that claims more than it can hold would hand out overwritten bytes.
  if (iOffset < ms_iBufferStart || iOffset >= sqHeldEnd || ctBytes < 0 || ctBytes > ms_aubTransBuffer.Count() ||
      ctRing <= 0 || ms_slBufferFilled > ctRing) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  UBYTE *pubOut = &ms_aubTransBuffer[0];
  const INDEX ctCopied = INDEX(std::min<SQUAD>(sqHeldEnd - iOffset, ctBytes));
  // The copy takes up to two pieces. With a ring of 1000 bytes held up to offset 3200, a read of
  // 400 bytes at 2900 finds 300: 100 from index 900 to the ring's end, then 200 from index 0. The
  // last 100 bytes of the output are zeros.
  const INDEX iFirst = iOffset % ctRing;
  const INDEX ctBeforeWrap = std::min(ctCopied, ctRing - iFirst);
  std::memcpy(pubOut, &ms_aubDataBuffer[iFirst], size_t(ctBeforeWrap));
  if (ctCopied > ctBeforeWrap) std::memcpy(pubOut + ctBeforeWrap, &ms_aubDataBuffer[0], size_t(ctCopied - ctBeforeWrap));
  std::memset(pubOut + ctCopied, 0, size_t(ctBytes - ctCopied));
  // The pointer leads into the sound's single transfer buffer, so the next ReadRing, for whichever
  // feeder, overwrites these bytes.
  return pubOut;
}

CSoundFeeder *CMovieSound::CreateFeeder() {
  auto *pmsf = memNew<CMovieSoundFeeder>();
  pmsf->msf_pms = this;
  pmsf->sf_pbsSound = this;
  AddFeeder(pmsf);
  bs_tmLength = MOVIE_SOUND_LENGTH;
  return pmsf;
}

void CMovieSound::AddFeeder(CMovieSoundFeeder *pmsf) {
  if (pmsf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ms_cmsfFeeders.Add(pmsf);
}

void CMovieSound::RemoveFeeder(CMovieSoundFeeder *pmsf) {
  if (pmsf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // A feeder that is not listed is ignored without a code guard.
  if (ms_cmsfFeeders.GetIndex(pmsf) >= 0) ms_cmsfFeeders.RemoveOrdered(pmsf);
}

// ---------------------------------------------------------------------------------------------------------
// The feeder.

CMovieSoundFeeder::~CMovieSoundFeeder() {
  // Must come before msf_pms is cleared, as the sound is reached through it; a feeder left in the
  // list would be a dangling pointer.
  if (CMovieSound *pms = msf_pms.Get()) pms->RemoveFeeder(this);
  sf_pbsSound = nullptr;
  msf_pms = nullptr;
}

INDEX CMovieSoundFeeder::Start(INDEX iVoice, ULONG ulFlags) {
  CMovieSound *pms = msf_pms.Get();
  if (pms == nullptr) return -1;
  sf_pbsSound = pms;
  msf_iSoundSource = sfxAttachStreamVoice(pms->bs_iFrequency, pms->bs_ctChannels,
                                          sndStreamVoiceFlags(ulFlags, pms->bs_ctChannels), iVoice);
  // Update measures and advances by this size, so it is set, along with the read offset, before
  // the first Update below. That call already offers the voice its first packets.
  msf_slPacketSize = sfxGetStreamPacketSize(msf_iSoundSource);
  msf_slReadOffset = pms->ms_iBufferStart;
  Update();
  return msf_iSoundSource;
}

BOOL CMovieSoundFeeder::Update() {
  CMovieSound *pms = msf_pms.Get();
  if (pms == nullptr) return FALSE;
  sf_pbsSound = pms;
  // The decoder has overwritten the bytes this feeder wanted next. Without the jump GetAvailable
  // would refuse the offset and report 0 each time, and the feeder would stay stuck. With an
  // offset of 1000 and a start of 5000, 4000 bytes are skipped.
  if (msf_slReadOffset < pms->ms_iBufferStart) {
    conWarning("Movie sound feeder is lagging behing movie source. Skipping %1 bytes\n",
               pms->ms_iBufferStart - msf_slReadOffset);
    msf_slReadOffset = pms->ms_iBufferStart;
  }
  for (;;) {
    const INDEX ctAvailable = pms->GetAvailable(msf_slReadOffset);
    if (ctAvailable < msf_slPacketSize) {
      // Less than a packet is held. If a whole packet still fits before the stream's end, more
      // data is due and the feeder waits; at the end it is finished. With packets of 4096 and an
      // end of 10000, offset 8192 does neither, so the remaining 1808 bytes go out followed by
      // 2288 zeros. The sum is 64-bit because the end is the largest INDEX while unknown.
      if (SQUAD(msf_slReadOffset) + msf_slPacketSize <= pms->ms_iBufferEnd) return TRUE;
      if (msf_slReadOffset >= pms->ms_iBufferEnd) return FALSE;
      // The stream's last, short packet goes out padded with zeros.
    }
    // Asked before the copy, so nothing is read from the ring, and the offset does not move, while
    // the voice has no room.
    if (!sfxPollStreamVoice(msf_iSoundSource)) return TRUE;
    const UBYTE *pubPacket = pms->ReadRing(msf_slReadOffset, msf_slPacketSize);
    // Nothing the ring could give (it holds nothing past the offset yet): wait for the decoder rather than
    // submit nothing and spin on an offset that never moves.
    if (pubPacket == nullptr) return TRUE;
    sfxSubmitPacket(msf_iSoundSource, pubPacket);
    // Advances by the real bytes only, not the padding: in the example above the offset becomes
    // exactly 10000, and the next pass returns FALSE.
    msf_slReadOffset += std::min<SLONG>(ctAvailable, msf_slPacketSize);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The service.

void movRegisterMovieType() {
  resRegisterResourceType(MOVIE_TYPE_CLASS, MOVIE_TYPE_GROUP, MOVIE_TYPE_MASK, MOVIE_TYPE_CLASSES, MOVIE_TYPE_NAME);
}

void movUnregisterMovieType() {
  resUnregisterResourceType(MOVIE_TYPE_CLASS, MOVIE_TYPE_GROUP, MOVIE_TYPE_MASK, MOVIE_TYPE_CLASSES, MOVIE_TYPE_NAME);
}
