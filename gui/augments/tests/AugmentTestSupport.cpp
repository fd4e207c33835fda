/*
 * Starts the GUI for each test and records what chosen nodes hear. Journal subscribes
 * JournalMessage once for each message, with a heap entry as its context; when the message
 * arrives, the callback builds a line and appends it to the fixture's own vector. The
 * subscriptions hold raw pointers to these entries, so a file-wide list owns them and TearDown
 * frees them only after the base teardown.
 */
#include "gui/augments/tests/AugmentTestSupport.h"

#include "core/base/CodeGuard.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace {

struct CJournalEntry {
  std::vector<std::string> *je_pastr;
  std::string je_strMessage;
};

INDEX JournalMessage(void *pContext, CGuiObject *pgoSender) {
  const CJournalEntry *pje = static_cast<const CJournalEntry *>(pContext);
  std::string str = NameOf(static_cast<CGuiNode *>(pgoSender)) + ":" + pje->je_strMessage;
  // Activation messages name the other node of the change as argument 1.
  if (guiGetCmdArgDepth() > 0 && guiGetCmdArgCount() == 2) {
    const CVariant var = guiGetCmdArg(1);
    guiCmdArgsOK();
    // Without a live object in the handle the line gets no suffix, as in "P:Event.Deactivate" when
    // no node takes over.
    CObject *pObject = var.IsHANDLE() ? var.GetHandle().GetObject() : nullptr;
    if (pObject != nullptr) str += ":" + NameOf(static_cast<CGuiNode *>(pObject));
  }
  pje->je_pastr->push_back(str);
  return 0;
}

// Owns the subscription contexts. Members of CAugmentTest must write ::Entries(), because the
// plain name finds the fixture's journal of strings.
std::vector<CJournalEntry *> &Entries() {
  static std::vector<CJournalEntry *> s_apje;
  return s_apje;
}

} // namespace

std::string NameOf(CGuiNode *pgn) {
  if (pgn == nullptr) return "";
  return guiGetNodeIdent(pgn).ConstData();
}

CGuardWatch::CGuardWatch() { dbgRearmCodeGuards(); }
int CGuardWatch::Count() const { return gw_lw.CountContaining("Code guard was activated"); }

void CAugmentTest::SetUp() {
  CGuiTestFixture::SetUp();
  WriteBlankCursorSheet();
  StartEngineGui(64, 64);
}

void CAugmentTest::TearDown() {
  CGuiTestFixture::TearDown();
  for (CJournalEntry *pje : ::Entries()) delete pje;
  ::Entries().clear();
}

CGuiNode *CAugmentTest::Node(const char *strName, CGuiNode *pgnParent, Box2l box) {
  if (pgnParent == nullptr) pgnParent = guiGetRootNode();
  IPlainNode *pi = guiCreatePlainNode(pgnParent, CGNodeRect(box), IDENT(strName));
  return pi != nullptr ? pi->GetNode() : nullptr;
}

void CAugmentTest::Journal(CGuiNode *pgn, std::initializer_list<const char *> astrMessages) {
  for (const char *str : astrMessages) {
    CJournalEntry *pje = new CJournalEntry{&at_astrJournal, str};
    ::Entries().push_back(pje);
    guiSubscribeEvent(pgn, IDENT(str), pje, &JournalMessage, "Desc.Test");
  }
}

void CAugmentTest::Click(PIX x, PIX y, INDEX iButton) {
  InjectMouseMove(x, y);
  InjectMouseButton(x, y, iButton, TRUE);
  InjectMouseButton(x, y, iButton, FALSE);
}
