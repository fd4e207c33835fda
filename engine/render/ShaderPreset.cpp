/*
 * Draws the current batch with a material, which is a list of configurations that each pair a
 * shader with an argument set they own. PrepareShaderParams chooses between one pass of the forced
 * or default shader, one pass per configuration, and the debug modes, which draw with a temporary
 * default argument set. Editing a configuration's shader replaces its arguments with that shader's
 * defaults. The bone limit depends on the shaders being loaded, so loading or changing a preset
 * only marks it pending, and it is tried at once and again after each draw until it is known. A
 * service registers the resource types and the creator of the replacement material.
 */
#include "engine/render/ShaderPreset.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/Texture.h"
#include "engine/render/DefaultShader.h"
#include "engine/render/MaterialAttributes.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderInputs.h"

#include <algorithm>
#include <cmath>
#include <utility>

MD_MODULE("Engine");

// Added to the configuration count to pick the colour of debug mode 7; 1 with a single
// configuration gives the first colour.
INDEX sha_ctMeshSurfaces = 1;

namespace {

// Passes on the address of the changed member, by which OnShaderChanged tells a new shader from
// other edits.
INDEX ConfigChanged(CDataType *, void *pObject, CDataType *, void *pMember) {
  if (pObject != nullptr) static_cast<CShaderConfig *>(pObject)->OnShaderChanged(pMember);
  return 0;
}

// The member does not matter here, since a change to the configurations can alter the bone limit.
INDEX PresetChanged(CDataType *, void *pObject, CDataType *, void *) {
  if (pObject != nullptr) static_cast<CShaderPreset *>(pObject)->AfterChange();
  return 0;
}

// The most bone matrices a draw of any material may pass.
constexpr INDEX MAX_BONE_MATRICES = 255;

// Set only for the duration of a CCurrentPreset scope, null otherwise.
CShaderPreset *_pspCurrent = nullptr;

// A new argument set of the class of the shader's default set, holding its values; null when the shader has
// no default set or its class makes no argument set.
CShaderArgs *NewArgumentsFor(const CShader &sh) {
  if (sh.sh_psaDefault == nullptr) return nullptr;
  CDataType *pdt = sh.sh_psaDefault->mdGetDataType();
  if (pdt == nullptr) return nullptr;
  // The class is known only at run time, so the set is made from its data type rather than with
  // memNew.
  const CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
  if (mp.mp_pObject == nullptr) return nullptr;
  // A dynamic_cast cannot start from a void pointer, so the object is first taken as a CObject;
  // that also lets an object of the wrong class be deleted below.
  CObject *po = static_cast<CObject *>(mp.mp_pObject);
  CShaderArgs *psa = dynamic_cast<CShaderArgs *>(po);
  if (psa == nullptr) {
    memDeleteObject(po);
    return nullptr;
  }
  psa->Copy(*sh.sh_psaDefault);
  return psa;
}

// The temporary set of the debug modes and the error colour, deleted however the drawing is left.
class CTemporaryArgs {
public:
  CTemporaryArgs() : ta_pdsa(memNew<CDefaultShaderArgs>()) {}
  CTemporaryArgs(const CTemporaryArgs &) = delete;
  CTemporaryArgs &operator=(const CTemporaryArgs &) = delete;
  ~CTemporaryArgs() { memDeleteObject(ta_pdsa); }
  CDefaultShaderArgs *operator->() const { return ta_pdsa; }
  CDefaultShaderArgs *Get() const { return ta_pdsa; }

private:
  CDefaultShaderArgs *ta_pdsa;
};

// While the overlay is on, the debug drawing sits behind its wire: the bias goes back to 0 on every way out.
class CDepthBiasReset {
public:
  explicit CDepthBiasReset(BOOL bActive) : dbr_bActive(bActive) {}
  CDepthBiasReset(const CDepthBiasReset &) = delete;
  CDepthBiasReset &operator=(const CDepthBiasReset &) = delete;
  ~CDepthBiasReset() {
    if (dbr_bActive) shaSetDepthBias(0.0f);
  }
  // Ends the bias early, so that the overlay's wire is drawn without it. Clearing the flag keeps
  // the destructor from resetting it a second time.
  void Done() {
    if (dbr_bActive) shaSetDepthBias(0.0f);
    dbr_bActive = FALSE;
  }

private:
  BOOL dbr_bActive;
};

// The preset is current while the forced or the default shader draws it alone.
class CCurrentPreset {
public:
  explicit CCurrentPreset(CShaderPreset *psp) { _pspCurrent = psp; }
  CCurrentPreset(const CCurrentPreset &) = delete;
  CCurrentPreset &operator=(const CCurrentPreset &) = delete;
  // Goes back to null and not to the earlier preset, so these scopes must not be nested.
  ~CCurrentPreset() { _pspCurrent = nullptr; }
};

// One draw of the default shader with a set; nothing (answer 0) while the shader does not exist.
INDEX DrawWithDefaultShader(CDefaultShaderArgs *pdsa) {
  CShader *psh = shaDefaultShader.Get();
  if (psh == nullptr) return 0;
  return ExecShader(psh, pdsa);
}

// Fills in the alpha byte that the colour tables and the HSV results may lack: 0x007F00 becomes
// 0xFF007F00.
COLOR Opaque(COLOR col) { return col | 0xFF000000; }

void SetColors(CDefaultShaderArgs &dsa, COLOR colFrontFill, COLOR colFrontWire, COLOR colBackFill,
               COLOR colBackWire) {
  dsa.dsa_colFrontFill.value = colFrontFill;
  dsa.dsa_colFrontWire.value = colFrontWire;
  dsa.dsa_colBackFill.value = colBackFill;
  dsa.dsa_colBackWire.value = colBackWire;
}

CShaderState StateOf(const CShaderConfig &sc) {
  CShaderState ss;
  GetShaderState(sc.sc_pshShader.Get(), sc.sc_pspParams, ss);
  return ss;
}

// The configurations as they are, each with its own shader.
INDEX DrawConfigurations(const CShaderPreset &sp) {
  const INDEX ct = sp.sc_ascShaderConfigs.Count();
  for (INDEX i = 0; i < ct; i++) {
    const CShaderConfig &sc = sp.sc_ascShaderConfigs[i];
    // The answer is ignored: a failed shader gets no pink pass here, unlike in DrawNormally.
    ExecShader(sc.sc_pshShader.Get(), sc.sc_pspParams);
  }
  return ct;
}

// A configuration whose shader failed, in pink: opaque where the configuration would be, else half
// transparent.
void DrawFailedConfiguration(const CShaderConfig &sc) {
  const CShaderState ss = StateOf(sc);
  CTemporaryArgs ta;
  SetColors(*ta.Get(), ss.ss_bOpaque ? 0xFFFF7FFF : 0x80FF7FFF, 0, 0, 0);
  DrawWithDefaultShader(ta.Get());
}

INDEX DrawNormally(const CShaderPreset &sp) {
  const INDEX ct = sp.sc_ascShaderConfigs.Count();
  for (INDEX i = 0; i < ct; i++) {
    const CShaderConfig &sc = sp.sc_ascShaderConfigs[i];
    // An answer of 0 means that the shader drew nothing. The pink pass then uses the same input
    // arrays, and the configuration still counts as one.
    if (ExecShader(sc.sc_pshShader.Get(), sc.sc_pspParams) == 0) DrawFailedConfiguration(sc);
  }
  return ct;
}

// The hue of the primitive count: 0 up to 128 primitives, rising with its logarithm to 128 at 1024.
INDEX PrimitiveHue(INDEX ctPrimitives) {
  // The logarithm of a negative count is not a number, and clamp would let that through to the
  // integer conversion.
  if (ctPrimitives <= 0) return 0;
  // For 512 primitives the logarithm is 9, (9 - 7) / 3 is 0.667, and the hue is 85.
  const DOUBLE dT = std::clamp((std::log2(DOUBLE(ctPrimitives)) - 7.0) / 3.0, 0.0, 1.0);
  return INDEX(dT * 128.0);
}

// What a debug mode draws with the temporary set; answers the passes it counts.
INDEX DrawDebugMode(const CShaderPreset &sp, INDEX iMode, CDefaultShaderArgs &dsa) {
  const INDEX ctConfigs = sp.sc_ascShaderConfigs.Count();
  switch (iMode) {
  // Draws nothing itself, so that only the wire overlay shows, if it is on.
  case 0: return 0;
  case 1:
    dsa.dsa_colFrontWire.value = 0xFFFFFFFF;
    dsa.dsa_colBackWire.value = 0xFF9F9F9F;
    DrawWithDefaultShader(&dsa);
    return 1;
  case 2:
    dsa.dsa_colFrontFill.value = 0xFF9F9F9F;
    DrawWithDefaultShader(&dsa);
    return 1;
  case 3:
    dsa.dsa_colFrontFill.value = 0xFFFFFFFF;
    dsa.dsa_bUnlit.value = FALSE;
    DrawWithDefaultShader(&dsa);
    return 1;
  case 4:
    // Overdraw: each pass adds a little light, and the backs of single-sided passes a little yellow.
    dsa.dsa_colFrontFill.value = 0x10FFFFFF;
    for (INDEX i = 0; i < ctConfigs; i++) {
      const CShaderState ss = StateOf(sp.sc_ascShaderConfigs[i]);
      // The set is reused for all passes, so the 0 clears the tint left by an earlier single-sided
      // configuration.
      dsa.dsa_colBackFill.value = ss.ss_bSingleSided ? 0x10FFFF7F : 0;
      DrawWithDefaultShader(&dsa);
    }
    return ctConfigs;
  case 5: {
    const INDEX iHue = PrimitiveHue(shaGetPrimitiveCount());
    // The first configuration speaks for the whole material. It exists because PrepareShaderParams
    // turns away a preset without any.
    const CShaderState ss = StateOf(sp.sc_ascShaderConfigs[0]);
    const COLOR colFill = Opaque(colHSVToRGB(iHue, 255, 191));
    const COLOR colWire = Opaque(colHSVToRGB(iHue, 191, 255));
    // The backs get the front's colours only for a single-sided state; otherwise they are 0.
    SetColors(dsa, colFill, colWire, ss.ss_bSingleSided ? colFill : 0, ss.ss_bSingleSided ? colWire : 0);
    DrawWithDefaultShader(&dsa);
    return 1;
  }
  case 6: {
    static const COLOR s_acolPasses[4] = {0x7FFFFF, 0x007F00, 0x7F7F00, 0xFF0000};
    // Indexed by the number of configurations, with 3 and more sharing the last colour: 1 gives
    // 0x007F00, 2 gives 0x7F7F00.
    const COLOR colFill = Opaque(s_acolPasses[std::clamp(ctConfigs, INDEX(0), INDEX(3))]);
    SetColors(dsa, colFill, Opaque(colFill >> 1), 0, 0);
    DrawWithDefaultShader(&dsa);
    return 1;
  }
  case 7: {
    static const COLOR s_acolSurfaces[6] = {0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF9F5F, 0xFF00FF, 0xFF0000};
    // Summed in the wider type so that a large surface count cannot overflow. With 3 surfaces and
    // 2 configurations the sum is 5, the index 3 and the colour 0xFF9F5F; sums of 7 and above take
    // the last entry.
    const SQUAD sqCount = SQUAD(sha_ctMeshSurfaces) + SQUAD(ctConfigs);
    const INDEX iColor = INDEX(std::clamp(sqCount, SQUAD(2), SQUAD(7)));
    SetColors(dsa, Opaque(s_acolSurfaces[iColor - 2]), 0, 0, 0);
    DrawWithDefaultShader(&dsa);
    return 1;
  }
  // Also reached with a negative mode, when normal rendering has the wire overlay on: the material
  // is drawn as it is and the wire follows.
  default: return DrawConfigurations(sp);
  }
}

// Draws the chosen debug mode and, if asked for, a wire pass over it. The answer counts the
// overlay as one more pass, so mode 4 with 3 configurations gives 4.
INDEX DrawDebug(const CShaderPreset &sp) {
  const INDEX iMode = sha_iRenderingMode;
  // Mode 1 is a wire drawing already and gets no second wire.
  const BOOL bOverlay = sha_bWireOverlay && iMode != 1;
  CTemporaryArgs ta;
  // All colours start at 0, so each mode needs to set only those it uses.
  SetColors(*ta.Get(), 0, 0, 0, 0);
  // Made before the bias is set, so that no way out of the function can leave the bias on.
  CDepthBiasReset dbr(bOverlay);
  if (bOverlay) shaSetDepthBias(1.0f);
  INDEX ctDrawn = DrawDebugMode(sp, iMode, *ta.Get());
  if (bOverlay) {
    // The bias must be back at 0 before the wire is drawn, or wire and surface would lie at the
    // same depth offset.
    dbr.Done();
    ta->dsa_colFrontWire.value = 0xFFDFDFDF;
    // The fills are cleared so that the overlay does not cover the drawing; the back wire keeps
    // whatever the mode gave it.
    ta->dsa_colFrontFill.value = 0;
    ta->dsa_colBackFill.value = 0;
    DrawWithDefaultShader(ta.Get());
    ctDrawn++;
  }
  return ctDrawn;
}

} // namespace

