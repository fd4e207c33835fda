#include "core/base/CharTables.h"
#include "core/base/CodeGuard.h"
#include "core/base/TextPrimitives.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// A list is  name D "=" value D  repeated. Stored names and values never hold the delimiter's first byte (it
// is escaped), so every delimiter in a list is a real one and a value cannot end its record early or forge
// another. Names never begin with "=" (escaped too), so D name D cannot be matched by D "=" value D. The
// escape codes are lower-case letters and no other byte folds to the escape byte, so comparing escaped names
// ignoring case gives the same answer as comparing the names themselves.

namespace {

constexpr char CH_ESCAPE = 0x1B;
constexpr char CH_CODEDELIMITER = 'd';
constexpr char CH_CODEESCAPE = 'e';
constexpr char CH_CODEEQUALS = 'q';

bool IsUsableDelimiter(const char *strDelimiter) {
  const char ch = strDelimiter[0];
  if (ch != 0 && ch != CH_ESCAPE && ch != '=' && !strIsAlpha(ch)) return true;
  DBG_CODEGUARD_ONCE();
  return false;
}

std::string Escape(const char *str, char chDelimiter, bool bName) {
  std::string strEscaped;
  for (; *str != 0; str++) {
    char chCode = 0;
    if (*str == chDelimiter)
      chCode = CH_CODEDELIMITER;
    else if (*str == CH_ESCAPE)
      chCode = CH_CODEESCAPE;
    else if (*str == '=' && bName)
      chCode = CH_CODEEQUALS;
    if (chCode == 0) {
      strEscaped += *str;
    } else {
      strEscaped += CH_ESCAPE;
      strEscaped += chCode;
    }
  }
  return strEscaped;
}

std::string Unescape(const char *pch, INDEX ctBytes, char chDelimiter) {
  std::string str;
  for (INDEX i = 0; i < ctBytes; i++) {
    const char chCode = i + 1 < ctBytes && pch[i] == CH_ESCAPE ? pch[i + 1] : 0;
    char chPlain = 0;
    if (chCode == CH_CODEDELIMITER)
      chPlain = chDelimiter;
    else if (chCode == CH_CODEESCAPE)
      chPlain = CH_ESCAPE;
    else if (chCode == CH_CODEEQUALS)
      chPlain = '=';
    if (chPlain == 0) {
      str += pch[i]; // a byte of its own, or an escape this code never wrote
    } else {
      str += chPlain;
      i++;
    }
  }
  return str;
}

// A name's record: the name at [iName, iValue), the value (after its "=") at [iValue, iValueEnd), the
// record ending at iEnd (past the value's delimiter).
struct CListRecord {
  INDEX lr_iName = -1;
  INDEX lr_iValue = 0;
  INDEX lr_iValueEnd = 0;
  INDEX lr_iEnd = 0;
};

INDEX FindEscapedName(const char *strList, const std::string &strKey, const char *strDelimiter) {
  const std::string strDelim(strDelimiter);
  if (strHasPrefix(strList, (strKey + strDelim).c_str())) return 0;
  const INDEX i = strFindNoCase(strList, (strDelim + strKey + strDelim).c_str());
  return i < 0 ? -1 : i + INDEX(strDelim.size());
}

// The record whose escaped name, ctKey bytes long, begins at iName.
void RecordAt(const char *strList, INDEX iName, INDEX ctKey, const char *strDelimiter, CListRecord &lr) {
  lr.lr_iName = iName;
  const INDEX ctList = strLen(strList);
  const INDEX ctDelimiter = strLen(strDelimiter);
  lr.lr_iValue = lr.lr_iName + ctKey + ctDelimiter;
  if (strList[lr.lr_iValue] == '=') lr.lr_iValue++;
  const INDEX iDelimiter = strFind(strList + lr.lr_iValue, strDelimiter);
  // A record without its closing delimiter (a list made elsewhere) runs to the end.
  lr.lr_iValueEnd = iDelimiter < 0 ? ctList : lr.lr_iValue + iDelimiter;
  lr.lr_iEnd = iDelimiter < 0 ? ctList : lr.lr_iValueEnd + ctDelimiter;
}

bool FindRecord(const char *strList, const char *strName, const char *strDelimiter, CListRecord &lr) {
  if (!IsUsableDelimiter(strDelimiter)) return false;
  const std::string strKey = Escape(strName, strDelimiter[0], true);
  const INDEX iName = FindEscapedName(strList, strKey, strDelimiter);
  if (iName < 0) return false;
  RecordAt(strList, iName, INDEX(strKey.size()), strDelimiter, lr);
  return true;
}

std::string FoldCase(std::string str) {
  for (char &ch : str) ch = strLowerChar(ch);
  return str;
}

// The names of a list, found once for a pass that looks up many: each escaped name (case folded) gives where
// its first record begins, as FindRecord's search would find it. A name is a segment ended by the delimiter
// that does not begin with "=" (that is a value).
struct CListNames {
  std::unordered_map<std::string, INDEX> ln_mapFirst;
  size_t ln_ctLongest = 0;

