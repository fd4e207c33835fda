#include "engine/input/ForceFeedback.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/resources/DynamicLoader.h"
#include "engine/entry/EngineHooks.h"

#include <cstring>

namespace {

constexpr const char *FFB_WRAPPER = "Bin/ImmWrapper.module";
constexpr const char *FFB_LIST = "Data/IFeel.txt";
constexpr const char *FFB_DEFAULT_PROJECT = "Data/Default.ifr";
constexpr INDEX FFB_NAME_BUFFER = 260;
// At most this many lines of the list are looked at.
constexpr INDEX FFB_MAX_LIST_LINES = 1000;

using FCreateDevice = INDEX (*)(void **phInstance, void **phWindow);
using FDeleteDevice = void (*)();
using FGetProductName = INDEX (*)(char *strBuffer, INDEX ctBytes);
using FLoadFile = INDEX (*)(const char *strSystemPath);
using FChangeGain = INDEX (*)(FLOAT fGain);

// The wrapper's entry points, null until resolved; in the order they are looked up.
struct FeedbackEntries {
  FCreateDevice pfCreateDevice = nullptr;
  FDeleteDevice pfDeleteDevice = nullptr;
  FGetProductName pfGetProductName = nullptr;
  FLoadFile pfLoadFile = nullptr;
  FStaticFunction pfUnloadFile = nullptr;
  FStaticFunction pfPlayEffect = nullptr;
  FStaticFunction pfStopEffect = nullptr;
  FChangeGain pfChangeGain = nullptr;
};

struct FeedbackState {
  FeedbackEntries fs_entries;
  CDynamicLoader *fs_pdlWrapper = nullptr; // null until the wrapper was loaded
  BOOL fs_bDeviceCreated = FALSE;
  FLOAT fs_fGain = 1.0f;
  FFeedbackLoaderFactory fs_pfCreateLoader = nullptr;
  BOOL fs_bToldNoWrapper = FALSE; // the log has said that the wrapper is not there, since the last shutdown
};

FeedbackState &State() {
  static FeedbackState s_fs;
  return s_fs;
}

// A symbol the wrapper must have: a wrapper linked into the program answers null for a missing one where a
// library throws, so both end the same way.
template <class F> F Resolve(CDynamicLoader &dl, const char *strName) {
  FStaticFunction pf = dl.GetSymbol(strName);
  if (pf == nullptr) {
    throw CSimpleException(
        strPrintF(strTranslate("VODODynamicLoader.SymbolNotFound=Symbol %1 not found!"), fmtSpec(CString(strName), "q")));
  }
  return reinterpret_cast<F>(pf);
}

void ResolveAll(CDynamicLoader &dl, FeedbackEntries &fe) {
  fe.pfCreateDevice = Resolve<FCreateDevice>(dl, "Imm_CreateDevice");
  fe.pfDeleteDevice = Resolve<FDeleteDevice>(dl, "Imm_DeleteDevice");
  fe.pfGetProductName = Resolve<FGetProductName>(dl, "Imm_GetProductName");
  fe.pfLoadFile = Resolve<FLoadFile>(dl, "Imm_LoadFile");
  fe.pfUnloadFile = Resolve<FStaticFunction>(dl, "immUnloadFile");
  fe.pfPlayEffect = Resolve<FStaticFunction>(dl, "Imm_PlayEffect");
  fe.pfStopEffect = Resolve<FStaticFunction>(dl, "Imm_StopEffect");
  fe.pfChangeGain = Resolve<FChangeGain>(dl, "Imm_ChangeGain");
}

// Forgets the entry points and lets the wrapper go: none of them may be called once it is unloaded.
void ReleaseWrapper() {
  FeedbackState &fs = State();
  fs.fs_entries = FeedbackEntries();
  fs.fs_bDeviceCreated = FALSE;
  if (fs.fs_pdlWrapper == nullptr) return;
  if (fs.fs_pdlWrapper->IsLoaded()) fs.fs_pdlWrapper->Unload();
  memDelete(fs.fs_pdlWrapper);
  fs.fs_pdlWrapper = nullptr;
}

// One word of a list line at ich: a quoted text (quotes removed) or a run of characters up to white space.
// False when there is none or its quote is not closed.
bool ReadWord(const CString &strLine, INDEX &ich, CString &strWord) {
  const char *str = strLine.ConstData();
  const INDEX ctLength = strLine.Length();
  while (ich < ctLength && (str[ich] == ' ' || str[ich] == '\t')) ich++;
  if (ich >= ctLength) return false;
  INDEX ichStart = ich;
  if (str[ich] == '"') {
    ichStart = ++ich;
    while (ich < ctLength && str[ich] != '"') ich++;
    if (ich >= ctLength) return false;
    strWord = CString(str + ichStart, ich - ichStart);
    ich++;
    return true;
  }
  while (ich < ctLength && str[ich] != ' ' && str[ich] != '\t') ich++;
  strWord = CString(str + ichStart, ich - ichStart);
  return true;
}

BOOL StartForceFeedback(CString &strProject) {
  void *hInstance = nullptr;
  void *hWindow = nullptr;
  if (!ffbStartup(&hInstance, &hWindow)) return FALSE;
  strProject = ffbFindProjectFile();
  return TRUE;
}

const bool g_bHooksFilled = [] {
  CEngineHooks &eh = engGetHooks();
  eh.eh_pfStartForceFeedback = &StartForceFeedback;
  eh.eh_pfLoadForceFeedbackProject = &ffbLoadProject;
  eh.eh_pfStopForceFeedback = &ffbShutdown;
  return true;
}();

} // namespace