MD_BEGIN_CLASS(CShaderConfig, void, 2, MDO_CREATABLE)
  MD_MEMBER(sc_pshShader, "1").Label("Shader").Flags(SMF_AUTOEXPAND | SMF_BROWSE | SMF_DELETE)
  MD_MEMBER(sc_pspParams, "2").Label("Arguments").Flags(SMF_OWNED)
  MD_MEMBER(sc_plaPlatform, "3").Label("Platform")
  MD_OPERATION(DTFN_POSTCHANGE, &ConfigChanged)
MD_END_CLASS();

// Loading and changing both end in AfterLoad, so a bone limit read from a file is overwritten and
// never relied on.
MD_BEGIN_CLASS(CShaderPreset, CResource, 3, MDO_CREATABLE)
  MD_MEMBER(sc_ascShaderConfigs, "1").Label("Configurations")
      .Flags(SMF_AUTOEXPAND | SMF_REARRANGE | SMF_RESIZE | SMF_NEW)
  MD_MEMBER(mtr_pmaAttributes, "2").Label("Material attributes").Flags(SMF_BROWSE | SMF_NONE)
  MD_MEMBER(mtr_iMaxBoneMatrices, "3")
  MD_HOOK(DTFN_POSTLOAD, AfterLoad)
  MD_OPERATION(DTFN_POSTCHANGE, &PresetChanged)
  MD_DISPLAY_NAME("ShaderPreset")
