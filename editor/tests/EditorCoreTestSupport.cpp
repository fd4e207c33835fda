/*
 * Registers the test classes and carries a note to disk and back. Save writes a five-byte header
 * and the text of the default resource, RecognizeStream looks for the same header, and LoadFile
 * drops it and wraps the rest in a new file. The header is spelled out in Save and RecognizeStream
 * and its length in LoadFile, so all three must change together.
 */
#include "editor/tests/EditorCoreTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/resources/ResourceFile.h"
#include "gui/testing/GuiTestFixture.h"

#include <stdexcept>

// The same name is passed to mdRunRegistrations in ecRegisterClasses.
MD_MODULE("EditorCoreTest");

MD_BEGIN_CLASS(CEcShape, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcCircle, CEcShape, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcSquare, CEcShape, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcSound, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcStandIn, CSmartObject, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcNote, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CEcNoteFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

BOOL CEcNoteFileType::CanSave(CResourceFile *prf) {
  const Ptr<CResource> prs = prf->GetDefaultResource();
  // Save casts the default resource to CEcNote without a check, so it relies on this test for null
  // and for other classes.
  return prs.Get() != nullptr && mdtIsDerivedFrom(prs->mdGetDataType(), CEcNote::md_pdtClassType);
}

void CEcNoteFileType::Save(CResourceFile *prf) {
  // Counted before anything can throw, so failed saves count too.
  nft_ctSaves++;
  if (nft_fnDuringSave) nft_fnDuringSave();
  if (nft_eSave == NS_THROW_ENGINE) errThrowF("Disk full while saving %1.", prf->GetFileName());
  if (nft_eSave == NS_THROW_OTHER) throw std::runtime_error("out of something");
  const Ptr<CResource> prs = prf->GetDefaultResource();
  const std::string strBytes = std::string("NOTE\n") + static_cast<CEcNote *>(prs.Get())->nt_strText.ConstData();
  if (nft_eSave == NS_REPLACE_ITSELF) {
    const CString strOwn = prf->GetFileName() + ".own";
    CStream strm;
    strm.Open(strOwn, "w");
    strm.Write(strBytes.data(), SLONG(strBytes.size()));
    // Closed before the replace, so the complete bytes are in the ".own" file when it takes over
    // the name.
    strm.Close();
    filReplaceFile(strOwn, prf->GetFileName());
    return;
  }
  CStream strm;
  strm.Open(prf->GetFileName(), "w");
  if (nft_eSave == NS_HALF_THEN_THROW) {
    // The division rounds down: text "ab" makes 7 bytes, of which 3, "NOT", are written.
    strm.Write(strBytes.data(), SLONG(strBytes.size() / 2));
    strm.Close();
    errThrowF("Lost the rest of %1.", prf->GetFileName());
  }
  strm.Write(strBytes.data(), SLONG(strBytes.size()));
  strm.Close();
}

BOOL CEcNoteFileType::MatchesFileName(const CString &strFileName) { return strMatchesWildcard(strFileName, "*.note"); }

BOOL CEcNoteFileType::RecognizeStream(CStream &strm) {
  if (strm.GetSize() < 5) return FALSE;
  // The sixth byte stays zero and ends the string built from the five peeked ones.
  char ach[6] = {};
  strm.Peek(ach, 5);
  return std::string(ach) == "NOTE\n";
}

CResourceFile *CEcNoteFileType::LoadFile(CStream &strm) {
  std::string strBytes(size_t(strm.GetSize()), '\0');
  strm.Read(strBytes.data(), SLONG(strBytes.size()));
  CEcNote *pnt = memNew<CEcNote>();
  // "NOTE\nhi" gives "hi" and a bare header gives an empty text; under five bytes substr throws.
  pnt->nt_strText = strBytes.substr(5).c_str();
  CResourceFile *prf = memNew<CResourceFile>();
  prf->AddResource(pnt, -1);
  return prf;
}

void ecRegisterClasses() {
  // The static's initialiser runs on the first call only, so repeated calls register nothing
  // twice.
  static const bool s_bRegistered = [] {
    gtfRegisterMetadata();
    mdRunRegistrations("EditorCoreTest");
    return true;
  }();
  (void)s_bRegistered;
}

CResourceFile *ecNewNoteFile(const char *strPath, const char *strText) {
  CResourceFile *prf = memNew<CResourceFile>();
  prf->SetFileName(strPath);
  CEcNote *pnt = memNew<CEcNote>();
  pnt->nt_strText = strText;
  prf->AddResource(pnt, -1);
  return prf;
}

void ecSetNoteText(CResourceFile *prf, const char *strText) {
  static_cast<CEcNote *>(prf->GetDefaultResource().Get())->nt_strText = strText;
}
