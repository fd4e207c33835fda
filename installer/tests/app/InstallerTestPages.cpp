// Pages for the installer's end-to-end tests, linked into a test build of the installer program. A page
// plays the script of its key "Results" (one result a run: "1,0,3"), goes to its key "Next" after Next and to
// "Back" after Back, runs its custom actions on Next as a wizard page does, and appends what happens to the
// journal file that the variable "TestJournal" names (an engine path): "<page>=<result>" for each run and,
// on its first run, "<name>=<value>" for each variable that its key "Record" lists and "Window=<w>x<h>" for
// the main window.

#include "core/base/Formatter.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/SystemWindow.h"
#include "installer/InstallerDialog.h"
#include "installer/InstallerInstance.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class CJournalTestPage : public CInstallerDialog {
  MD_DECLARE_CLASS(CJournalTestPage)
public:
  void Run() override;

private:
  void Journal(const std::string &strLine) const;
};

MD_MODULE("Installer");
MD_BEGIN_CLASS(CJournalTestPage, CInstallerDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

std::vector<std::string> SplitCommas(const std::string &str) {
  std::vector<std::string> astr;
  std::stringstream ss(str);
  std::string strItem;
  while (std::getline(ss, strItem, ',')) astr.push_back(strItem);
  return astr;
}

} // namespace

void CJournalTestPage::Journal(const std::string &strLine) const {
  const CString strFile = filGetSystemPath(dlg_pinInstance->GetVariable("TestJournal"));
  std::ofstream ofs(strFile.ConstData(), std::ios::app);
  ofs << strLine << "\n";
}

void CJournalTestPage::Run() {
  dlg_iResult = IDR_NONE;
  const INDEX iRun = std::atoi(GetKey("Runs"));
  SetKey("Runs", strPrintF("%1", iRun + 1));
  if (iRun == 0) {
    for (const std::string &strName : SplitCommas(GetKey("Record").ConstData())) {
      Journal(strName + "=" + dlg_pinInstance->GetVariable(strName.c_str()).ConstData());
    }
    if (dlg_pinInstance->GetMainWindow() != nullptr) {
      const Box2l box = dlg_pinInstance->GetMainWindow()->GetRect();
      Journal("Window=" + std::to_string(box.x1 - box.x0) + "x" + std::to_string(box.y1 - box.y0));
    }
  }
  const std::vector<std::string> astrResults = SplitCommas(GetKey("Results").ConstData());
  const INDEX iResult = iRun < INDEX(astrResults.size()) ? std::atoi(astrResults[iRun].c_str()) : IDR_CANCELLED;
  Journal(std::string(dlg_strName.ConstData()) + "=" + std::to_string(iResult));
  if (iResult == IDR_NEXT) {
    for (INDEX iAction = 0; iAction < 100; iAction++) {
      const CString strAction = GetKey(strPrintF("CustomAction%1", fmtSpec(iAction, "02")));
      if (strAction.IsEmpty()) break;
      dlg_pinInstance->ExecuteAction(strAction, TRUE);
    }
    dlg_strNextDialog = GetKey("Next");
  }
  if (iResult == IDR_BACK) dlg_strNextDialog = GetKey("Back");
  dlg_iResult = iResult;
}
