// Key/value lists: the input is up to five texts separated by NULs (a list, a name, a value, a delimiter and
// a text to expand), run through every list function.

#include "core/base/TextPrimitives.h"
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

TELMORA_FUZZ_TARGET(key_value_list) {
  const std::string strInput = fuzText(pubData, slSize);
  std::vector<std::string> astr(5);
  size_t iPart = 0;
  for (char ch : strInput) {
    if (ch == '\0') {
      if (++iPart == astr.size()) break;
      continue;
    }
    astr[iPart] += ch;
  }
  const std::string &strName = astr[1], &strValue = astr[2], &strText = astr[4];
  const std::string strDelimiter = astr[3].empty() ? std::string(";") : astr[3];
  CString strList = astr[0].c_str();
  (void)strFindListKey(strList, strName.c_str(), strDelimiter.c_str());
  (void)strGetListValue(strList, strName.c_str(), strDelimiter.c_str());
  (void)strExpandListValues(strText.c_str(), "%", "%", strList, strDelimiter.c_str());
  strSetListValue(strList, strName.c_str(), strValue.c_str(), strDelimiter.c_str());
  strRemoveListKey(strList, strName.c_str(), strDelimiter.c_str());
  // On a list built only through these functions, what was set is what is read back.
  const char chDelimiter = strDelimiter[0];
  if (chDelimiter == 0x1B || chDelimiter == '=' || strIsAlpha(chDelimiter)) return;
  CString strBuilt;
  strSetListValue(strBuilt, "Other", "x", strDelimiter.c_str());
  strSetListValue(strBuilt, strName.c_str(), strValue.c_str(), strDelimiter.c_str());
  if (std::string(strGetListValue(strBuilt, strName.c_str(), strDelimiter.c_str()).ConstData()) != strValue) {
    std::fprintf(stderr, "A value set in a list does not read back.\n");
    std::abort();
  }
}
