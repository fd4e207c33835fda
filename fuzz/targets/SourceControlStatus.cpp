// The source-control client writes its answer into a result file that the editor reads back: any program of
// that name on the search path may have written any bytes there. The bytes are that answer, read as the
// statuses of one to four files (with the predicates the menus ask) and shown as a command's result.

#include "fuzz/FuzzTarget.h"

#include "core/io/FileSystem.h"
#include "editor/SourceControl.h"

TELMORA_FUZZ_TARGET(source_control_status) {
  fuzStartGameRoot();
  for (INDEX ctFiles = 1; ctFiles <= 4; ctFiles++) {
    CStaticStackArray<INDEX> aiStatus;
    guiParsePerforceFileStatus(pubData, slSize, ctFiles, aiStatus);
    guiPerforceAllControlled(aiStatus);
    guiPerforceAllNotInDepot(aiStatus);
    guiPerforceAllInDepot(aiStatus);
    guiPerforceAllOpened(aiStatus);
  }
  fuzWriteFile(std::string("Game/") + guiGetPerforceResultFile(), pubData, slSize);
  guiShowPerforceResult(filGetSystemPath(guiGetPerforceResultFile()));
}