  CListNames(const char *strList, const char *strDelimiter) {
    const size_t ctDelimiter = std::strlen(strDelimiter);
    const char *pchSegment = strList;
    for (;;) {
      const char *pchEnd = std::strstr(pchSegment, strDelimiter);
      if (pchEnd == nullptr) break;
      if (pchSegment[0] != '=') {
        const size_t ct = size_t(pchEnd - pchSegment);
        ln_mapFirst.emplace(FoldCase(std::string(pchSegment, ct)), INDEX(pchSegment - strList));
        if (ct > ln_ctLongest) ln_ctLongest = ct;
      }
      pchSegment = pchEnd + ctDelimiter;
    }
  }
};

CString MakeString(const std::string &str) {
  if (str.empty()) return CString();
  return CString(str.data(), INDEX(str.size()));
}

} // namespace

INDEX strFindListKey(const char *strList, const char *strName, const char *strDelimiter) {
  CListRecord lr;
  return FindRecord(strList, strName, strDelimiter, lr) ? lr.lr_iName : -1;
}

CString strGetListValue(const char *strList, const char *strName, const char *strDelimiter) {
  CListRecord lr;
  if (!FindRecord(strList, strName, strDelimiter, lr)) return CString();
  return MakeString(Unescape(strList + lr.lr_iValue, lr.lr_iValueEnd - lr.lr_iValue, strDelimiter[0]));
}

void strRemoveListKey(CString &strList, const char *strName, const char *strDelimiter) {
  // Every record of the name goes, should a list made elsewhere hold more than one.
  CListRecord lr;
  while (FindRecord(strList, strName, strDelimiter, lr)) {
    std::string strRest(strList.ConstData(), size_t(lr.lr_iName));
    strRest.append(strList.ConstData() + lr.lr_iEnd);
    strList = MakeString(strRest);
  }
}

void strSetListValue(CString &strList, const char *strName, const char *strValue, const char *strDelimiter) {
  if (!IsUsableDelimiter(strDelimiter)) return;
  strRemoveListKey(strList, strName, strDelimiter);
  const char chDelimiter = strDelimiter[0];
  std::string strRecord = Escape(strName, chDelimiter, true);
  strRecord += strDelimiter;
  strRecord += '=';
  strRecord += Escape(strValue, chDelimiter, false);
  strRecord += strDelimiter;
  strAppend(strList, strRecord.c_str());
}

