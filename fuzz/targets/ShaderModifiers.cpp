// Bytes as a metadata file holding an argument set with its modifier list, as material and model files store
// them (or a bare modifier list). The list is pushed and applied, a copy of the set fetches the inputs, the
// set runs through ExecShader with a shader of its own class, and the frame is popped; what the file made is
// deleted again, and no frame may be left behind.

#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderArgs.h"
#include "engine/render/ShaderModifiers.h"
#include "fuzz/FuzzTarget.h"

#include <cstdlib>

namespace {

INDEX RenderNothing(CShaderArgs *psa) {
  return psa != nullptr ? 1 : -1;
}

// Deletes what the file made however the target is left.
class CReadObject {
public:
  explicit CReadObject(const CMetaPointer &mp) : ro_mp(mp) {}
  CReadObject(const CReadObject &) = delete;
  CReadObject &operator=(const CReadObject &) = delete;
  ~CReadObject() { mdtDeleteValue(ro_mp.mp_pdtDataType, ro_mp.mp_pObject); }

private:
  CMetaPointer ro_mp;
};

void RunSet(CShaderArgs &sa) {
  shaPushInputs(&sa.sa_smlModifiers);
  CShaderArgs *psaFetched = sa.Clone();
  if (psaFetched != nullptr) {
    psaFetched->FetchInputs();
    memDeleteObject(psaFetched);
  }
  shaPopInputs();

  // The shader's own sets are of the file's class, so ExecShader takes the file's set and fills the scratch
  // copy from the inputs its modifiers publish.
  CShader sh;
  sh.sh_psaDefault = sa.Clone();
  sh.sh_psaScratch = sa.Clone();
  sh.sh_pfnRender = &RenderNothing;
  ExecShader(&sh, &sa);
}

} // namespace

TELMORA_FUZZ_TARGET(shader_modifiers) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mpRead = mdReadMetaStream(strm);
  if (mpRead.mp_pObject == nullptr) return;
  const CMetaPointer mp = mdtGetMostDerived(mpRead.mp_pdtDataType, mpRead.mp_pObject);
  const CReadObject ro(mp);
  if (mdtIsDerivedFrom(mp.mp_pdtDataType, CShaderArgs::mdGetStaticType())) {
    RunSet(*static_cast<CShaderArgs *>(static_cast<CObject *>(mp.mp_pObject)));
  } else if (mdtIsDerivedFrom(mp.mp_pdtDataType, CShaderModifierList::mdGetStaticType())) {
    shaPushInputs(static_cast<CShaderModifierList *>(mp.mp_pObject));
    shaPopInputs();
  }
  if (shaGetInputFrameCount() != 0) std::abort();
}
