#include "engine/render/Shader.h"

#include "core/base/ProfileScope.h"
#include "core/meta/CallStub.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/GfxStartup.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/render/SkinningPrograms.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"
#include "engine/render/ShaderPreset.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

INDEX sha_iRenderingMode = -1;
BOOL sha_bWireOverlay = FALSE;

MD_MODULE("Engine");

// Only the argument sets are described; the functions are filled by the code that builds the shader. The
// sets are the shader's own (its destructor deletes them), so a file read gives each to one shader only.
MD_BEGIN_CLASS(CShader, CResource, 1, MDO_CREATABLE)
MD_MEMBER(sh_psaDefault, "1").Flags(SMF_OWNED)
MD_MEMBER(sh_psaScratch, "2").Flags(SMF_OWNED)
MD_END_CLASS();

MD_VARIABLE(sha_iRenderingMode, 2);
MD_VARIABLE_AS(sha_bWireOverlay, "BOOL", 2);
MD_FUNCTION(shaReloadShaders, 2);

namespace {

std::vector<CShader *> &ShaderList() {
  static std::vector<CShader *> s_apsh;
  return s_apsh;
}

CShader *_pshDefault = nullptr;
CShaderArgs *_psaDefault = nullptr;
CShader *_pshForced = nullptr;
CShaderArgs *_psaForced = nullptr;

// The set a shader may read: the caller's when it is of the class of the shader's default set, else the
// default set; with the inputs of the top frame fetched into the scratch copy when there are any.
CShaderArgs *PrepareArgs(CShader *psh, CShaderArgs *psa) {
  CShaderArgs *psaChosen = psa;
  if (psh->sh_psaDefault != nullptr && (psa == nullptr || typeid(*psa) != typeid(*psh->sh_psaDefault))) {
    psaChosen = psh->sh_psaDefault;
  }
  if (psaChosen == nullptr || psh->sh_psaScratch == nullptr || shaGetInputCount() == 0) return psaChosen;
  if (psh->sh_psaScratch != psaChosen) psh->sh_psaScratch->Copy(*psaChosen);
  psh->sh_psaScratch->FetchInputs();
  return psh->sh_psaScratch;
}

// Puts the scratch set back to the default values once the shader has read it, however it was left.
class CScratchRestore {
public:
  CScratchRestore(CShader *psh, CShaderArgs *psaUsed) : sr_psh(psh), sr_psaUsed(psaUsed) {}
  CScratchRestore(const CScratchRestore &) = delete;
  CScratchRestore &operator=(const CScratchRestore &) = delete;
  ~CScratchRestore() {
    if (sr_psaUsed != nullptr && sr_psaUsed == sr_psh->sh_psaScratch && sr_psh->sh_psaDefault != nullptr) {
      sr_psh->sh_psaScratch->Copy(*sr_psh->sh_psaDefault);
    }
  }

private:
  CShader *sr_psh;
  CShaderArgs *sr_psaUsed;
};

// Pops the frame that ExecShader pushed, however it is left.
class CInputFramePop {
public:
  CInputFramePop() = default;
  CInputFramePop(const CInputFramePop &) = delete;
  CInputFramePop &operator=(const CInputFramePop &) = delete;
  ~CInputFramePop() { shaPopInputs(); }
};

// Profile sections are known by the address of their name.
const char PRF_PREPARE_SHADER_PARAMS[] = "PrepareShaderParams()";
const char PRF_EXEC_SHADER[] = "ExecShader()";
const char PRF_GET_SHADER_STATE[] = "GetShaderState()";

void ResetAlphaFields(CShaderState &ss) {
  const CShaderState ssDefault;
  ss.ss_ptexAlpha = ssDefault.ss_ptexAlpha;
  ss.ss_idAlphaUVMap = ssDefault.ss_idAlphaUVMap;
  ss.ss_fAlphaScaleU = ssDefault.ss_fAlphaScaleU;
  ss.ss_fAlphaScaleV = ssDefault.ss_fAlphaScaleV;
  ss.ss_fAlphaOffsetU = ssDefault.ss_fAlphaOffsetU;
  ss.ss_fAlphaOffsetV = ssDefault.ss_fAlphaOffsetV;
}

void CopyAlphaFields(CShaderState &ssTo, const CShaderState &ssFrom) {
  ssTo.ss_ptexAlpha = ssFrom.ss_ptexAlpha;
  ssTo.ss_idAlphaUVMap = ssFrom.ss_idAlphaUVMap;
  ssTo.ss_fAlphaScaleU = ssFrom.ss_fAlphaScaleU;
  ssTo.ss_fAlphaScaleV = ssFrom.ss_fAlphaScaleV;
  ssTo.ss_fAlphaOffsetU = ssFrom.ss_fAlphaOffsetU;
  ssTo.ss_fAlphaOffsetV = ssFrom.ss_fAlphaOffsetV;
}

// A bone limit no shader reaches: what remains of it after the merge means "none reported".
constexpr INDEX NO_BONE_LIMIT = 999;

GfxShaderHooks _shPreviousHooks;

} // namespace

