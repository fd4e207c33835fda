// The lexer's stream entry point: the lexer itself lives below the streams and lexes a text, so the stream is
// read here and handed over as one.

#include "core/base/Lexer.h"

#include "core/base/StaticArray.h"
#include "core/io/Stream.h"

void CLexer::SetSource(CStream &strm) {
  CStaticArray<UBYTE> aubBytes;
  strm.ReadAll(aubBytes);
  SetSourceText(reinterpret_cast<const char *>(aubBytes.sa_pElements), aubBytes.Count(), strm.GetName());
}
