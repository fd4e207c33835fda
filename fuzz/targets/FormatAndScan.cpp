// The formatter and the scanner with format strings from outside: the input is a format, a NUL, a text, a
// NUL and the width/precision field of some arguments (its first three bytes). The format prints a set of arguments
// of each kind (some with that field), then scans the text into places of each kind (some with that field).

#include "core/base/Formatter.h"
#include "core/base/String.h"
#include "fuzz/FuzzTarget.h"

#include <string>

TELMORA_FUZZ_TARGET(format_and_scan) {
  const std::string strInput = fuzText(pubData, slSize);
  std::string astr[3];
  size_t iPart = 0;
  for (char ch : strInput) {
    if (ch == '\0' && iPart < 2) {
      iPart++;
      continue;
    }
    astr[iPart] += ch;
  }
  const std::string &strFormat = astr[0], &strText = astr[1];
  // Width/precision fields are written in the code, never read from outside: a short one stands for every field the
  // code can hold, without widths of millions.
  const std::string strSpec = astr[2].substr(0, 3);

  const CString strPrinted =
      strPrintF(strFormat.c_str(), INDEX(-42), 3.5f, "text", ULONG(0xFFFFFFFF), SQUAD(-1) * 1099511627776LL, 'c',
                CString("string"), fmtSpec(INDEX(77), strSpec.c_str()), fmtSpec(-0.125f, strSpec.c_str()),
                fmtSpec("field", strSpec.c_str()), fmtSpec(UQUAD(12345678901234ULL), strSpec.c_str()));
  (void)strPrinted;

  INDEX i = 0, iSpec = 0;
  FLOAT f = 0, fSpec = 0;
  CString str, strSpecText;
  ULONG ul = 0;
  SQUAD sq = 0;
  UQUAD uq = 0;
  (void)strScanF(strText.c_str(), strFormat.c_str(), &i, &f, &str, &ul, &sq, &uq, fmtSpec(&iSpec, strSpec.c_str()),
                 fmtSpec(&fSpec, strSpec.c_str()), fmtSpec(&strSpecText, strSpec.c_str()));
}
