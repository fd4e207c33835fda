#pragma once
// The compiled form of a script module (".scb"): written after a successful compile so that a later run can
// load the byte code without compiling the sources again, and read back with the checks that tell whether
// it still fits the running engine (its source list, the engine types and globals it names, and the width
// of the machine's stack slots).

#include "core/io/Stream.h"
#include "engine/script/ScriptModule.h"

// The loader's switches (console variables of the script module).
extern BOOL scc_bAllowCompile; // the loader may compile a module from its sources
extern BOOL scc_bForceCompile; // compile even when the compiled file is up to date
extern BOOL scc_bSaveBinary;   // write the compiled file after a successful compile

// Writes the whole module. Types and globals are numbered for the write and the numbering is reset after it;
// stream errors pass to the caller.
void scrWriteModuleBinary(CScriptModule *pscm, CStream &strm);

// Fills a fresh, empty module from a compiled file. TRUE when the module is complete and valid; FALSE when
// the file is stale (the reason is logged). A chunk-ID mismatch, a short stream or a malformed record throws
// through the stream's exceptions; the module is then to be discarded. The file's source names enter the list
// of compiled files (scrFindCompiledFile) only with a module that is accepted.
BOOL scrReadModuleBinary(CScriptModule *pscm, CStream &strm);

// The module's function of the latent whose code starts at the offset, which the file names as that part of
// the latent; null when there is none (the code check refuses such a latent, so every checked module can be
// written).
CMetaGlobal *scrFindLatentPartFunction(const CScriptModule &scm, const CDataType_ScriptLatent *pdsl,
                                       ULONG ulCodeOffset);
