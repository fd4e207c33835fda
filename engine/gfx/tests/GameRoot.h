#pragma once
// A fresh folder as the prefix and as the root of the file system ("Game/", the program in "Game/Bin/"), for
// tests that save and load resource files. Stop frees the resource files under "Data/" and takes the root away.

#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/TempDir.h"

#include <string>

class CGameRoot {
public:
  // Starts the file system on the folder, with the resource-type registry.
  void Start() {
    zipUnmountAll();
    gr_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = gr_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    resCreateResourceTypeRegistry();
  }
  void Stop() {
    for (CResourceFile *prf : resGetFiles()) {
      if (strHasPrefix(prf->GetFileName(), "Data/")) memDeleteObject(prf);
    }
    resDeleteResourceTypeRegistry();
    zipUnmountAll();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }
  // Writes a file under "Game/" (the root).
  std::string Write(const std::string &strPath, const std::string &strBytes) const {
    return gr_td.Write("Game/" + strPath, strBytes);
  }
  // Reads a file under "Game/"; empty when missing.
  std::string Read(const std::string &strPath) const { return gr_td.Read("Game/" + strPath); }

  CTempDir gr_td{true};
};
