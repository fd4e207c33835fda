/*
 * Registers the plain and the root node kinds and creates nodes of them by kind name, so the kinds
 * must be registered before the first creation; the two services see to that. Each create function
 * obtains the object, then sets identifier and geometry between the node's pre-initialisation and
 * initialisation, and completes it last. The set-up of a root gives it a command router attached
 * to the global one, and its destructor deletes that router.
 */
#include "gui/core/RootNode.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/Monitors.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CPlainNode, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IPlainNode, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CRootNode, CGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IRootNode, IGuiNode, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Handing out a reference lets guiSetRootAugmentHook write the same slot that SetUpRoot reads. It
// is null until a hook is installed.
FAttachRootAugments &RootAugmentHook() {
  static FAttachRootAugments s_pf = nullptr;
  return s_pf;
}

IDENT RootHandlerName() {
  static const IDENT s_id("CommandHandler.RootNode");
  return s_id;
}

// The handler is looked up by name on every call and no pointer is kept, so a router finds the
// handler that is registered now, even one made anew after a restart of the GUI.
CCommandHandler *RootHandler(void *) { return guiFindCommandHandler(RootHandlerName()); }

CGuiObject *CreatePlainNode() { return memNew<CPlainNode>(); }
IGuiObject *CreatePlainInterface() { return memNew<IPlainNode>(); }
CGuiObject *CreateRootNode() { return memNew<CRootNode>(); }
IGuiObject *CreateRootInterface() { return memNew<IRootNode>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

void CreateRootHandler() { guiCreateCommandHandler(RootHandlerName()); }

void SetUpRoot(IDENT, IGuiObject *pgoi) {
  CGuiObject *pgo = IGuiObject::GetObject(pgoi);
  // The kind may have been made another class, for which the cast below would be invalid.
  if (!guiIsOfClass(pgo, CRootNode::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRootNode *prn = static_cast<CRootNode *>(pgo);
  // The handler is made once, when the kind is first registered; the GUI's stop empties the handler registry,
  // so a GUI started again in the same run makes it anew here.
  if (guiFindCommandHandler(RootHandlerName()) == nullptr) CreateRootHandler();
  prn->rn_pcrRouter = memNew<CCommandRouter>(nullptr, nullptr, &RootHandler, nullptr);
  CCommandRouter *pcrGlobal = guiGetGlobalCommandRouter();
  // Without a global router the set-up still goes on: the root has its own router, but nothing
  // leads to it.
  if (pcrGlobal == nullptr) {
    DBG_CODEGUARD_ONCE();
  } else {
    guiAttachSubRouter(pcrGlobal, prn->rn_pcrRouter, RootHandlerName(), 1000, FALSE);
  }
  // Called last, so the hook receives a root whose router is already in place.
  if (RootAugmentHook() != nullptr) RootAugmentHook()(prn);
}

// The creation order of every node: object by kind, class test, initialisation, the node's configuration,
// completion. Null (reported) when the kind is missing or made another class.
template <class I> I *CreateNodeInterface(IDENT idKind) {
  I *pi = guiCreateObjectOfClass<I>(idKind);
  if (pi != nullptr) {
    guiInitializeObject(pi);
  } else {
    DBG_CODEGUARD_ONCE();
  }
  return pi;
}

} // namespace

void guiRegisterPlainNodeKind() {
  guiRegisterObjectKind(IDENT("AuxNode.PlainNode"), IDENT(), &CreatePlainNode, &CreatePlainInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

void guiRegisterRootNodeKind() {
  guiRegisterObjectKind(IDENT("AuxNode.RootNode"), IDENT(), &CreateRootNode, &CreateRootInterface, &SetUpRoot,
                        nullptr, &CreateRootHandler);
}

SVC_DECLARE_SERVICE(PlainNode, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterPlainNodeKind, nullptr);
SVC_DECLARE_SERVICE(RootNode, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterRootNodeKind, nullptr);

CRootNode::~CRootNode() { memDelete(rn_pcrRouter); }

INDEX CRootNode::HandleMessage(IDENT idMessage) {
  static const IDENT s_idDisplayModeChanged("Message.DisplayModeChanged");
  if (idMessage == s_idDisplayModeChanged) {
    // The desktop box is worked out anew from the monitors present now. This message ends here,
    // while all others go on to CGuiNode.
    guiSetRelativeBox(this, guiGetDesktopBox());
    return 1;
  }
  return CGuiNode::HandleMessage(idMessage);
}

void CRootNode::OnPreTerminate() {
  CGuiNode::OnPreTerminate();
  guiRequestQuit();
}

IPlainNode *guiCreatePlainNode(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IPlainNode *pi = CreateNodeInterface<IPlainNode>(IDENT("AuxNode.PlainNode"));
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  // Parent, identifier and rectangle are set between the two initialisation calls, so
  // guiInitializeNode already finds them in place.
  guiPreInitializeNode(pgn);
  pi->SetParent(pgnParent);
  pi->SetIdent(idIdentifier);
  pi->SetRelativeRect(rc);
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

IRootNode *guiCreateRootNode() {
  IRootNode *pi = CreateNodeInterface<IRootNode>(IDENT("AuxNode.RootNode"));
  if (pi == nullptr) return nullptr;
  CGuiNode *pgn = pi->GetNode();
  guiPreInitializeNode(pgn);
  // No parent is set, since this node is the top of the tree.
  pi->SetIdent(IDENT("Ident.RootNode"));
  pi->SetRelativeBox(guiGetDesktopBox());
  guiInitializeNode(pgn);
  guiCompleteObject(pi);
  return pi;
}

Box2l guiGetDesktopBox() {
  CStaticStackArray<CMonitorInfo> ami;
  sysEnumMonitors(ami);
  return sysGetDesktopRect(ami);
}

// The hook is read once per root, during its set-up, so a change affects only roots created later.
// The old hook is returned so that the caller can put it back; null switches the call off.
FAttachRootAugments guiSetRootAugmentHook(FAttachRootAugments pfAttach) {
  const FAttachRootAugments pfOld = RootAugmentHook();
  RootAugmentHook() = pfAttach;
  return pfOld;
}
