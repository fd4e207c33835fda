/*
 * Holds one copy of the option text, which each corHasOption call searches afresh.
 */
#include "core/startup/Options.h"

#include "core/base/String.h"
#include "core/base/TextPrimitives.h"

namespace {

CString &OptionString() {
  static CString s_strOptions;
  return s_strOptions;
}

} // namespace

void corSetOptions(const char *strOptions) { OptionString() = strOptions; }

const char *corGetOptions() { return OptionString().ConstData(); }

// A match at the start gives position 0, hence >= 0.
BOOL corHasOption(const char *strWord) { return strFindNoCase(corGetOptions(), strWord) >= 0; }
