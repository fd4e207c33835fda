/*
 * Builds a dialog that shows the service listener's events as a nested tree and as a plain list,
 * next to the run-level journal. A registered command toggles it: one shared handle says whether a
 * dialog is open, and the getter and the shutdown function use the same handle. CreateControls
 * fills the three tabs in one pass, and AddServiceRows turns the flat event list into a tree by
 * calling itself at a starting event and returning at an ending one. The command must be
 * registered before the toggle can be reached through it.
 */
#include "editor/ServiceLogDlg.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/meta/ServiceListener.h"
#include "core/resources/Handle.h"
#include "core/resources/Module.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/HolderControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeRect.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CServiceLogDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const COLUMN_NAME = "Column.Name";
// Each level of nesting is one service or step started inside another; a log nesting deeper than this is
// damaged, and its remaining events are shown flat in the plain log only.
constexpr INDEX MAX_NESTING = 128;

// The handle is made on the first call and then shared by the toggle, the getter and the shutdown;
// null means that no dialog is recorded as open.
Handle<CServiceLogDlg> &OpenDialog() {
  static Handle<CServiceLogDlg> s_hsld;
  return s_hsld;
}

// Puts a tree grid into a new holder tab. The result is null when no grid could be made or found,
// and the caller then leaves that tab without columns and rows.
CTreeGridControl *AddTab(ITabControl *pitc, const char *strCaption, const char *strTab) {
  IGuiNode *pign = pitc->InsertTab(strCaption, IDENT("Control.Holder"), IDENT(strTab), -1, FALSE, nullptr, 1);
  CGuiNode *pgnPage = pign != nullptr ? pign->GetNode() : nullptr;
  if (!guiIsOfClass(pgnPage, CHolderControl::mdGetStaticType())) pgnPage = nullptr;
  CBaseControl *pbc = guiCreateControl(pgnPage, IDENT("Control.TreeGrid"), gnrFull(), IDENT());
  return pbc != nullptr ? guiGetTreeGridControl(CGuiObject::GetInterface(pbc)) : nullptr;
}

CTreeGridNode *AddRow(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, const CString &strName) {
  CTreeGridNode *ptgn = ptgc->AddNode(ptgnParent, FALSE, FALSE, TRUE, IDENT());
  if (ptgn != nullptr) ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME), strName, IDENT());
  return ptgn;
}

CString GroupText(IDENT id) { return CString(id.ConstData()); }
// A service or event without a module gives an empty cell text.
CString ModuleText(CModule *pmod) { return CString(pmod != nullptr ? pmod->mod_idName.ConstData() : ""); }

} // namespace

// Without a listener, a host or a tab control the answer is FALSE. A tab whose grid fails is
// passed over: the others are still filled and the answer stays TRUE.
BOOL CServiceLogDlg::CreateControls() {
  CServiceListener *psl = svcGetListener();
  if (psl == nullptr) return FALSE;
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  ITabControl *pitc = guiCreateTabControl(pgnHost, gnrFull(), IDENT(), FALSE);
  if (pitc == nullptr) return FALSE;

  CTreeGridControl *ptgcServices = AddTab(pitc, "Services", "Tab.Services");
  if (ptgcServices != nullptr) {
    ptgcServices->AddColumn("Name", IDENT(), 0.7f, IDENT(COLUMN_NAME));
    ptgcServices->AddColumn("Module", IDENT(), 0.2f, IDENT("Column.Module"));
    ptgcServices->AddColumn("Priority", IDENT(), 0.1f, IDENT("Column.Priority"));
    // An empty log starts at -1, which the walk takes as the end, so no row is added.
    AddServiceRows(psl, ptgcServices, nullptr, psl->sl_aseEvents.Count() > 0 ? 0 : -1, 0);
  }
  CTreeGridControl *ptgcPlain = AddTab(pitc, "Plain log", "Tab.PlainLog");
  if (ptgcPlain != nullptr) {
    ptgcPlain->AddColumn("Name", IDENT(), 1.0f, IDENT(COLUMN_NAME));
    // Events that cover no services are listed here too, although the nested view leaves them out.
    for (INDEX i = 0; i < psl->sl_aseEvents.Count(); i++) {
      AddRow(ptgcPlain, nullptr, svcGetEventText(&psl->sl_aseEvents[i]));
    }
  }
  CTreeGridControl *ptgcJournal = AddTab(pitc, "Journal", "Tab.Journal");
  if (ptgcJournal != nullptr) {
    ptgcJournal->AddColumn("Name", IDENT(), 1.0f, IDENT(COLUMN_NAME));
    const INDEX ct = svcGetHistoryCount();
    for (INDEX i = 0; i < ct; i++) {
      AddRow(ptgcJournal, nullptr,
             strPrintF("Group '%1' runlevel set to '%2'", GroupText(svcGetHistoryGroup(i)), svcGetHistoryLevel(i)));
    }
  }
  pitc->EnsureActiveTab();
  return TRUE;
}

