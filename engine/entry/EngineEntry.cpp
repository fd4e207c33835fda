/*
 * Brings the engine up around an application's main function and shuts its devices down
 * afterwards. engEntry keeps the user main and hands engAppMain to the core, which calls it back
 * without arguments; engAppMain then runs engStartup, the user main and the shutdown steps in
 * turn. Subsystems are reached through the hooks, and each hook is tested for null before its
 * call, so a program linked without one still starts.
 */
#include "engine/entry/EngineEntry.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/DataType.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Handle.h"
#include "core/startup/MachineReport.h"
#include "core/startup/MetadataModules.h"
#include "engine/entry/EngineGraphics.h"
#include "engine/entry/EngineHooks.h"
#include "engine/entry/EngineResources.h"

#include <cstring>

namespace {

constexpr const char *ENG_DEFAULT_PROJECT = "Data/Default.ifr";

FApplicationMain &UserMain() {
  static FApplicationMain s_pfUserMain = nullptr;
  return s_pfUserMain;
}

IDENT ApplicationGroup() {
  static const IDENT s_idGroup("Group.Application");
  return s_idGroup;
}

void RegisterFileTypes() {
  const CEngineHooks &eh = engGetHooks();
  for (void (*pfRegister)() : {eh.eh_pfRegisterScriptFileType, eh.eh_pfRegisterTGAFileType,
                               eh.eh_pfRegisterTextFileType, eh.eh_pfRegisterWaveFileType,
                               eh.eh_pfRegisterMP3FileType}) {
    if (pfRegister != nullptr) pfRegister();
  }
}

// Ambient mask caches are editor data.
void MarkEditOnlyTypes() {
  // The lookup is by name, so it has to come after the metadata is registered; when the type is
  // absent nothing is marked.
  CDataType *pdt = mdtFindTypeByName("CAmbientMaskCache");
  if (pdt != nullptr) pdt->dt_ulFlags |= DTF_EDITONLY;
}

void StartSubsystems() {
  const CEngineHooks &eh = engGetHooks();
  if (eh.eh_pfCreateDefaultMaterials != nullptr) eh.eh_pfCreateDefaultMaterials();
  if (eh.eh_pfStartInput != nullptr) eh.eh_pfStartInput();
}

// Without graphics or sound there is nothing to run: a failure of either ends the process.
void StartGraphicsAndSound() {
  // Graphics comes first, and if it throws, sound is not tried. Only a CException is turned into
  // the fatal error here.
  try {
    engStartGraphics(0);
    if (engGetHooks().eh_pfStartSound != nullptr) engGetHooks().eh_pfStartSound(0);
  } catch (const CException &ex) {
    sysFatalError("%1\n", ex.GetMessage());
  }
}

void StartForceFeedback() {
  const CEngineHooks &eh = engGetHooks();
  if (eh.eh_pfStartForceFeedback == nullptr) return;
  CString strProject;
  if (!eh.eh_pfStartForceFeedback(strProject)) return;
  if (strProject.IsEmpty()) strProject = ENG_DEFAULT_PROJECT;
  const bool bLoaded = eh.eh_pfLoadForceFeedbackProject != nullptr && eh.eh_pfLoadForceFeedbackProject(strProject);
  // The default is a second try only when another project failed. If the device reported no name,
  // the default was already the first try and is not loaded twice.
  if (!bLoaded && strProject.DiffersNoCase(ENG_DEFAULT_PROJECT) && eh.eh_pfLoadForceFeedbackProject != nullptr) {
    eh.eh_pfLoadForceFeedbackProject(ENG_DEFAULT_PROJECT);
  }
  conLog("\n");
}

void StopForceFeedback() {
  if (engGetHooks().eh_pfStopForceFeedback != nullptr) engGetHooks().eh_pfStopForceFeedback();
}

void StopInput() {
  if (engGetHooks().eh_pfStopInput != nullptr) engGetHooks().eh_pfStopInput();
}

// One host argument as the splitter reads it back: a run of backslashes is doubled only where a double quote
// follows it (the argument's own or the closing one), and the quote itself is escaped.
void AppendArgument(std::string &strLine, const char *strArgument) {
  // Without quotes an empty argument would vanish from the line.
  const bool bQuote = *strArgument == 0 || std::strpbrk(strArgument, " \n") != nullptr;
  if (bQuote) strLine += '"';
  // Backslashes are held back and counted, because how many to write depends on the character
  // after the run.
  size_t ctBackslashes = 0;
  for (const char *pch = strArgument;; pch++) {
    if (*pch == '\\') {
      ctBackslashes++;
      continue;
    }
    if (*pch == 0) {
      // The closing quote follows directly, so a quoted "my dir\" ends in two backslashes;
      // unquoted, the run stays as it is.
      strLine.append(bQuote ? 2 * ctBackslashes : ctBackslashes, '\\');
      break;
    }
    if (*pch == '"') {
      // For a\"b the run is 1, so 2 * 1 + 1 = 3 backslashes precede the quote: two for the one
      // given, one to escape the quote.
      strLine.append(2 * ctBackslashes + 1, '\\');
    } else {
      strLine.append(ctBackslashes, '\\');
    }
    strLine += *pch;
    ctBackslashes = 0;
  }
  if (bQuote) strLine += '"';
}

} // namespace

std::string engJoinArguments(int ctArgs, char **astrArgs) {
  std::string strLine;
  for (int i = 1; i < ctArgs; i++) {
    if (i > 1) strLine += ' ';
    AppendArgument(strLine, astrArgs[i]);
  }
  return strLine;
}

INDEX engEntry(FApplicationMain pfUserMain, const char *strCommandLine, INDEX iShowFlag, const char *strOptions) {
  // Must be stored before corEntry, since engAppMain has no parameter to receive it.
  UserMain() = pfUserMain;
  return corEntry(&engAppMain, strCommandLine, iShowFlag, strOptions);
}

void engAppMain() {
  engStartup();
  if (UserMain() != nullptr) UserMain()();
  // Services above level 10 stop before the handles are reported; those at or below it run on
  // until the core lowers the group.
  svcSetGroupRunLevel(ApplicationGroup(), 10);
  hdlReportHandles();
  StopForceFeedback();
  StopInput();
}

void engStartup() {
  engCreateBuiltInResources();
  RegisterFileTypes();
  corRegisterMetadata();
  engRegisterMetadata();
  MarkEditOnlyTypes();
  svcSetGroupRunLevel(ApplicationGroup(), 20);
  StartSubsystems();
  StartGraphicsAndSound();
  conLog(strTranslate("VODOEngine.Startup=--- Telmora Engine Startup ---\n"));
  conLog("\n");
  corReportMachine();
  md_bAllowRawLoading = 2;
  StartForceFeedback();
}

void engRegisterMetadata() { corRegisterMetadataModule("Engine"); }
