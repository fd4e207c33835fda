#pragma once
// A game root (GameRoot.h) with the metadata file type and the "Font" service, over the software canvas.

#include "core/resources/MetaFileType.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/gfx/tests/GameRoot.h"

class CFontFileFixture : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    fff_gr.Start();
    resRegisterResourceFileType();
    fntRegisterFontType();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
  }
  void TearDown() override {
    gfuSetFont(nullptr);
    fntUnregisterFontType();
    fff_gr.Stop();
    CSoftwareCanvasFixture::TearDown();
  }

  CGameRoot fff_gr;
};