INDEX CServiceLogDlg::AddServiceRows(CServiceListener *psl, CTreeGridControl *ptgc, CTreeGridNode *ptgnParent,
                                     INDEX iEntry, INDEX iDepth) {
  const INDEX ctEvents = psl->sl_aseEvents.Count();
  // The top call has depth 0, so depths 0 to 127 read events and depth 128 stops. The -1 ends the
  // loop of each caller in turn, so the message appears once.
  if (iDepth >= MAX_NESTING) {
    conError("Service log: events nest deeper than %1 levels; the rest of the log is not nested\n", MAX_NESTING);
    return -1;
  }
  while (iEntry >= 0 && iEntry < ctEvents) {
    const CServiceEvent &se = psl->sl_aseEvents[iEntry];
    const INDEX iKind = se.se_iKind;
    // Events in this range of kinds that count no services get neither a row nor a level. A
    // starting event and its ending event must both carry the zero count, or the levels below
    // would no longer pair up.
    if (iKind >= SEK_LEVEL_STARTING && iKind <= SEK_MODULE_STOPPED && se.se_ctServices == 0) {
      iEntry++;
      continue;
    }
    switch (iKind) {
    case SEK_SERVICE_STARTING:
    case SEK_SERVICE_STOPPING:
    case SEK_LEVEL_STARTING:
    case SEK_LEVEL_STOPPING:
    case SEK_MODULE_STARTING:
    case SEK_MODULE_STOPPING: {
      // The row is made before its children are read, because they need it as their parent.
      CTreeGridNode *ptgn = ptgc->AddNode(ptgnParent, FALSE, FALSE, TRUE, IDENT());
      if (ptgn == nullptr) return -1;
      const CString strGroup = GroupText(se.se_idGroup);
      if (iKind == SEK_LEVEL_STARTING) {
        ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME),
                           strPrintF("Starting services in '%1' runlevel '%2'.", strGroup, se.se_iRunLevel), IDENT());
      } else if (iKind == SEK_LEVEL_STOPPING) {
        ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME),
                           strPrintF("Stopping services in '%1' runlevel '%2'.", strGroup, se.se_iRunLevel), IDENT());
      } else if (iKind == SEK_MODULE_STARTING) {
        ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME),
                           strPrintF("Starting '%1' module services in '%2' runlevel '%3'.",
                                     ModuleText(se.se_pmodModule), strGroup, se.se_iRunLevel),
                           IDENT());
      } else if (iKind == SEK_MODULE_STOPPING) {
        ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME),
                           strPrintF("Stopping '%1' module services in '%2' runlevel '%3'.",
                                     ModuleText(se.se_pmodModule), strGroup, se.se_iRunLevel),
                           IDENT());
      } else if (se.se_psvcService != nullptr) {
        // The texts are read through the logged pointer, so the service must still exist when the
        // dialog is built. With a null pointer the row stays blank but still takes its children,
        // which keeps the nesting right.
        const CService *psvc = se.se_psvcService;
        ptgc->SetTextValue(ptgn, IDENT(COLUMN_NAME), CString(psvc->svc_idName.ConstData()), IDENT());
        ptgc->SetTextValue(ptgn, IDENT("Column.Module"), ModuleText(psvc->svc_pmodModule), IDENT());
        ptgc->SetTextValue(ptgn, IDENT("Column.Priority"), strPrintF("%1", psvc->svc_iPriority), IDENT());
      }
      // The nested call consumes everything up to the matching ending event, and this level goes
      // on behind it. A -1 from below ends this loop as well.
      iEntry = AddServiceRows(psl, ptgc, ptgn, iEntry + 1, iDepth + 1);
      break;
    }
    case SEK_SERVICE_STARTED:
    case SEK_SERVICE_STOPPED:
    case SEK_LEVEL_STARTED:
    case SEK_LEVEL_STOPPED:
    case SEK_MODULE_STARTED:
    case SEK_MODULE_STOPPED:
      // An ending event gets no row; it closes the level. With level starting, service starting,
      // service started, level started at 0 to 3, the innermost call returns 3, and the one above
      // it meets event 3 and returns -1, since 4 is past the end.
      return iEntry + 1 < ctEvents ? iEntry + 1 : -1;
    case SEK_TEXT:
      AddRow(ptgc, ptgnParent, se.se_strText);
      iEntry++;
      break;
    default:
      // A kind the log does not know: shown as the plain log shows it, without children.
      AddRow(ptgc, ptgnParent, svcGetEventText(&se));
      iEntry++;
      break;
    }
  }
  return -1;
}

CServiceLogDlg *guiGetServiceLogDlg() { return OpenDialog().Get(); }

CServiceLogDlg *guiCreateServiceLogDlg() {
  CServiceLogDlg *psld = memNew<CServiceLogDlg>();
  // Held across the creation: the host's augment takes the dialog's lasting reference.
  CSmartObject::AddRef(psld);
  Box2l box;
  guiGetCenteredBox(box, 640, 480);
  if (psld->Create(CGNodeRect(box), "Services log viewer", IDENT("Ident.ServicesLogDlg"), 0x1271,
                   IDENT("Panel.Base"), nullptr) == nullptr) {
    CSmartObject::Release(psld);
    return nullptr;
  }
  psld->Activate();
  // The returned pointer carries no reference for the caller, who must take one to keep the
  // dialog, as the toggle does with its handle.
  CSmartObject::Release(psld);
  return psld;
}

INDEX guiToggleServicesLog(void *) {
  CServiceLogDlg *psldOpen = OpenDialog().Get();
  if (psldOpen != nullptr) {
    psldOpen->Close();
    OpenDialog() = nullptr;
    return TRUE;
  }
  // A failed creation stores null, so the next command tries to open the dialog again.
  OpenDialog() = guiCreateServiceLogDlg();
  return TRUE;
}

void guiRegisterServicesLogCommand() {
  CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.ShowServicesLog",
                                   "Display history log of services startup", &guiToggleServicesLog, nullptr);
}

// Does nothing when no dialog is open; otherwise closes it before the handle lets go of it.
void guiShutdownServicesLog() {
  CServiceLogDlg *psld = OpenDialog().Get();
  if (psld != nullptr) {
    psld->Close();
    OpenDialog() = nullptr;
  }
}

SVC_DECLARE_SERVICE(ServiceLogDlg, EngineGUI, 10, 100, SST_AUTOMATIC, guiRegisterServicesLogCommand,
                    guiShutdownServicesLog);
