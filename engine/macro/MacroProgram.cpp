/*
 * Turns macro text into a list of functions, comments, blank lines and error entries, and writes
 * that list back as text. ParseText empties the program, reads entries until the input ends, logs
 * the errors, links the functions and then writes the source anew, so the text kept is the written
 * form and not the input. A fault does not stop the parse: the text it spoils is kept in an error
 * entry or an error body and reading goes on after it. The program owns the numbers of its errors
 * and gives them back when it parses again or is destroyed.
 */
#include "engine/macro/MacroProgram.h"

#include "engine/macro/MacroParse.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/meta/TypeTable.h"

#include <memory>

namespace {

// Newlines are taken out before the trim, so spaces that stood in front of a line end are trimmed
// too: "foo \n" becomes "foo".
CString Trimmed(const CString &str) {
  CString strCopy = str;
  strCopy.ReplaceSubstr("\n", "");
  strCopy.TrimSpaces();
  return strCopy;
}

// Whatever happens inside, the parse state is cleared when the parse ends.
struct CParseScope {
  // The shared parse state points at this lexer; the destructor body clears that pointer before
  // the member itself is destroyed.
  CLexer cps_lex;
  CParseScope(CMacroProgram *pmp, const CString &strText, const CString &strFileName) {
    macPrepareLexer(cps_lex, strText, strFileName);
    macSetParserLexer(&cps_lex);
    macSetCurrentProgram(pmp);
    macSetHintClass(nullptr);
  }
  // The state is cleared, not put back to what it was, so a parse must not be started inside
  // another one.
  ~CParseScope() {
    macSetParserLexer(nullptr);
    macSetCurrentProgram(nullptr);
    macSetHintClass(nullptr);
  }
  CParseScope(const CParseScope &) = delete;
  CParseScope &operator=(const CParseScope &) = delete;
};

} // namespace

// -------------------------------------------------------------------------------------------------- functions

void CMacroFunction::WriteSource(CMacroSource &msrc) {
  // A missing name or hint class is written as a question mark, which Parse accepts in the same
  // place and reads back as empty.
  msrc.Append("Macro ");
  msrc.AppendMarked(memNew<CMacroProgramSourceMarker>(), mf_idName.IsEmpty() ? "?" : mf_idName.ConstData());
  msrc.Append(" ");
  msrc.AppendMarked(memNew<CThisHintSourceMarker>(), mf_idHintClass.IsEmpty() ? "?" : mf_idHintClass.ConstData());
  // Set before the body is written, so that the body's segments see this function's hint class and
  // not the previous one's. An error body follows on the header's line, without the line break.
  macSetHintClass(mf_idHintClass.IsEmpty() ? nullptr : mdtFindType(mf_idHintClass));
  if (mf_pmsbStatementBlock == nullptr || !mf_pmsbStatementBlock->IsError()) msrc.NewLine();
  if (mf_pmsbStatementBlock != nullptr) mf_pmsbStatementBlock->WriteSource(msrc);
}

// Expects 'Macro' to be the current token. Name and hint class are both optional: a token that is
// neither an identifier nor a question mark is given back and tried as the next part. A macro
// exception does not leave this method from the parsing itself; it becomes an error body, so the
// function keeps its place in the program.
void CMacroFunction::Parse() {
  macClearHintedVars();
  // Where the text kept for an error begins: at 'Macro' while the header is read, and later at the
  // token where the body should open.
  INDEX iNoted = macGetTokenStart();
  try {
    try {
      CToken *ptok = macNextToken();
      mf_idName = IDENT();
      if (ptok->tok_iKind == TID_IDENTIFIER || ptok->tok_iKind == TID_MOP_QUESTION) {
        if (ptok->tok_iKind == TID_IDENTIFIER) mf_idName = IDENT(ptok->tok_strText.ConstData());
        macMarkToken(memNew<CMacroProgramSourceMarker>(), *ptok);
      } else {
        macUngetToken(1);
      }
      macSetHintClass(nullptr);
      mf_idHintClass = IDENT();
      ptok = macNextToken();
      if (ptok->tok_iKind == TID_IDENTIFIER || ptok->tok_iKind == TID_MOP_QUESTION) {
        if (ptok->tok_iKind == TID_IDENTIFIER) {
          mf_idHintClass = IDENT(ptok->tok_strText.ConstData());
          macSetHintClass(mdtFindType(mf_idHintClass));
        }
        macMarkToken(memNew<CThisHintSourceMarker>(), *ptok);
      } else {
        macUngetToken(1);
      }
      // Line ends and comments between header and body are counted, so that they can be given back
      // if no body follows.
      INDEX ctSkipped = 0;
      ptok = macNextToken();
      while (ptok->tok_iKind == TID_EOL || ptok->tok_iKind == TID_COMMENT) {
        ctSkipped++;
        ptok = macNextToken();
      }
      iNoted = macGetTokenStart();
      auto *pBlock = memNew<CMacroStatementBlock>(TRUE);
      // The function owns the block before it is parsed, so a throw from within leaves nothing to
      // free by hand.
      mf_pmsbStatementBlock.reset(pBlock);
      if (ptok->tok_iKind != TID_MOP_BR_CURLY_OPEN) {
        // Goes back to the last header token and reads it again, so the error is placed on the
        // header and not on whatever comes after it. After one skipped line end, two tokens are
        // given back.
        macUngetToken(ctSkipped + 1);
        macRereadToken();
        macThrowParseError("Function definition is missing.", macGetCurrentLine());
      }
      pBlock->Parse();
    } catch (const CSimpleException &ex) {
      macThrowParseError(ex.GetMessage(), 0);
    }
  } catch (const CMacroException &ex) {
    CToken *ptok = macCurrentToken();
    INDEX iEnd = ptok->tok_iStart;
    // An error on the header can leave the current token in front of iNoted. With "Macro Foo Bar",
    // a line end at offset 13 and "x" at 14, iNoted is 14 and the current token starts at 13; the
    // token end, 14, is used instead and the kept text is empty.
    if (iEnd < iNoted) iEnd = macGetTokenEnd();
    auto *pmse = memNew<CMacroStatementError>();
    pmse->ms_strRestOfLine = Trimmed(macGetSourceText(iNoted, iEnd));
    pmse->ms_iMacroError = ex.GetErrorIndex();
    // Frees the partly parsed block and puts the error in its place.
    mf_pmsbStatementBlock.reset(pmse);
    if (ptok->tok_iKind == TID_EOL) macNextToken();
  }
}

