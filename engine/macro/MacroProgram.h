#pragma once
// A macro program (".mac"): functions of statement blocks and the canonical source text they write back.
// Text between functions that is not a function (comments, blank lines, unparsable text) stays in the
// function list as entries of its own, so the program writes back what was written.

#include "engine/macro/MacroCode.h"
#include "engine/macro/MacroSource.h"

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/resources/Resource.h"

#include <memory>
#include <vector>

class CMacroFunction : public CObject {
  MD_DECLARE_CLASS(CMacroFunction)
public:
  PStatement mf_pmsbStatementBlock;
  IDENT mf_idName = IDENT("Main");
  IDENT mf_idHintClass;

  virtual ~CMacroFunction() = default;
  virtual const char *GetClassName() const { return "CMacroFunction"; }
  virtual BOOL IsRealFunction() const { return TRUE; }
  virtual void WriteSource(CMacroSource &msrc);
  // Reads one definition whose "Macro" keyword has been read.
  virtual void Parse();
  void Link();
  void Accept(CMacroSegmentVisitor &v);
};

class CMacroFunctionError : public CMacroFunction {
  MD_DECLARE_CLASS(CMacroFunctionError)
public:
  INDEX ms_iMacroError = -1;
  CString ms_strRestOfLine;
  const char *GetClassName() const override { return "CMacroFunctionError"; }
  BOOL IsRealFunction() const override { return FALSE; }
  void WriteSource(CMacroSource &msrc) override;
};

class CMacroFunctionComment : public CMacroFunction {
  MD_DECLARE_CLASS(CMacroFunctionComment)
public:
  CString mf_strCommentText;
  const char *GetClassName() const override { return "CMacroFunctionComment"; }
  BOOL IsRealFunction() const override { return FALSE; }
  void WriteSource(CMacroSource &msrc) override;
};

class CMacroFunctionNewLine : public CMacroFunction {
  MD_DECLARE_CLASS(CMacroFunctionNewLine)
public:
  const char *GetClassName() const override { return "CMacroFunctionNewLine"; }
  BOOL IsRealFunction() const override { return FALSE; }
  void WriteSource(CMacroSource &) override {}
};

class CMacroProgram : public CResource {
  MD_DECLARE_CLASS(CMacroProgram)
public:
  CMacroOwnedList<CMacroFunction> mp_cmfFunctions;
  INDEX mp_ctIds = 0;
  BOOL mp_bHasErrors = FALSE;
  CMacroSource mp_msProgramSource;
  // The name of the file or text the program was read from, for messages.
  CString mp_strFileName;

  // A new program holds one empty function "Main".
  CMacroProgram();
  ~CMacroProgram() override;
  CMacroProgram(const CMacroProgram &) = delete;
  CMacroProgram &operator=(const CMacroProgram &) = delete;

  void WriteSource();
  CMacroFunction *FindFunction(IDENT idName) const;
  INDEX NewSegmentID() { return mp_ctIds++; }
  void Accept(CMacroSegmentVisitor &v);
  void Link();
  // After a load through the metadata: a program stored without its text writes it again, and every
  // segment gets its number and parent.
  void AfterLoad();

  // Replaces the functions with those of the text, links them and rewrites the source. Parse errors stay in
  // the program as kept text; each is logged as a warning naming the file and line.
  void ParseText(const CString &strText, const CString &strFileName);
  // Reads a ".mac" file; a file that cannot be read throws.
  void Load(const CString &strFileName);
  // The parse errors of the last ParseText: numbers in the recorded errors, kept while the program keeps them.
  std::vector<INDEX> mp_aiErrors;
};

// Start and stop of "Service.MacroProgram": the row of ".mac" files in the resource-type registry.
void macRegisterMacroProgramType();
void macUnregisterMacroProgramType();
