#include "core/resources/DynamicModuleFile.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/Stream.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/Threads.h"
#include "core/resources/DynamicLoader.h"
#include "core/resources/Module.h"

MD_MODULE("Core");

MD_BEGIN_CLASS(CDynamicModuleFile, CResourceFile, 1, 0)
MD_END_CLASS();

MD_BEGIN_CLASS(CDynamicModuleFileType, CResourceFileType, 1, 0)
MD_END_CLASS();

namespace {

// A failure while the module goes down is logged: the rest of it must still go.
template <class F> void RunLogged(F &&fStep) {
  try {
    fStep();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

// Maps the module to its code, runs its start function and starts its services.
void StartModule(CDynamicModuleFile *pdmf, const CString &strModuleFile) {
  CDynamicLoader *pdl = pdmf->dmf_pdlLoader;
  pdl->Load(strModuleFile);
  const CString strStartup = modGetEntryPointName(strModuleFile, "_Startup_t");
  pdmf->dmf_pfStartup = reinterpret_cast<FModuleStartup>(pdl->GetSymbol(strStartup));
  // The clean-up entry point is optional: a module without one loads all the same.
  pdmf->dmf_pfCleanup = reinterpret_cast<FModuleCleanup>(pdl->FindSymbol(modGetEntryPointName(strModuleFile, "_Cleanup")));
  if (pdmf->dmf_pfStartup == nullptr) {
    throw CSimpleException(
        strPrintF(strTranslate("VODODynamicLoader.SymbolNotFound=Symbol %1 not found!"), fmtSpec(strStartup, "q")));
  }
  pdmf->dmf_pfStartup(pdmf);
  CModule *pmod = modFindModule(strFileName(strModuleFile));
  if (pmod == nullptr) {
    conWarning("Can't start services for '%1' module.\n", strModuleFile);
    return;
  }
  pdmf->dmf_pmodModule = pmod;
  svcStartModuleServices(pmod);
}

} // namespace

CDynamicModuleFile::CDynamicModuleFile()
    : dmf_pdlLoader(nullptr), dmf_pfStartup(nullptr), dmf_pfCleanup(nullptr), dmf_pmodModule(nullptr) {}

CDynamicModuleFile::~CDynamicModuleFile() {
  if (dmf_pmodModule != nullptr) RunLogged([this] { svcStopModuleServices(dmf_pmodModule); });
  if (dmf_pfCleanup != nullptr) RunLogged([this] { dmf_pfCleanup(this); });
  // The module's resources may be of classes whose code is in the library.
  FreeResources();
  memDelete(dmf_pdlLoader);
  dmf_pdlLoader = nullptr;
}

BOOL CDynamicModuleFileType::CanSave(CResourceFile *prf) {
  const CDataType *pdtModuleFile = CDynamicModuleFile::md_pdtClassType;
  return prf != nullptr && pdtModuleFile != nullptr && prf->mdGetDataType() == pdtModuleFile;
}

void CDynamicModuleFileType::Save(CResourceFile *prf) {
  errThrowF("%1: Dynamic module files cannot be saved.", resGetFileName(prf));
}

BOOL CDynamicModuleFileType::MatchesFileName(const CString &strFileName) {
  return strMatchesWildcard(strFileName, "*.module");
}

BOOL CDynamicModuleFileType::RecognizeStream(CStream &) { return TRUE; }

CResourceFile *CDynamicModuleFileType::LoadFile(CStream &strm) {
  if (thrGetCurrentThreadId() != thrGetMainThreadId()) {
    errThrowF("Resources from module files must be obtained with resObtainFromModule_t() function.");
  }
  const CString strFileName = strm.GetName();
  CDynamicModuleFile *pdmf = memNew<CDynamicModuleFile>();
  pdmf->dmf_pdlLoader = CDynamicLoader::Create();
  try {
    StartModule(pdmf, strFileName);
  } catch (...) {
    // No half-loaded module stays in the stock: what started goes down again.
    memDeleteObject(pdmf);
    throw;
  }
  return pdmf;
}

void modRegisterDynamicModuleFileType() {
  // The handler enters the handler lists when it is made; it lives as long as the process.
  static CDynamicModuleFileType *s_pdmft = memNew<CDynamicModuleFileType>();
  (void)s_pdmft;
}