MD_END_CLASS();

SVC_DECLARE_SERVICE(MaterialAttributes, Application, 11, 100, SST_AUTOMATIC, mtrRegisterMaterialTypes,
                    mtrUnregisterMaterialTypes);

// ------------------------------------------------------------------------------------------- configuration

CShaderConfig::CShaderConfig(const CShaderConfig &sc)
    : sc_pshShader(sc.sc_pshShader), sc_pspParams(sc.sc_pspParams != nullptr ? sc.sc_pspParams->Clone() : nullptr),
      sc_plaPlatform(sc.sc_plaPlatform) {}

CShaderConfig &CShaderConfig::operator=(const CShaderConfig &sc) {
  if (&sc == this) return *this;
  // Cloned before the old set is deleted, so this object stays whole if cloning throws.
  CShaderArgs *psaCopy = sc.sc_pspParams != nullptr ? sc.sc_pspParams->Clone() : nullptr;
  memDeleteObject(sc_pspParams);
  sc_pspParams = psaCopy;
  sc_pshShader = sc.sc_pshShader;
  sc_plaPlatform = sc.sc_plaPlatform;
  return *this;
}

// Takes over the argument set and leaves null behind; otherwise both destructors would delete the
// same set.
CShaderConfig::CShaderConfig(CShaderConfig &&sc) noexcept
    : sc_pshShader(std::move(sc.sc_pshShader)), sc_pspParams(sc.sc_pspParams), sc_plaPlatform(sc.sc_plaPlatform) {
  sc.sc_pspParams = nullptr;
}

