#pragma once
// Parsing a source text with a fresh compiler: the tree as its dump, and the error lines the parse logged.

#include "core/base/Console.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptCompiler.h"
#include "engine/script/ScriptTokens.h"

#include <memory>
#include <string>
#include <vector>

struct CParseOutcome {
  BOOL po_bOK = FALSE;
  std::string po_strDump;                 // the module root's children, one dump after the other
  std::vector<std::string> po_astrErrors; // error lines without their line ends
};

inline CParseOutcome tstParse(CScriptCompiler &sc, const std::string &strSource,
                              const char *strFileName = "test.ssc") {
  CParseOutcome po;
  CLogWatch lw;
  sc.LoadSourceText(strSource.data(), INDEX(strSource.size()), strFileName);
  scrSetLexerTables(*sc.sc_plexLexer);
  po.po_bOK = sc.ParseModule();
  const CScriptNode *pnRoot = sc.sc_apnParseResults[sc.sc_apnParseResults.Count() - 1];
  for (const CScriptNode *pn = pnRoot->FirstChild(); pn != nullptr; pn = pn->NextSibling()) {
    po.po_strDump += scrDumpTree(pn).ConstData();
  }
  for (const auto &line : lw.Find(" : error : ")) {
    std::string str = line.second;
    while (!str.empty() && str.back() == '\n')
      str.pop_back();
    po.po_astrErrors.push_back(str);
  }
  return po;
}
