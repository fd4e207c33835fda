#include "core/io/LocaleTables.h"

#include "core/base/Console.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Timer.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/platform/Environment.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

CString str_strLocaleDir;
CString str_strCurrentLocale;
CString str_strTransPrefix;

namespace {

constexpr const char *LOCALE_SHIPPED_DIR = "Content/TelmoraKel2/Locales/";
constexpr size_t LOCALE_INDEX_BUCKETS = 5000;

// The engine's case-sensitive text hash, over a key that is not terminated.
struct CKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view strKey) const {
    ULONG ulHash = 0;
    for (const char ch : strKey) ulHash = ((ulHash << 4) | (ulHash >> 28)) + ULONG(SLONG(SBYTE(ch)));
    return ulHash;
  }
};

// For each key, the positions in the pair list of the pairs that hold it, the newest last.
using CKeyIndex = std::unordered_map<std::string, std::vector<INDEX>, CKeyHash, std::equal_to<>>;

struct CLoadedTable {
  CString lt_strFileName;
  INDEX lt_iFirstPair; // a table's pairs lie together in the pair list
  INDEX lt_ctPairs;
};

// Readers (strTranslate from any thread) take the lock shared; loading and unloading take it exclusively. The
// pair list only grows and a CString keeps its text buffer when the list moves it, so a text handed out stays
// valid after the lock is released.
struct CTranslationState {
  std::shared_mutex smx;
  CStaticStackArray<CTransString> atsPairs;
  std::unique_ptr<CKeyIndex> pIndex; // made by the first table load
  std::vector<CLoadedTable> altTables;
};

CTranslationState &State() {
  // Never destroyed: texts may be translated while other statics are destroyed.
  static CTranslationState *s_pState = new CTranslationState();
  return *s_pState;
}

const char *LookUpTranslation(const char *strKey, INDEX ctKeyBytes) {
  CTranslationState &st = State();
  std::shared_lock sl(st.smx);
  if (st.pIndex == nullptr) return nullptr;
  const auto it = st.pIndex->find(std::string_view(strKey, size_t(ctKeyBytes)));
  if (it == st.pIndex->end()) return nullptr;
  return st.atsPairs[it->second.back()].ts_strValue.ConstData();
}

// The caller holds the lock (either way).
const CLoadedTable *FindTable(const CTranslationState &st, const CString &strFileName) {
  for (const CLoadedTable &lt : st.altTables) {
    if (strCompare(lt.lt_strFileName, strFileName) == 0) return &lt;
  }
  return nullptr;
}

void EnsureIndex() {
  CTranslationState &st = State();
  {
    std::unique_lock ul(st.smx);
    if (st.pIndex != nullptr) return;
    st.pIndex = std::make_unique<CKeyIndex>();
    st.pIndex->reserve(LOCALE_INDEX_BUCKETS);
  }
  strSetTranslationHook(LookUpTranslation);
}

CString ReplaceLineFeedEscapes(const CString &strLine) {
  if (strFind(strLine, "\\n") == -1) return strLine;
  std::string str;
  for (const char *pch = strLine.ConstData(); *pch != 0; pch++) {
    if (pch[0] == '\\' && pch[1] == 'n') {
      str += '\n';
      pch++;
    } else {
      str += *pch;
    }
  }
  return CString(str.c_str(), INDEX(str.size()));
}

// Reads the pairs of a table file; false when its first line holds no entry count.
bool ReadPairs(CStream &strm, const CString &strFileName, std::vector<CTransString> &atsPairs) {
  SLONG slCount = 0;
  if (ScanF(strm, "%1\n", &slCount) < 0) {
    conWarning("Missing entries number from the '%1' translation table.\n", strFileName);
    return false;
  }
  // The count only sizes the list, and the file says it: every pair takes at least its "=", so no more are
  // reserved than the rest of the file can hold.
  const SQUAD sqRoom = std::max<SQUAD>(strm.GetSize() - strm.GetPos(), 0);
  const size_t ctReserved = size_t(std::clamp<SQUAD>(slCount, 0, sqRoom));
  atsPairs.reserve((ctReserved + 15) / 16 * 16);
  while (!strm.IsAtEOF()) {
    const CString strLine = ReplaceLineFeedEscapes(strm.GetLine());
    const INDEX iEquals = strFindChar(strLine, '=');
    if (iEquals == -1) continue;
    atsPairs.emplace_back(strLeft(strLine, iEquals), str_strTransPrefix + (strLine.ConstData() + iEquals + 1));
  }
  return true;
}

bool HasSameFirstTwoLetters(const char *str1, const char *str2) {
  if (strLen(str1) < 2 || strLen(str2) < 2) return false;
  return strCompareNoCase(strLeft(str1, 2), strLeft(str2, 2)) == 0;
}

// The language code of a listed file that is a variant of stem + extension ("ReadMe" and ".html" for
// "Docs/ReadMe_DEU.html" give "DEU"); false for any other file.
bool GetVariantCode(const CString &strListed, const CString &strStem, const CString &strExt, CString &strCode) {
  if (strListed.GetChar(strListed.Length() - 1) == '/') return false;
  if (strCompareNoCase(strFileExt(strListed), strExt) != 0) return false;
  const CString strName = strFileName(strListed);
  const CString strPrefix = strStem + "_";
  if (!strHasPrefix(strName, strPrefix) || strName.Length() == strPrefix.Length()) return false;
  strCode = strName.ConstData() + strPrefix.Length();
  return true;
}

} // namespace

// ---- pairs ----------------------------------------------------------------------------------------------