CShaderConfig &CShaderConfig::operator=(CShaderConfig &&sc) noexcept {
  if (&sc == this) return *this;
  // The set held so far is deleted here, which is how RemoveConfig gets rid of the arguments of
  // the configuration it overwrites.
  memDeleteObject(sc_pspParams);
  sc_pspParams = sc.sc_pspParams;
  sc.sc_pspParams = nullptr;
  sc_pshShader = std::move(sc.sc_pshShader);
  sc_plaPlatform = sc.sc_plaPlatform;
  return *this;
}

CShaderConfig::~CShaderConfig() {
  sc_pshShader = nullptr;
  memDeleteObject(sc_pspParams);
  sc_pspParams = nullptr;
}

// Rebuilds the arguments when the shader member itself has changed. Values set for the old shader
// are lost, and a null shader, or one without a default set, leaves no arguments. Changes to the
// other members keep the set.
void CShaderConfig::OnShaderChanged(void *pMember) {
  if (pMember != &sc_pshShader) return;
  CShader *psh = sc_pshShader.Get();
  CShaderArgs *psaNew = psh != nullptr ? NewArgumentsFor(*psh) : nullptr;
  memDeleteObject(sc_pspParams);
  sc_pspParams = psaNew;
}

// ------------------------------------------------------------------------------------------------- preset