void ffbSetLoaderFactory(FFeedbackLoaderFactory pfCreate) { State().fs_pfCreateLoader = pfCreate; }

BOOL ffbStartup(void **phInstance, void **phWindow) {
  FeedbackState &fs = State();
  if (fs.fs_entries.pfChangeGain != nullptr) fs.fs_entries.pfChangeGain(fs.fs_fGain);
  if (fs.fs_pdlWrapper != nullptr) return FALSE;

  try {
    fs.fs_pdlWrapper = fs.fs_pfCreateLoader != nullptr ? fs.fs_pfCreateLoader() : CDynamicLoader::Create();
    if (fs.fs_pdlWrapper == nullptr) throw CSimpleException("No loader for the wrapper module");
    // Most systems have no such mouse and no wrapper: that is no failure to load one, and is said plainly.
    if (!fs.fs_pdlWrapper->IsAvailable(FFB_WRAPPER)) {
      ReleaseWrapper();
      if (!fs.fs_bToldNoWrapper) {
        conLog(strTranslate("ETRSIFeel.NoWrapper=The force-feedback module %1 is not there on this system: force "
                            "feedback is off.\n"),
               FFB_WRAPPER);
      }
      fs.fs_bToldNoWrapper = TRUE;
      return FALSE;
    }
    fs.fs_pdlWrapper->Load(FFB_WRAPPER);
    ResolveAll(*fs.fs_pdlWrapper, fs.fs_entries);
  } catch (const CException &ex) {
    // Half a set of entry points is worse than none: every one of them would outlive the wrapper.
    ReleaseWrapper();
    conLog(strTranslate("ETRSIFeel.MissingImmWrapper=Error loading ImmWraper.dll: %1.\n  IFeel disabled\n"),
           ex.GetMessage());
    return FALSE;
  }

  if (fs.fs_entries.pfCreateDevice(phInstance, phWindow) != 0) {
    conLog(strTranslate("ETRSIFeel.MouseInitialized=IFeel mouse '%1' initialized\n"), ffbGetProductName());
    fs.fs_bDeviceCreated = TRUE;
    return TRUE;
  }
  conLog(strTranslate("ETRSIFeel.NoMouse=IFeel mouse not found.\n"));
  ffbShutdown();
  return FALSE;
}

void ffbShutdown() {
  FeedbackState &fs = State();
  fs.fs_bToldNoWrapper = FALSE;
  if (fs.fs_entries.pfDeleteDevice != nullptr) fs.fs_entries.pfDeleteDevice();
  ReleaseWrapper();
}

CString ffbGetProductName() {
  FGetProductName pfGetProductName = State().fs_entries.pfGetProductName;
  if (pfGetProductName == nullptr) return "";
  char achName[FFB_NAME_BUFFER] = {};
  if (pfGetProductName(achName, FFB_NAME_BUFFER) == 0) return "";
  // The wrapper may fill the whole buffer without a terminator.
  achName[FFB_NAME_BUFFER - 1] = 0;
  return achName;
}

CString ffbFindProjectFile() {
  CString strDefault = FFB_DEFAULT_PROJECT;
  const CString strProduct = ffbGetProductName();
  try {
    CString strText;
    strText.LoadText(FFB_LIST);
    // Walked in place: cutting each line off the front would copy the rest of a large file every time.
    const char *pchLine = strText.ConstData();
    for (INDEX iLine = 0; iLine < FFB_MAX_LIST_LINES && *pchLine != 0; iLine++) {
      const char *pchEnd = std::strchr(pchLine, '\n');
      if (pchEnd == nullptr) pchEnd = pchLine + std::strlen(pchLine);
      const char *pchNext = *pchEnd == '\n' ? pchEnd + 1 : pchEnd;
      // A line break of two characters leaves its carriage return behind.
      if (pchEnd > pchLine && pchEnd[-1] == '\r') pchEnd--;
      const CString strLine(pchLine, INDEX(pchEnd - pchLine));
      pchLine = pchNext;
      INDEX ich = 0;
      CString strDevice;
      CString strFile;
      if (!ReadWord(strLine, ich, strDevice) || !ReadWord(strLine, ich, strFile)) continue;
      if (strDevice.EqualsNoCase("Default")) {
        strDefault = strFile;
      } else if (strDevice.EqualsNoCase(strProduct.ConstData())) {
        return strFile;
      }
    }
    conLog("No project file specified for device %1.\nUsing default project file\n", fmtSpec(strProduct, "q"));
    return strDefault;
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    return "";
  }
}

BOOL ffbLoadProject(const CString &strFileName) {
  FLoadFile pfLoadFile = State().fs_entries.pfLoadFile;
  if (pfLoadFile == nullptr) return FALSE;
  if (pfLoadFile(filGetSystemPath(strFileName).ConstData()) != 0) {
    conLog(strTranslate("ETRSIFeel.ProjectLoaded=IFeel project file '%1' loaded\n"), strFileName);
    return TRUE;
  }
  conLog(strTranslate("ETRSIFeel.ErrorLoadingProject=Error loading IFeel project file '%1'\n"), strFileName);
  return FALSE;
}
