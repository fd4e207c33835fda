#include "core/base/CharTables.h"
#include "core/base/CodeGuard.h"
#include "core/base/TextPrimitives.h"

#include <cstring>
#include <string>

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

bool FindRecord(const char *strList, const char *strName, const char *strDelimiter, CListRecord &lr) {
  if (!IsUsableDelimiter(strDelimiter)) return false;
  const std::string strKey = Escape(strName, strDelimiter[0], true);
  lr.lr_iName = FindEscapedName(strList, strKey, strDelimiter);
  if (lr.lr_iName < 0) return false;
  const INDEX ctList = strLen(strList);
  const INDEX ctDelimiter = strLen(strDelimiter);
  lr.lr_iValue = lr.lr_iName + INDEX(strKey.size()) + ctDelimiter;
  if (strList[lr.lr_iValue] == '=') lr.lr_iValue++;
  const INDEX iDelimiter = strFind(strList + lr.lr_iValue, strDelimiter);
  // A record without its closing delimiter (a list made elsewhere) runs to the end.
  lr.lr_iValueEnd = iDelimiter < 0 ? ctList : lr.lr_iValue + iDelimiter;
  lr.lr_iEnd = iDelimiter < 0 ? ctList : lr.lr_iValueEnd + ctDelimiter;
  return true;
}

CString MakeString(const std::string &str) {
  if (str.empty()) return CString();
  return CString(str.data(), INDEX(str.size()));
}

CString TrimSpaces(const char *pch, INDEX ctBytes) {
  while (ctBytes > 0 && strIsSpace(pch[0])) {
    pch++;
    ctBytes--;
  }
  while (ctBytes > 0 && strIsSpace(pch[ctBytes - 1]))
    ctBytes--;
  return MakeString(std::string(pch, size_t(ctBytes)));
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

CString strExpandListValues(const char *strText, const char *strOpen, const char *strClose,
                            const char *strList, const char *strDelimiter) {
  const INDEX ctOpen = strLen(strOpen);
  const INDEX ctClose = strLen(strClose);
  if (ctOpen == 0 || ctClose == 0) return CString(strText);
  std::string strResult;
  const char *pch = strText;
  for (;;) {
    const char *pchOpen = std::strstr(pch, strOpen);
    const char *pchName = pchOpen == nullptr ? nullptr : pchOpen + ctOpen;
    const char *pchClose = pchName == nullptr ? nullptr : std::strstr(pchName, strClose);
    if (pchClose == nullptr) break;
    strResult.append(pch, pchOpen);
    const CString strName = TrimSpaces(pchName, INDEX(pchClose - pchName));
    CListRecord lr;
    if (!strName.IsEmpty() && FindRecord(strList, strName, strDelimiter, lr)) {
      strResult += Unescape(strList + lr.lr_iValue, lr.lr_iValueEnd - lr.lr_iValue, strDelimiter[0]);
      pch = pchClose + ctClose;
    } else {
      // The mark stays; a mark inside what it enclosed may still open a name.
      strResult.append(pchOpen, pchName);
      pch = pchName;
    }
  }
  strResult += pch;
  return MakeString(strResult);
}