void CShaderPreset::Finalize(EPlatform ePlatform, BOOL) {
  // Runs from the end because RemoveConfig moves the later configurations down; a forward loop
  // would skip the one that follows each removal.
  for (INDEX i = sc_ascShaderConfigs.Count() - 1; i >= 0; i--) {
    // The platforms are bit flags: a configuration stays if it shares at least one bit with the
    // target, and one with no bits set is always removed.
    if ((INDEX(sc_ascShaderConfigs[i].sc_plaPlatform) & INDEX(ePlatform)) == 0) RemoveConfig(i);
  }
}

void CShaderPreset::RemoveConfig(INDEX iConfig) {
  const INDEX ct = sc_ascShaderConfigs.Count();
  if (iConfig < 0 || iConfig >= ct) {
    conWarning("Material \"%1\" has no configuration %2 to remove (it has %3).\n", GetFileName(), iConfig, ct);
    return;
  }
  // Moves the later configurations down by one, so removing 1 from (A, B, C) puts C in B's place.
  // The last slot, whose arguments have moved away, is then cut off.
  for (INDEX i = iConfig; i < ct - 1; i++) sc_ascShaderConfigs[i] = std::move(sc_ascShaderConfigs[i + 1]);
  sc_ascShaderConfigs.Resize(ct - 1);
}

void CShaderPreset::AfterLoad() {
  // The highest limit stands in until the shaders can be asked.
  mtr_iMaxBoneMatrices = MAX_BONE_MATRICES;
  mtr_bBoneLimitPending = TRUE;
  UpdateMaxBoneMatrices();
}

void CShaderPreset::AfterChange() { AfterLoad(); }

// Works out the bone limit from the state of the whole preset, once for each load or change. It
// runs after every draw too, where the pending flag makes it return at once when there is nothing
// to do.
void CShaderPreset::UpdateMaxBoneMatrices() {
  if (!mtr_bBoneLimitPending) return;
  // A shader still waiting for its load is not asked: asking would load it here, in the middle of reading.
  for (const CShaderConfig &sc : sc_ascShaderConfigs) {
    // The raw object is looked at because Get would load the shader. One unresolved shader is
    // enough to leave the limit pending.
    const CSmartObject *pso = sc.sc_pshShader.GetRawObject();
    if (pso != nullptr && (pso->so_ulFlags & SOF_RESOLVE) != 0) return;
  }
  // Cleared before the state is asked for, so a call that led back here would return at once.
  mtr_bBoneLimitPending = FALSE;
  mtr_iMaxBoneMatrices = MAX_BONE_MATRICES;
  if (sc_ascShaderConfigs.Count() == 0) return;
  CShaderState ss;
  shaGetShaderPresetState(this, ss);
  // Keeps the limit within 0 to 255 whatever the shaders report: 300 becomes 255.
  mtr_iMaxBoneMatrices = std::clamp(ss.ss_ctMaxBoneMatrices, INDEX(0), MAX_BONE_MATRICES);
}

// ---------------------------------------------------------------------------------------------- drawing

CShaderPreset *shaGetCurrentShaderPreset() { return _pspCurrent; }

