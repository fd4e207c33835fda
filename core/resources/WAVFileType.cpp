/*
 * Recognises wave files by name or by their first bytes, opens them as sounds and converts them
 * for the Xbox with an external program. Loading reads the format, wraps it in a CWaveSound and
 * passes that through the installed maker, if there is one, before it joins a new resource file.
 * The maker is the one piece of shared state; it is kept in an atomic and affects only loads that
 * come after its installation. Export finds the encoder, starts it and waits, turning each failure
 * into an exception.
 */
#include "core/resources/WAVFileType.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/Environment.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Process.h"
#include "core/resources/ResourceFile.h"

#include <atomic>

MD_MODULE("Core");

MD_BEGIN_CLASS(CWAVFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

// Twelve bytes of RIFF header plus the four of the first chunk's name.
constexpr SLONG WAV_PEEK_SIZE = 16;
constexpr const char *WAV_ENCODER = "xbadpcmencode";

// The static inside the function is initialised on first use, so a maker can be installed even
// during the start-up of other static objects.
std::atomic<FWaveResourceMaker> &Maker() {
  static std::atomic<FWaveResourceMaker> s_pfMaker{nullptr};
  return s_pfMaker;
}

// The host path of a program on the search path (folders separated by ":", an empty one standing for the
// current folder); "" when it is in none of them.
CString FindOnSearchPath(const char *strProgram) {
  const CString strSearch = sysGetEnvironment("PATH");
  const char *pch = strSearch.ConstData();
  while (true) {
    const char *pchEnd = pch;
    while (*pchEnd != 0 && *pchEnd != ':') pchEnd++;
    // For "/usr/bin::/opt" the folders tried are "/usr/bin", "." and "/opt", in this order; the
    // first match wins.
    const CString strFolder = pchEnd > pch ? CString(pch, INDEX(pchEnd - pch)) : CString(".");
    const CString strCandidate = strFolder + "/" + strProgram;
    ULONG ulAttributes = 0;
    // A directory that happens to bear the program's name is passed over.
    if (sysGetFileAttributes(strCandidate, ulAttributes) && (ulAttributes & SFA_DIRECTORY) == 0) return strCandidate;
    if (*pchEnd == 0) return "";
    pch = pchEnd + 1;
  }
}

// Runs the encoder on the host paths of the source and the target and waits for it.
void RunEncoder(const CString &strSource, const CString &strTarget) {
  const CString strProgram = FindOnSearchPath(WAV_ENCODER);
  if (strProgram.IsEmpty()) errThrowF("Cannot compress wave: the encoder \"%1\" is not installed.", WAV_ENCODER);
  conInfo("%1\n", strPrintF("%1 %2 %3", WAV_ENCODER, strSource, strTarget));
  // Each path is an element of its own, so spaces do not split it. The pointers borrow from the
  // two strings, and null ends the list.
  const char *const astrArguments[] = {strSource.ConstData(), strTarget.ConstData(), nullptr};
  const INDEX hProcess = sysStartProcess(strProgram, astrArguments);
  if (hProcess == -1) errThrowF("Cannot compress wave: the encoder \"%1\" could not be started.", WAV_ENCODER);
  const INDEX iExitCode = sysWaitForProcess(hProcess);
  if (iExitCode != 0) errThrowF("Cannot compress wave, error code %1.", iExitCode);
}

} // namespace

BOOL CWAVFileType::CanSave(CResourceFile *prf) {
  if (prf == nullptr) return FALSE;
  const Ptr<CResource> prs = prf->GetDefaultResource();
  CResource *prsResolved = prs.Get();
  if (prsResolved == nullptr) return FALSE;
  return mdtIsDerivedFrom(prsResolved->mdGetDataType(), CWaveSound::mdGetStaticType());
}

void CWAVFileType::Save(CResourceFile *prf) {
  throw CFileException("Saving of wave files is not supported.", resGetFileName(prf));
}

BOOL CWAVFileType::MatchesFileName(const CString &strFileName) {
  return strMatchesWildcard(strFileName, "*.wav") || strMatchesWildcard(strFileName, "*.xwv");
}

BOOL CWAVFileType::RecognizeStream(CStream &strm) {
  // Counted from the current position, so the peek below cannot ask for more than is left.
  if (strm.GetSize() - strm.GetPos() < WAV_PEEK_SIZE) return FALSE;
  UBYTE aub[WAV_PEEK_SIZE];
  strm.Peek(aub, WAV_PEEK_SIZE);
  return wavIsChunkName(aub, "RIFF") && wavIsChunkName(aub + 8, "WAVE") && wavIsChunkName(aub + 12, "fmt ");
}

CResourceFile *CWAVFileType::LoadFile(CStream &strm) {
  CWaveFormat wf;
  // This throws for a file it refuses, so it comes before anything is allocated.
  wavReadFormat(strm, wf);
  CWaveSound *pws = memNew<CWaveSound>();
  pws->ws_strFileName = strm.GetName();
  pws->ws_wfFormat = wf;
  // Read once into a local: a maker exchanged meanwhile cannot turn null between the test and the
  // call.
  const FWaveResourceMaker pfMaker = Maker().load();
  // With a maker, pws belongs to it from here on and must not be touched again; only prs is used
  // below.
  CResource *prs = pfMaker != nullptr ? pfMaker(pws) : pws;
  CResourceFile *prf = memNew<CResourceFile>();
  prf->AddResource(prs, -1);
  return prf;
}

void CWAVFileType::ExportFile(CResourceFile *prf, EPlatform ePlatform, const CString &strTargetPath) {
  if (ePlatform != PLA_XBOX || prf == nullptr) {
    CResourceFileType::ExportFile(prf, ePlatform, strTargetPath);
    return;
  }
  // The folder has to exist before the encoder, a separate process, writes into it.
  filCreateDirectory(strFileDir(strTargetPath));
  RunEncoder(filGetSystemPath(prf->GetFileName()), filGetSystemPath(strTargetPath));
}

// The exchange is one step, so the returned maker is exactly the one replaced and can be put back
// later.
FWaveResourceMaker resSetWaveResourceMaker(FWaveResourceMaker pfMaker) { return Maker().exchange(pfMaker); }

CWAVFileType *resCreateWaveFileType() {
  static CWAVFileType *s_pft = memNew<CWAVFileType>();
  return s_pft;
}
