#pragma once
// A fresh folder as the prefix and the root of the file system ("Game/"), with the resource-type registry, the
// metadata file type and the "Font" service, over the software canvas. Fonts saved or copied under "Data/" are
// freed when the test ends.

#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <string>

class CFontFileFixture : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    zipUnmountAll();
    fff_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = fff_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    fntRegisterFontType();
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
  }
  void TearDown() override {
    gfuSetFont(nullptr);
    fntUnregisterFontType();
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    resDeleteResourceTypeRegistry();
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
    CSoftwareCanvasFixture::TearDown();
  }

  CTempDir fff_td{true};
};
