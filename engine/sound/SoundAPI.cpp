// The module function table and the dummy module that serves while no real one is loaded.

#include "engine/sound/SoundAPI.h"

#include "core/meta/Registration.h"

#include <cstdint>

MD_MODULE("Engine");

MD_BEGIN_ENUM(SfxFormat)
  MD_VALUE(SFX_NONE)
  MD_VALUE(SFX_PCM, "PCM")
  MD_VALUE(SFX_ADPCM64, "ADPCM-64")
MD_END_ENUM();

namespace {

// Attaching a voice reads two words through the context pointer; the dummy gives them a home.
constexpr ULONG _aulDummyContext[2] = {0, 0};

// The dummy's buffer "object": any non-null value tells the library that the creation succeeded.
void *DummyObject() {
  return reinterpret_cast<void *>(static_cast<std::uintptr_t>(1));
}

void DummyNothing() {}
void *DummyCreateStaticBuffer(const void *, SLONG, INDEX, INDEX, SfxFormat) {
  return DummyObject();
}
void *DummyCreateStreamBuffer(SLONG, INDEX, INDEX, INDEX) {
  return DummyObject();
}
void DummyDeleteBuffer(SfxBuffer *) {}
BOOL DummyVoiceWantsPacket(SfxVoice *) {
  return 0;
}
BOOL DummySubmitPacket(SfxVoice *, const void *) {
  return 1;
}
BOOL DummyStopVoice(SfxVoice *, INDEX) {
  return 1;
}
void *DummyCreateVoice(SfxBuffer *, INDEX) {
  return nullptr;
}
void DummyDeleteVoice(SfxVoice *) {}

constexpr SfxFunctionTable DummyTable() {
  SfxFunctionTable ft = {};
  ft.pReserved0 = DummyNothing;
  ft.pReserved1 = DummyNothing;
  ft.pCreateStaticBuffer = DummyCreateStaticBuffer;
  ft.pCreateStreamBuffer = DummyCreateStreamBuffer;
  ft.pDeleteBuffer = DummyDeleteBuffer;
  ft.pVoiceWantsPacket = DummyVoiceWantsPacket;
  ft.pSubmitPacket = DummySubmitPacket;
  ft.pStopVoice = DummyStopVoice;
  ft.pReserved8 = DummyNothing;
  ft.pCreateVoice = DummyCreateVoice;
  ft.pDeleteVoice = DummyDeleteVoice;
  ft.pReserved11 = DummyNothing;
  ft.pReserved12 = DummyNothing;
  ft.pVoiceContext = _aulDummyContext;
  return ft;
}

} // namespace

// The dummy serves from the first moment, so the library never calls through an empty slot.
constinit SfxFunctionTable sfxFunctionTable = DummyTable();
SfxAPIInfo sfxAPIInfo;

void sfxInstallDummyAPI() {
  sfxFunctionTable = DummyTable();
  sfxAPIInfo = SfxAPIInfo();
}
