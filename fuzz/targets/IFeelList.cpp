// Bytes as the force-feedback mouse's project list, searched for a project file as the start-up does.

#include "core/io/FileSystem.h"
#include "engine/input/ForceFeedback.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(ifeel_list) {
  fuzStartGameRoot();
  fuzWriteFile("Game/Data/IFeel.txt", pubData, slSize);
  (void)ffbFindProjectFile();
}
