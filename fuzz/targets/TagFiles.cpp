// An installer tag file read into a fresh instance, then every section it named asked for its condition and
// every value expanded: the texts come from the product's configuration archive, which the user can replace.

#include "core/io/Stream.h"
#include "fuzz/FuzzTarget.h"
#include "installer/InstallerInstance.h"

#include <exception>
#include <string>

TELMORA_FUZZ_TARGET(tag_files) {
  fuzRegisterMetadata();
  fuzStartGameRoot();
  CInstallerInstance inst;
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  // What was stored before a bad line stays and is asked below like the rest; the refusal is reported after.
  std::exception_ptr pexRefused;
  try {
    inst.LoadTagStream(strm, "Fuzz.ini", FALSE);
  } catch (const CException &) {
    pexRefused = std::current_exception();
  }
  // The input's own words are the names asked for: sections and references to variables.
  const std::string strText = fuzText(pubData, slSize);
  std::string strWord;
  for (char ch : strText + "\n") {
    if (ch == '\n' || ch == '[' || ch == ']' || ch == '=') {
      if (!strWord.empty() && strWord.size() < 64) {
        (void)inst.EvaluateCondition(strWord.c_str());
        (void)inst.ExpandVariables(("<" + strWord + ">").c_str());
      }
      strWord.clear();
      continue;
    }
    strWord += ch;
  }
  if (pexRefused) std::rethrow_exception(pexRefused);
}
