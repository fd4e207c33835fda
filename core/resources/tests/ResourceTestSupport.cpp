/*
 * Registers the test resource classes with the metadata and implements a handler for a small text
 * format. Recognising a stream only peeks at its signature, so that loading can then read it from
 * the start, skip the signature and turn each ID and name into a resource. Saving writes the same
 * layout back. The journal is one list per process, and events are appended in the order they are
 * reported.
 */
#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

MD_MODULE("ResourcesTest");

MD_BEGIN_CLASS(CRtResource, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CRtTexture, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CRtStaticTexture, CRtTexture, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CRtSound, CResource, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CRtFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

CRtResource::~CRtResource() {
  // The counter belongs to the caller and must outlive the resource; without one nothing is
  // counted.
  if (rr_pctDestroyed != nullptr) (*rr_pctDestroyed)++;
}

void rtRegisterTestClasses() {
  // As the core main does: the core's types first, so that every test sees them whichever runs first.
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  mdRunRegistrations("ResourcesTest");
}

void CRtFileType::Save(CResourceFile *prf) {
  // Counted before the throw, so a failed save counts as well.
  ft_ctSaves++;
  if (ft_bThrowOnSave) errThrowF("Disk full while saving %1.", prf->GetFileName());
  std::string strText = ft_strSignature.ConstData();
  for (const CResource *prs : prf->rf_crsShared) {
    strText += "\n" + std::to_string(prs->rs_iID) + " " + prs->GetName().ConstData();
  }
  CStream strm;
  strm.Open(prf->GetFileName(), "w");
  strm.Write(strText.data(), SLONG(strText.size()));
  strm.Close();
}

BOOL CRtFileType::MatchesFileName(const CString &strFileName) { return strMatchesWildcard(strFileName, "*.rtx"); }

BOOL CRtFileType::RecognizeStream(CStream &strm) {
  if (ft_bThrowOnRecognize) errThrowF("Handler %1 cannot look at %2.", ft_strSignature, strm.GetName());
  if (strm.GetSize() < 4) return FALSE;
  // The fifth byte stays zero and ends the text for the comparison.
  char achSignature[5] = {};
  strm.Peek(achSignature, 4);
  return ft_strSignature == achSignature;
}

CResourceFile *CRtFileType::LoadFile(CStream &strm) {
  ft_ctLoads++;
  std::string strText(size_t(strm.GetSize()), '\0');
  strm.Read(strText.data(), SLONG(strText.size()));
  CResourceFile *prf = memNew<CResourceFile>();
  // substr throws for a text shorter than 4 bytes; RecognizeStream turns such streams down.
  std::istringstream iss(strText.substr(4));
  INDEX iID = 0;
  std::string strName;
  // Names end at white space: "3 Red Rock" adds Red with ID 3, then stops at Rock, which is no
  // number.
  while (iss >> iID >> strName) {
    CRtResource *prs = memNew<CRtResource>();
    prf->AddResource(prs, iID);
    prs->SetName(strName.c_str());
  }
  return prf;
}

std::vector<std::string> &rtJournal() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The shared test modules report their events here: the test program exports its symbols to them.
extern "C" void rtSharedModuleEvent(const char *strEvent) { rtJournal().push_back(strEvent); }

std::vector<std::string> rtLogLines(const std::string &strFile) {
  std::vector<std::string> astr;
  EXPECT_EQ(strFile.substr(0, 3), "\xef\xbb\xbf");
  size_t iStart = 3;
  while (iStart < strFile.size()) {
    size_t iEnd = strFile.find("\r\n", iStart);
    // A last line without a line end runs to the end of the text.
    if (iEnd == std::string::npos) iEnd = strFile.size();
    astr.push_back(strFile.substr(iStart, iEnd - iStart));
    iStart = iEnd + 2;
  }
  return astr;
}