// Draws the current input arrays with a material and answers the number of passes. The caller sets
// the arrays and the primitives beforehand, as the passes only read them.
INDEX PrepareShaderParams(CShaderPreset *psp) {
  // A forced shader wins over the material, the debug modes and the overlay. A null or empty
  // preset takes the same way, so the code below can count on at least one configuration.
  if (shaGetForcedShader() != nullptr || psp == nullptr || psp->sc_ascShaderConfigs.Count() == 0) {
    // Lives until the return, so the preset can be asked for during the ExecShader call, which
    // itself receives no shader or arguments.
    const CCurrentPreset cp(psp);
    ExecShader(nullptr, nullptr);
    return 1;
  }
  INDEX ctDrawn = 0;
  // The overlay alone is enough to leave normal drawing, even with a negative rendering mode.
  if (sha_iRenderingMode < 0 && !sha_bWireOverlay) {
    ctDrawn = DrawNormally(*psp);
  } else {
    ctDrawn = DrawDebug(*psp);
  }
  // Drawing has loaded the shaders: a bone limit that waited for them can be had now.
  psp->UpdateMaxBoneMatrices();
  return ctDrawn;
}

// -------------------------------------------------------------------------------------------- replacement

CResource *mtrCreateReplacementPreset() {
  // Builds a material with one configuration, made of the replacement shader and texture. It never
  // answers null: if no shader can be had, the configuration stays without shader and arguments.
  CShaderPreset *psp = memNew<CShaderPreset>();
  psp->sc_ascShaderConfigs.New(1);
  // This reference holds only as long as the array is not resized, so nothing below may add or
  // remove configurations.
  CShaderConfig &sc = psp->sc_ascShaderConfigs[0];
  // Sets the bone limit already here, for the early return below; the call at the end does it
  // again with the shader in place.
  psp->AfterChange();

  // Whatever came back is held while it is looked at, so that an object nobody keeps goes again.
  const Ptr<CResource> prsShader(resCreateReplacement(IDENT("CShader")));
  CShader *psh = dynamic_cast<CShader *>(prsShader.Get());
  if (psh == nullptr) return psp;
  sc.sc_pshShader = psh;
  // The shader was assigned directly and not through an edit, so OnShaderChanged has not run and
  // the arguments are made by hand.
  sc.sc_pspParams = NewArgumentsFor(*psh);

  // Null when the shader has other arguments or none, in which case the shader's own defaults
  // stay.
  CDefaultShaderArgs *pdsa = dynamic_cast<CDefaultShaderArgs *>(sc.sc_pspParams);
  if (pdsa != nullptr) {
    pdsa->dsa_colFrontFill.value = 0xFFFFFFFF;
    pdsa->dsa_colFrontWire.value = 0;
    pdsa->dsa_bUnlit.value = FALSE;
    pdsa->dsa_idUVMap.value = IDENT("Default");
    const Ptr<CResource> prsTexture(resCreateReplacement(IDENT("CTexture")));
    // Null if what came back is not a CTexture; the holder above then releases the object.
    pdsa->dsa_ptexTexture.value = dynamic_cast<CTexture *>(prsTexture.Get());
    pdsa->dsa_fScaleU.value = 10.0f;
    pdsa->dsa_fScaleV.value = 10.0f;
  }
  psp->AfterChange();
  return psp;
}

// ------------------------------------------------------------------------------------------------ service

void mtrRegisterMaterialTypes() {
  // The strings must match those in mtrUnregisterMaterialTypes, which names the same entries again
  // to take them out.
  resRegisterResourceType("CShaderPreset", "Material attributes", "*.mtr", "CShaderPreset", "ShaderPreset");
  resRegisterResourceType("CMaterialAttributes", "Material attributes", "", "CMaterialAttributes",
                          "MaterialAttributes");
  resRegisterReplacementCreator(IDENT("CShaderPreset"), &mtrCreateReplacementPreset);
}

// Undoes the registration in reverse order, the replacement creator first, so it never outlasts
// the type it belongs to.
void mtrUnregisterMaterialTypes() {
  resUnregisterReplacementCreator(IDENT("CShaderPreset"), &mtrCreateReplacementPreset);
  resUnregisterResourceType("CMaterialAttributes", "Material attributes", "", "CMaterialAttributes",
                            "MaterialAttributes");
  resUnregisterResourceType("CShaderPreset", "Material attributes", "*.mtr", "CShaderPreset", "ShaderPreset");
}