CTransString CTransString::MakeNew() {
  const ULONG ulLow = ULONG(UQUAD(timGetTime().value) & 0xFFFFFFFFu);
  return CTransString(strPrintF("%1", fmtSpec(ulLow, "08X")), "");
}

void CTransString::Clear() {
  ts_strHeader.Clear();
  ts_strValue.Clear();
}

// ---- the language ---------------------------------------------------------------------------------------

CString strGetLocaleDir() {
  if (str_strCurrentLocale.IsEmpty()) return str_strLocaleDir;
  return str_strLocaleDir + str_strCurrentLocale + "/";
}

void strSelectLocale() {
  const CString strLanguage = sysGetLanguageAbbreviation();
  const CStaticStackArray<CString> astrListed = filFindFiles(str_strLocaleDir, "*");
  CString strChosen;
  for (const CString &strListed : astrListed) {
    const CString strName = strDirName(strListed);
    if (!strName.IsEmpty() && strCompareNoCase(strName, strLanguage) == 0) {
      strChosen = strName;
      break;
    }
  }
  for (INDEX i = 0; strChosen.IsEmpty() && i < astrListed.Count(); i++) {
    const CString strName = strDirName(astrListed[i]);
    if (HasSameFirstTwoLetters(strName, strLanguage)) strChosen = strName;
  }
  str_strCurrentLocale = strChosen;
}

// ---- tables ---------------------------------------------------------------------------------------------

void strLoadTransTablesFrom(const CString &strDir) {
  const CString strFolder = strDir.IsEmpty() ? CString(LOCALE_SHIPPED_DIR) : strDir;
  CStaticStackArray<CString> astrTables;
  if (strCompareNoCase(strFolder, LOCALE_SHIPPED_DIR) == 0) {
    astrTables = filFindFiles(strFolder, "*.tbl");
  } else {
    // A language's tables lie at the relative paths of the files that they translate, however deep.
    filFindFilesRecursive(strFolder, "*.tbl", astrTables);
  }
  for (const CString &strTable : astrTables) strLoadTransTable(strTable);
}

void strLoadTransTable(const CString &strFileName) {
  CTranslationState &st = State();
  {
    std::shared_lock sl(st.smx);
    if (FindTable(st, strFileName) != nullptr) return;
  }
  CStream strm;
  strm.OpenToMemory(strFileName);
  strm.DetectTextEncoding();
  EnsureIndex();
  std::vector<CTransString> atsNew;
  if (!ReadPairs(strm, strFileName, atsNew)) return;

  std::unique_lock ul(st.smx);
  CLoadedTable lt{strFileName, st.atsPairs.Count(), INDEX(atsNew.size())};
  const INDEX ctNeeded = st.atsPairs.Count() + lt.lt_ctPairs;
  if (ctNeeded > st.atsPairs.ssa_ctAllocated) st.atsPairs.Resize((ctNeeded + 15) / 16 * 16);
  for (CTransString &ts : atsNew) {
    (*st.pIndex)[std::string(ts.ts_strHeader.ConstData())].push_back(st.atsPairs.Count());
    st.atsPairs.Push(ts);
  }
  st.altTables.push_back(lt);
}

void strUnloadTransTable(const CString &strFileName) {
  CTranslationState &st = State();
  std::unique_lock ul(st.smx);
  const CLoadedTable *plt = FindTable(st, strFileName);
  if (plt == nullptr || st.pIndex == nullptr) return;
  for (INDEX iPair = plt->lt_iFirstPair; iPair < plt->lt_iFirstPair + plt->lt_ctPairs; iPair++) {
    const auto it = st.pIndex->find(std::string_view(st.atsPairs[iPair].ts_strHeader.ConstData()));
    if (it == st.pIndex->end()) continue;
    std::vector<INDEX> &aiPairs = it->second;
    for (size_t i = aiPairs.size(); i-- > 0;) {
      if (aiPairs[i] != iPair) continue;
      aiPairs.erase(aiPairs.begin() + std::ptrdiff_t(i));
      break;
    }
    if (aiPairs.empty()) st.pIndex->erase(it);
  }
  st.altTables.erase(st.altTables.begin() + (plt - st.altTables.data()));
}

void strReloadTransTables(const CString &strLocale) {
  str_strCurrentLocale = strLocale;
  std::vector<CString> astrLoaded;
  {
    std::shared_lock sl(State().smx);
    for (const CLoadedTable &lt : State().altTables) astrLoaded.push_back(lt.lt_strFileName);
  }
  for (const CString &strTable : astrLoaded) strUnloadTransTable(strTable);
  strLoadTransTablesFrom(strGetLocaleDir());
}

// ---- localized files ------------------------------------------------------------------------------------

CString strLocalizeFileName(const CString &strPath) {
  const CString strExt = strFileExt(strPath);
  CString strStem = strFileName(strPath);
  CString strOwnCode;
  if (strMatchesWildcard(strStem, "*_???")) {
    strOwnCode = strRight(strStem, 3);
    strStem = strLeft(strStem, strStem.Length() - 4);
  }
  const CStaticStackArray<CString> astrListed = filFindFiles(strFileDir(strPath), "*");
  CString strCode;
  for (const CString &strListed : astrListed) {
    if (!GetVariantCode(strListed, strStem, strExt, strCode)) continue;
    if (strCompareNoCase(strCode, str_strCurrentLocale) == 0) return strListed;
  }
  for (const CString &strListed : astrListed) {
    if (!GetVariantCode(strListed, strStem, strExt, strCode)) continue;
    if (HasSameFirstTwoLetters(strCode, str_strCurrentLocale) && !HasSameFirstTwoLetters(strCode, strOwnCode)) {
      return strListed;
    }
  }
  return strPath;
}