void CMacroFunction::Link() {
  if (mf_pmsbStatementBlock == nullptr) return;
  macAssignChildIDs(mf_pmsbStatementBlock.get());
}

void CMacroFunction::Accept(CMacroSegmentVisitor &v) {
  if (mf_pmsbStatementBlock != nullptr) mf_pmsbStatementBlock->Accept(v);
}

void CMacroFunctionError::WriteSource(CMacroSource &msrc) {
  // The faulty text goes out as it was kept, so the next parse meets it again and the user can
  // correct it.
  msrc.AppendMarked(memNew<CStatementErrorMarker>(), ms_strRestOfLine);
}

void CMacroFunctionComment::WriteSource(CMacroSource &msrc) {
  msrc.AppendMarked(memNew<CCommentSourceMarker>(), mf_strCommentText);
}

// ---------------------------------------------------------------------------------------------------- program

CMacroProgram::CMacroProgram() {
  mp_msProgramSource.msrc_pmpOwner = this;
  // A new program starts with one unnamed function with an empty block, so there is something to
  // write and edit at once.
  auto pmf = macNew<CMacroFunction>();
  pmf->mf_pmsbStatementBlock = macNew<CMacroStatementBlock>(TRUE);
  mp_cmfFunctions.push_back(std::move(pmf));
}

CMacroProgram::~CMacroProgram() { macReleaseErrors(mp_aiErrors); }

void CMacroProgram::WriteSource() {
  // However the writing ends, the text gathered so far becomes the source and the parse state is restored.
  struct CWriteScope {
    CMacroSource &ws_msrc;
    // Taken when the scope is made, before this program becomes the current one. The hint class
    // has no saved value and ends as null.
    CMacroProgram *ws_pmpSaved = macGetCurrentProgram();
    explicit CWriteScope(CMacroSource &msrc) : ws_msrc(msrc) { ws_msrc.BeginWrite(); }
    ~CWriteScope() {
      ws_msrc.EndWrite();
      macSetCurrentProgram(ws_pmpSaved);
      macSetHintClass(nullptr);
    }
  } ws(mp_msProgramSource);
  macSetCurrentProgram(this);
  for (auto &pmf : mp_cmfFunctions) {
    pmf->WriteSource(mp_msProgramSource);
    mp_msProgramSource.NewLine();
  }
  mp_msProgramSource.Append(" ");
}

// With duplicate names the first function in the text wins; null means that none matches.
CMacroFunction *CMacroProgram::FindFunction(IDENT idName) const {
  for (const auto &pmf : mp_cmfFunctions) {
    if (pmf->mf_idName == idName) return pmf;
  }
  return nullptr;
}

void CMacroProgram::Accept(CMacroSegmentVisitor &v) {
  for (auto &pmf : mp_cmfFunctions) pmf->Accept(v);
}

void CMacroProgram::Link() {
  // Linking may be called with another program current, so that one is put back afterwards.
  CMacroProgram *pmpSaved = macGetCurrentProgram();
  macSetCurrentProgram(this);
  for (auto &pmf : mp_cmfFunctions) pmf->Link();
  macSetCurrentProgram(pmpSaved);
}

namespace {

// Runs the after-load operations of the segments it visits.
class CAfterLoadVisitor : public CMacroSegmentVisitor {
public:
  void Visit(CMacroCodeSegment *pmcs) override { mdtNotifyPostLoad(pmcs->mdGetDataType(), pmcs); }
};

} // namespace

