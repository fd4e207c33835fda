/*
 * Reads TGA files into the resource system: RecognizeStream tests the first bytes, and LoadFile
 * decodes the whole stream into an image and wraps the resulting resource in a new file. A maker
 * installed through resSetTGAResourceMaker may turn the image into another resource. Saving is not
 * offered.
 */
#include "core/resources/TGAFileType.h"

#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/TgaDecoder.h"

#include <atomic>

MD_MODULE("Core");

MD_BEGIN_CLASS(CTGAFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

constexpr SLONG TGA_PEEK_SIZE = 7;

// A static inside a function is built on first use, so a maker can be installed during static
// initialisation.
std::atomic<FTGAResourceMaker> &Maker() {
  static std::atomic<FTGAResourceMaker> s_pfMaker{nullptr};
  return s_pfMaker;
}

} // namespace

BOOL CTGAFileType::CanSave(CResourceFile *) { return FALSE; }

void CTGAFileType::Save(CResourceFile *) {}

BOOL CTGAFileType::MatchesFileName(const CString &strFileName) { return strMatchesWildcard(strFileName, "*.tga"); }

BOOL CTGAFileType::RecognizeStream(CStream &strm) {
  // The seven bytes must be there before the peek. A start of 0 0 2 0 0 0 0 is accepted; a third
  // byte of 10 is not.
  if (strm.GetSize() - strm.GetPos() < TGA_PEEK_SIZE) return FALSE;
  UBYTE aub[TGA_PEEK_SIZE];
  strm.Peek(aub, TGA_PEEK_SIZE);
  if (aub[0] != 0 || aub[1] != 0 || (aub[2] != 2 && aub[2] != 3)) return FALSE;
  return aub[3] == 0 && aub[4] == 0 && aub[5] == 0 && aub[6] == 0;
}

CResourceFile *CTGAFileType::LoadFile(CStream &strm) {
  const CString strFileName = strm.GetName();
  CStaticArray<UBYTE> aubFile;
  strm.ReadAll(aubFile);
  CImage *pimg = memNew<CImage>();
  try {
    imgDecodeTGA(aubFile.sa_pElements, aubFile.sa_ctCount, strFileName, pimg->img_acolPixels, pimg->img_ctWidth,
                 pimg->img_ctHeight, pimg->img_bAlpha);
  } catch (...) {
    // No file holds the image yet, so a failed decode must delete it here before the exception
    // goes on.
    memDeleteObject(pimg);
    throw;
  }
  aubFile.Clear();
  const FTGAResourceMaker pfMaker = Maker().load();
  CResource *prs = pfMaker != nullptr ? pfMaker(pimg) : pimg;
  CResourceFile *prf = memNew<CResourceFile>();
  prf->AddResource(prs, -1);
  return prf;
}

FTGAResourceMaker resSetTGAResourceMaker(FTGAResourceMaker pfMaker) { return Maker().exchange(pfMaker); }

CTGAFileType *resCreateTGAFileType() {
  static CTGAFileType *s_pft = memNew<CTGAFileType>();
  return s_pft;
}
