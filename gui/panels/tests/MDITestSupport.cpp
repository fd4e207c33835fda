/*
 * Builds bare document panels under an MDI panel and answers the save question from a script, so
 * that tests can watch both through counters. mdtMakeDocument registers class, hooks and object
 * kind on demand, then takes the node through the creation calls in order. The suspend and resume
 * hooks count into the node itself, while AnswerScripted reads and counts in statics that the
 * constructor of CScriptedSaveQuestion resets.
 */
#include "gui/panels/tests/MDITestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ShiftManagerAugment.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/panels/MDIPanel.h"

MD_MODULE("PanelsTest");

MD_BEGIN_CLASS(CTestDocument, CPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CGuiObject *CreateDocument() { return memNew<CTestDocument>(); }
IGuiObject *CreateDocumentInterface() { return memNew<IBasePanel>(); }
// The cast is unchecked: the node must be a CTestDocument, the class given in dh_pdtNodeClass.
void CountSuspend(CGuiNode *pgn) { static_cast<CTestDocument *>(pgn)->td_ctSuspended++; }
void CountResume(CGuiNode *pgn) { static_cast<CTestDocument *>(pgn)->td_ctResumed++; }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

BOOL AnswerScripted() {
  CScriptedSaveQuestion::ssq_ctAsked++;
  return CScriptedSaveQuestion::ssq_bAnswer ? TRUE : FALSE;
}

} // namespace

CTestDocument *mdtMakeDocument(IMDIPanel *pimdi, const char *strName, bool bClient) {
  // The initializer of the static runs on the first call only, so registrations and hooks are made
  // once for all documents.
  static const bool s_bRegistered = [] {
    mdRunRegistrations("PanelsTest");
    CDocumentHooks dh;
    dh.dh_pdtNodeClass = CTestDocument::mdGetStaticType();
    dh.dh_pfSuspendEditor = &CountSuspend;
    dh.dh_pfResumeEditor = &CountResume;
    guiSetDocumentHooks(dh);
    return true;
  }();
  (void)s_bRegistered;
  const IDENT idKind("Test.MDIDocument");
  if (guiFindObjectKind(idKind) == nullptr) {
    guiRegisterObjectKind(idKind, IDENT(), &CreateDocument, &CreateDocumentInterface, &InitializeNothing, nullptr,
                          &ClassInitNothing);
  }
  IGuiObject *pgoi = guiCreateObject(idKind);
  guiInitializeObject(pgoi);
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  guiPreInitializeNode(pgn);
  // Parent, name, box and augments are set before guiInitializeNode, which thus meets a placed and
  // named child.
  guiSetParent(pgn, pimdi->GetNode());
  guiSetNodeIdent(pgn, IDENT(strName));
  guiSetRelativeBox(pgn, Box2l{0, 0, 50, 50});
  IActivationAugment *piaa = IActivationAugment::Attach(pgn);
  piaa->JoinGroup(IDENT("ActivationGroup.ActiveDocument"), TRUE);
  if (bClient) guiAttachShiftClientAugment(pgn);
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  return static_cast<CTestDocument *>(pgn);
}

std::string mdtChildOrder(CGuiNode *pgnPanel) {
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(pgnPanel, apgn);
  std::string str;
  for (INDEX i = 0; i < apgn.Count(); i++) {
    // A child already terminating is left out, so the order can be read right after a close.
    if (CGuiObject::IsTerminating(apgn[i])) continue;
    if (!str.empty()) str += " ";
    str += guiGetNodeIdent(apgn[i]).ConstData();
  }
  return str;
}

int CScriptedSaveQuestion::ssq_ctAsked = 0;
bool CScriptedSaveQuestion::ssq_bAnswer = true;

CScriptedSaveQuestion::CScriptedSaveQuestion(bool bAnswer) {
  // Count and answer are static, so one object should live at a time: a second resets the count,
  // and the first to go removes the hook for both.
  ssq_ctAsked = 0;
  ssq_bAnswer = bAnswer;
  guiSetAllowCloseAllDocumentsHook(&AnswerScripted);
}

CScriptedSaveQuestion::~CScriptedSaveQuestion() { guiSetAllowCloseAllDocumentsHook(nullptr); }