void CMacroProgram::AfterLoad() {
  // A file's objects hear of the load parents first: the segments are brought to the current form here,
  // before the text is written from them. Their own turn later finds nothing left to change.
  CAfterLoadVisitor alv;
  Accept(alv);
  // The owner pointers are set to this program's source again after a load, before anything uses
  // the markers.
  for (CMacroSourceMarker *pmsm : mp_msProgramSource.msrc_cmsmMarkers) pmsm->msm_pmsrcOwner = &mp_msProgramSource;
  Link();
  // Text that came with the file is kept; it is written from the segments only when there is none.
  if (mp_msProgramSource.msrc_strSource.IsEmpty()) WriteSource();
}

void CMacroProgram::ParseText(const CString &strText, const CString &strFileName) {
  mp_cmfFunctions.clear();
  mp_msProgramSource.Clear();
  macReleaseErrors(mp_aiErrors);
  mp_aiErrors.clear();
  mp_bHasErrors = FALSE;
  mp_strFileName = strFileName;
  // One parse runs at a time, so the numbers from here up to the count after the loop are exactly
  // this parse's errors.
  const INDEX iFirstError = macGetErrorCount();
  {
    CParseScope ps(this, strText, strFileName);
    try {
      // Outside functions too, each kind of error is logged once.
      std::unordered_set<std::string> setErrorKinds;
      CToken *ptok = macNextToken();
      while (ptok->tok_iKind != TID_EOF) {
        // Remembered to tell at the end of the round whether the entry moved the reader on.
        CToken *ptokLine = ptok;
        const INDEX iStart = macGetTokenStart();
        try {
          if (ptok->tok_iKind == TID_MKWD_MACRO) {
            auto pmf = macNew<CMacroFunction>();
            pmf->Parse();
            mp_cmfFunctions.push_back(std::move(pmf));
          } else if (ptok->tok_iKind == TID_COMMENT) {
            auto pmf = macNew<CMacroFunctionComment>();
            pmf->mf_strCommentText = ptok->tok_strText;
            mp_cmfFunctions.push_back(std::move(pmf));
            // A comment takes the line end after it, which would otherwise come back as a blank
            // line of its own.
            if (macNextToken()->tok_iKind == TID_EOL) macNextToken();
          } else if (ptok->tok_iKind == TID_EOL) {
            // A line end met here belongs to no other entry, so it is kept as a blank line.
            mp_cmfFunctions.push_back(macNew<CMacroFunctionNewLine>());
            macNextToken();
          } else {
            macThrowParseError("'Macro' expected at the start of a function.", macGetCurrentLine());
          }
        } catch (const CMacroException &ex) {
          auto pmf = macNew<CMacroFunctionError>();
          pmf->ms_iMacroError = ex.GetErrorIndex();
          macNoteBlockError(setErrorKinds, ex.GetErrorIndex());
          // For a line "foo bar" the error has read on through the line end, so the slice holds
          // the whole line and the trim drops the newline. The line end is then skipped, so that
          // it does not count as a blank line.
          pmf->ms_strRestOfLine = Trimmed(macGetSourceText(iStart, macGetTokenEnd()));
          mp_cmfFunctions.push_back(std::move(pmf));
          macSkipLineEnd();
        }
        ptok = macCurrentToken();
        // If the round ended on the token it began with, one token is skipped; without this the
        // loop could stay on it for ever.
        if (ptok == ptokLine && ptok->tok_iKind != TID_EOF) ptok = macNextToken();
      }
    } catch (const CException &ex) {
      // A lexer failure outside any function: what was read so far stays.
      conError("%1\n", ex.GetMessage());
    }
  }
  INDEX ctRepeated = 0;
  for (INDEX i = iFirstError; i < macGetErrorCount(); i++) {
    // Repeats are owned like the rest, so they are released with the program, but the log only
    // counts them.
    mp_aiErrors.push_back(i);
    const CMacroError &mer = macGetError(i);
    if (mer.mer_bRepeated) {
      ctRepeated++;
      continue;
    }
    // Some errors are recorded with line 0; the message names the line where the error stands.
    const INDEX iLine = mer.mer_iLineNumber > 0 ? mer.mer_iLineNumber : mer.mer_iSourceLine;
    conWarning("%1(%2): %3\n", strFileName.ConstData(), iLine, mer.mer_strErrorDescription.ConstData());
  }
  if (ctRepeated > 0) {
    conWarning("%1: %2 more errors repeat those above in the same blocks.\n", strFileName.ConstData(), ctRepeated);
  }
  for (const auto &pmf : mp_cmfFunctions) {
    if (!pmf->IsRealFunction() && dynamic_cast<CMacroFunctionError *>(pmf) != nullptr) mp_bHasErrors = TRUE;
    if (pmf->mf_pmsbStatementBlock != nullptr && pmf->mf_pmsbStatementBlock->IsError()) mp_bHasErrors = TRUE;
  }
  if (!mp_aiErrors.empty()) mp_bHasErrors = TRUE;
  // Linking comes before writing, so the text is written from segments that already have their
  // ids.
  Link();
  WriteSource();
}

void CMacroProgram::Load(const CString &strFileName) {
  CString strText;
  // The file is read before ParseText clears anything, so an exception from the read leaves the
  // program as it was.
  strText.LoadText(strFileName);
  ParseText(strText, strFileName);
}