CShader::CShader(FShaderSetup pfSetup) {
  std::vector<CShader *> &apsh = ShaderList();
  if (apsh.size() == apsh.capacity()) apsh.reserve(apsh.size() + 16);
  apsh.push_back(this);
  if (pfSetup != nullptr) pfSetup(this);
}

CShader::~CShader() {
  // A shader made through the metadata was never entered.
  std::vector<CShader *> &apsh = ShaderList();
  auto it = std::find(apsh.begin(), apsh.end(), this);
  if (it != apsh.end()) {
    *it = apsh.back();
    apsh.pop_back();
  }
  if (_pshForced == this) {
    _pshForced = nullptr;
    _psaForced = nullptr;
  }
  if (_pshDefault == this) {
    _pshDefault = nullptr;
    _psaDefault = nullptr;
  }
  memDeleteObject(sh_psaDefault);
  memDeleteObject(sh_psaScratch);
}

INDEX shaGetShaderCount() { return INDEX(ShaderList().size()); }

CShader *shaGetShader(INDEX iShader) {
  if (iShader < 0 || iShader >= shaGetShaderCount()) return nullptr;
  return ShaderList()[size_t(iShader)];
}

void shaInitShaders() {
  gfx_iPixelProgramVersionInUse = gfxGetPixelProgramVersion();
  // An init function may build nothing new, but indexes keep it safe should one enter another shader.
  for (size_t i = 0; i < ShaderList().size(); i++) {
    CShader *psh = ShaderList()[i];
    if (psh->sh_pfnInit != nullptr) psh->sh_pfnInit(psh);
  }
}

void shaEndShaders() {
  for (size_t i = 0; i < ShaderList().size(); i++) {
    CShader *psh = ShaderList()[i];
    if (psh->sh_pfnRelease != nullptr) psh->sh_pfnRelease();
  }
}

void shaReloadShaders() {
  shaEndShaders();
  shaInitShaders();
}

void shaSetDefaultShader(CShader *psh, CShaderArgs *psa) {
  _pshDefault = psh;
  _psaDefault = psa;
}

CShader *shaGetDefaultShader() { return _pshDefault; }
CShaderArgs *shaGetDefaultShaderArgs() { return _psaDefault; }

void shaSetForcedShader(CShader *psh, CShaderArgs *psa) {
  // Half a pair would run a shader without arguments: it clears the forced shader instead.
  if (psh == nullptr || psa == nullptr) {
    _pshForced = nullptr;
    _psaForced = nullptr;
    return;
  }
  _pshForced = psh;
  _psaForced = psa;
}

CShader *shaGetForcedShader() { return _pshForced; }
CShaderArgs *shaGetForcedShaderArgs() { return _psaForced; }

INDEX ExecShader(CShader *psh, CShaderArgs *psa) {
  // Declared first so that it closes last, after the frame pop and the scratch restore it also times.
  CProfileScope psPrepare(PRF_PREPARE_SHADER_PARAMS);
  if (_pshForced != nullptr) {
    psh = _pshForced;
    psa = _psaForced;
  } else if (psh == nullptr) {
    psh = _pshDefault;
    psa = _psaDefault;
  }
  if (psh == nullptr || psh->sh_pfnRender == nullptr) return 0;

  shaPushInputs(psa != nullptr ? &psa->sa_smlModifiers : nullptr);
  const CInputFramePop ifp;
  CShaderArgs *psaUsed = PrepareArgs(psh, psa);
  const CScratchRestore sr(psh, psaUsed);
  psPrepare.Leave();
  INDEX iResult = 0;
  {
    const CProfileScope psExec(PRF_EXEC_SHADER);
    gfuSetSimpleShader(GFU_SHD_POS_TEX);
    gfuSetSimpleShaderColor(0xFFFFFFFF);
    iResult = psh->sh_pfnRender(psaUsed);
  }
  // The clean-up is timed with the preparation without counting as another entry.
  psPrepare.Enter();
  psPrepare.AddSample(0.0f, 0);
  return iResult;
}