BOOL strExpandListValuesBounded(const char *strText, const char *strOpen, const char *strClose, const char *strList,
                                const char *strDelimiter, INDEX ctMaxLength, CString &strResult) {
  const INDEX ctOpen = strLen(strOpen);
  const INDEX ctClose = strLen(strClose);
  const size_t ctMax = size_t(ctMaxLength);
  if (ctOpen == 0 || ctClose == 0 || !IsUsableDelimiter(strDelimiter)) {
    if (std::strlen(strText) > ctMax) return FALSE;
    strResult = strText;
    return TRUE;
  }
  // Every mark is tried as the start of a name, so a text of many marks asks for many names: look them up in
  // an index of the list instead of searching the list each time, and find each closing mark once for all
  // the marks before it. The work stays in proportion to the text, whatever it holds.
  const CListNames ln(strList, strDelimiter);
  std::string strExpanded;
  const char *pch = strText;
  // Marks are searched for within the text's known end: a search that measures the rest of the text first
  // (as a checked strstr does) would make a text of many marks quadratic.
  const std::string_view svText(strText);
  const auto Find = [&](const char *pchFrom, const char *strMark, INDEX ctMark) -> const char * {
    const size_t i = svText.find(std::string_view(strMark, size_t(ctMark)), size_t(pchFrom - strText));
    return i == std::string_view::npos ? nullptr : strText + i;
  };
  const char *pchClose = nullptr;
  const char *pchNameEnd = nullptr; // the closing mark with the spaces before it left out
  // A text that a variable doubled names the same few variables thousands of times: what each name (as it is
  // written in the text) expands to is worked out once, none when the list has no record of it.
  std::unordered_map<std::string_view, std::optional<std::string>> mapValues;
  for (;;) {
    const char *pchOpen = Find(pch, strOpen, ctOpen);
    if (pchOpen == nullptr) break;
    const char *pchName = pchOpen + ctOpen;
    if (pchClose == nullptr || pchClose < pchName) {
      pchClose = Find(pchName, strClose, ctClose);
      if (pchClose == nullptr) break;
      pchNameEnd = pchClose;
      while (pchNameEnd > pchName && strIsSpace(pchNameEnd[-1])) pchNameEnd--;
    }
    strExpanded.append(pch, pchOpen);
    const char *pchNameStart = pchName;
    while (pchNameStart < pchNameEnd && strIsSpace(pchNameStart[0])) pchNameStart++;
    const size_t ctName = pchNameStart < pchNameEnd ? size_t(pchNameEnd - pchNameStart) : 0;
    bool bFound = false;
    // Escaping never shortens a name: a longer one has no record.
    if (ctName > 0 && ctName <= ln.ln_ctLongest) {
      const std::string_view svName(pchNameStart, ctName);
      auto itValue = mapValues.find(svName);
      if (itValue == mapValues.end()) {
        std::optional<std::string> ostrValue;
        const std::string strKey = Escape(std::string(svName).c_str(), strDelimiter[0], true);
        const auto it = ln.ln_mapFirst.find(FoldCase(strKey));
        if (it != ln.ln_mapFirst.end()) {
          CListRecord lr;
          RecordAt(strList, it->second, INDEX(strKey.size()), strDelimiter, lr);
          ostrValue = Unescape(strList + lr.lr_iValue, lr.lr_iValueEnd - lr.lr_iValue, strDelimiter[0]);
        }
        itValue = mapValues.emplace(svName, std::move(ostrValue)).first;
      }
      if (itValue->second.has_value()) {
        strExpanded += *itValue->second;
        pch = pchClose + ctClose;
        bFound = true;
      }
    }
    if (!bFound) {
      // The mark stays; a mark inside what it enclosed may still open a name.
      strExpanded.append(pchOpen, pchName);
      pch = pchName;
    }
    if (strExpanded.size() > ctMax) return FALSE;
  }
  strExpanded += pch;
  if (strExpanded.size() > ctMax) return FALSE;
  strResult = MakeString(strExpanded);
  return TRUE;
}

CString strExpandListValues(const char *strText, const char *strOpen, const char *strClose,
                            const char *strList, const char *strDelimiter) {
  CString strResult;
  strExpandListValuesBounded(strText, strOpen, strClose, strList, strDelimiter, 0x7FFFFFFF, strResult);
  return strResult;
}