void GetShaderState(CShader *psh, CShaderArgs *psa, CShaderState &ss) {
  if (psh == nullptr || psh->sh_pfnGetState == nullptr) return;
  const CProfileScope psState(PRF_GET_SHADER_STATE);
  CShaderArgs *psaUsed = PrepareArgs(psh, psa);
  const CScratchRestore sr(psh, psaUsed);
  psh->sh_pfnGetState(psaUsed, ss);
}

void shaGetShaderPresetState(const CShaderPreset *psp, CShaderState &ss) {
  if (psp == nullptr || psp->sc_ascShaderConfigs.Count() <= 0) return;
  const CStaticArray<CShaderConfig> &asc = psp->sc_ascShaderConfigs;
  const INDEX ctConfigurations = asc.Count();
  ss.ss_dcDepthCompare = GFX_LESS_EQUAL;
  ss.ss_fAlphaReference = 0.0f;
  ss.ss_bUnlit = TRUE;
  ss.ss_bOpaque = FALSE;
  ss.ss_ctMaxBoneMatrices = NO_BONE_LIMIT;
  BOOL bSeenAlphaTested = FALSE;
  BOOL bSeenBlended = FALSE;
  for (INDEX i = 0; i < ctConfigurations; i++) {
    CShaderState ssConfig;
    GetShaderState(asc[i].sc_pshShader.Get(), asc[i].sc_pspParams, ssConfig);
    ss.ss_bSingleSided = ss.ss_bSingleSided || ssConfig.ss_bSingleSided;
    ss.ss_bUnlit = ss.ss_bUnlit && ssConfig.ss_bUnlit;
    ss.ss_ctMaxBoneMatrices = std::min(ss.ss_ctMaxBoneMatrices, ssConfig.ss_ctMaxBoneMatrices);
    if (ss.ss_bOpaque) continue;
    if (ssConfig.ss_bOpaque) {
      ss.ss_btBlendType = GFU_BT_OPAQUE;
      if (ssConfig.ss_fAlphaReference > 0.0f) {
        if (ss.ss_fAlphaReference == 0.0f) {
          ss.ss_fAlphaReference = ssConfig.ss_fAlphaReference;
          CopyAlphaFields(ss, ssConfig);
        }
        bSeenAlphaTested = TRUE;
      } else if (ssConfig.ss_dcDepthCompare != GFX_EQUAL) {
        ss.ss_bOpaque = TRUE;
        ResetAlphaFields(ss);
      }
    } else if (!(bSeenAlphaTested && ssConfig.ss_dcDepthCompare == GFX_EQUAL)) {
      ss.ss_btBlendType = ssConfig.ss_btBlendType;
      CopyAlphaFields(ss, ssConfig);
      bSeenBlended = TRUE;
    }
  }
  if (ss.ss_ctMaxBoneMatrices >= NO_BONE_LIMIT) ss.ss_ctMaxBoneMatrices = 0;
  if (!bSeenBlended) ss.ss_bOpaque = TRUE;
}

// ----------------------------------------------------------------------------------------------- service

void shaRegisterShaderType() {
  resRegisterResourceType("CShader", "Shaders", "", "CShader", "Shader");
  shaMakeSkinningSnippets();
  GfxShaderHooks sh;
  sh.sh_pfInitShaders = &shaInitShaders;
  sh.sh_pfEndShaders = &shaEndShaders;
  _shPreviousHooks = gfxSetShaderHooks(sh);
}

void shaUnregisterShaderType() {
  gfxSetShaderHooks(_shPreviousHooks);
  _shPreviousHooks = GfxShaderHooks();
  shaFreeSkinningSnippets();
  resUnregisterResourceType("CShader", "Shaders", "", "CShader", "Shader");
}

SVC_DECLARE_SERVICE(Shader, Application, 11, 100, SST_AUTOMATIC, shaRegisterShaderType, shaUnregisterShaderType);
