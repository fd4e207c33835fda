#pragma once
// CDialog: the base of every dialog (installer pages, message boxes, tool windows). A dialog is not a node: it
// builds a host node (a panel window, or a holder inside another node), dresses it by creation flags, listens
// to the host's events and lets the derived class build its controls. Enter accepts and Escape rejects
// through the two dialog command handlers on the host; a modal host runs the dialog in a nested loop.
//
// Every way a dialog ends answers it: accepting, rejecting, or a close of its host, which counts as a
// rejection, also when the OS window is closed (the reject path runs before the host goes).

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

class CBaseControl;
class CDialog;
class CDrawPort;
class IBaseControl;

enum DialogImpFlags : ULONG {
  DIF_AUTODESTRUCT = 0x1,
  DIF_ENABLED_ACCEPT = 0x2,
  DIF_ENABLED_REJECT = 0x4,
  DIF_QUIETCLOSE = 0x8,
  DIF_HANDLE_DELAYS = 0x10,
  DIF_ENDED = 0x20,
};
MD_DECLARE_ENUM(DialogImpFlags);

// Creation flags.
inline constexpr ULONG DCF_BORDER = 0x1;
inline constexpr ULONG DCF_THINBORDER = 0x2;
inline constexpr ULONG DCF_FIXEDSIZE = 0x4;
inline constexpr ULONG DCF_TITLEBAR = 0x10;
inline constexpr ULONG DCF_SCROLLBARS = 0x20;
inline constexpr ULONG DCF_MODAL = 0x40;
inline constexpr ULONG DCF_CARRIER = 0x80;
inline constexpr ULONG DCF_DOCKSOURCE = 0x100;
inline constexpr ULONG DCF_PERSISTENTPLACEMENT = 0x200;
inline constexpr ULONG DCF_CLOSE = 0x400;
inline constexpr ULONG DCF_NOCLOSE = 0x800;
inline constexpr ULONG DCF_FULLSCREEN = 0x1000;
inline constexpr ULONG DCF_LOGICALTRACKER = 0x2000;

using FDialogMethod = INDEX (CDialog::*)(CGuiObject *pgoSender);
using FDialogDataMethod = void (CDialog::*)();

struct CDialogCallback {
  CDialog *dc_pdlg;
  FDialogMethod dc_pfMethod;
};
struct CDialogDataCallback {
  CDialog *ddc_pdlg;
  FDialogDataMethod ddc_pfMethod;
};

class CDialogImplementation {
  MD_DECLARE_STRUCT(CDialogImplementation)
public:
  Handle<CGuiNode> di_hgnHost;
  IDENT di_idCommandHandler;
  CCommandHandler *di_pchCustom = nullptr; // owned
  ULONG di_ulFlags = DIF_AUTODESTRUCT | DIF_ENABLED_ACCEPT | DIF_ENABLED_REJECT;
  CStaticStackArray<CDialogCallback *> di_apdcEvents;       // owned
  CStaticStackArray<CDialogDataCallback *> di_apddcData;    // owned
  BOOL di_bAnswered = FALSE; // an accept or a reject went through

  CDialogImplementation();
  ~CDialogImplementation();
  CDialogImplementation(const CDialogImplementation &) = delete;
  CDialogImplementation &operator=(const CDialogImplementation &) = delete;
};

class CDialog : public CSmartObject {
  MD_DECLARE_CLASS(CDialog)
public:
  CDialog();
  ~CDialog() override;

  // What the dialog does with its host's events; each answers the event's result.
  virtual BOOL CreateControls() { return FALSE; }
  virtual BOOL OnClose() { return TRUE; }
  virtual BOOL OnDialogEnded() { return TRUE; }
  virtual BOOL OnHostTerminate() { return FALSE; }
  virtual BOOL OnActivate() { return FALSE; }
  virtual BOOL OnDeactivate() { return FALSE; }
  virtual BOOL OnHoverGained() { return FALSE; }
  virtual BOOL OnHoverLost() { return FALSE; }
  virtual BOOL OnResized() { return FALSE; }
  virtual BOOL OnLogicalSizeChanged() { return FALSE; }
  virtual BOOL OnSetModal() { return FALSE; }
  virtual BOOL OnSetModeless() { return FALSE; }
  virtual BOOL OnBeginDataDrag() { return FALSE; }
  virtual BOOL OnEndDataDrag() { return FALSE; }
  virtual BOOL OnDropData() { return FALSE; }
  virtual BOOL OnIdle() { return FALSE; }
  virtual BOOL OnUpdate() { return FALSE; }
  // The menu panel comes as the object its handle names.
  virtual BOOL OnFillMenuPanel(CObject * /*pMenuPanel*/, IDENT /*idMenu*/) { return FALSE; }
  virtual BOOL OnMenuSpawned(IDENT /*idMenu*/) { return FALSE; }
  virtual BOOL OnMenuTerminated(IDENT /*idMenu*/) { return FALSE; }
  // TRUE: agree to end the dialog this way.
  virtual BOOL OnAccept() { return TRUE; }
  virtual BOOL OnReject() { return TRUE; }
  virtual BOOL CanAccept() { return TRUE; }
  virtual BOOL CanReject() { return TRUE; }
  virtual BOOL OnPaint(CDrawPort * /*pdp*/) { return FALSE; }
  // The point is the host's, in its content coordinates; the dialog gets a copy.
  virtual BOOL OnMouse(MouseEventType /*met*/, Vector2l /*vPoint*/) { return FALSE; }
  virtual BOOL OnPreMouse(MouseEventType /*met*/, Vector2l /*vPoint*/) { return FALSE; }
  virtual BOOL OnAllowClose() { return TRUE; }

  // The host's interface, or null (reported) when the dialog has a live host already or a step fails (the
  // host's kind makes no node, the dialog cannot be bound to it); a host made before the failure is destroyed
  // again. The creation flags attach their augments; a kind that no layer registered is logged once.
  IGuiNode *Create(const CGNodeRect &rc, const CString &strCaption, IDENT idHost, ULONG ulFlags, IDENT idHostStyle,
                   CGuiNode *pgnParent);
  CGuiNode *GetHost();
  IBaseControl *CreateControl(IDENT idType, const SLONG aslRect[4], IDENT idIdentifier);
  IBaseControl *CreateControlEx(const char *strType, const char *strIdentifier, const SLONG aslRect[4],
                                const CString &strCaption, const char *strEvent, FDialogMethod pfMethod);
  void CreateSimpleEvent(IGuiNode *pin, IDENT idEvent, FDialogMethod pfMethod);
  CDialogDataCallback *CreateDataCallback(FDialogDataMethod pfMethod);
  CBaseControl *GetControl(IDENT id, BOOL bRecursive, BOOL bHidden);
  void CreateCommandHandler(IDENT idHandler);
  void RegisterCommand(const char *strCommand, const char *strDescription, FCommandFunction pfExecute,
                       FCommandFunction pfEnabled);
  void BindShortcut(const char *strCommand, ULONG ulKeyCode, CommandActivationEvent cae);

  BOOL Accept();
  BOOL Reject();
  INDEX AcceptDelayed();
  INDEX RejectDelayed();
  BOOL Close();
  void Destroy();
  void Activate();
  void Invalidate();
  void DoModal();
  void EndModal();
  BOOL IsModal();
  void SetCaption(const CString &strCaption);
  // The host's absolute box and the size of its client box; an empty box and (0, 0) without a host.
  void GetAbsoluteBox(Box2l &boxAbsolute);
  void GetClientSize(SLONG &slWidth, SLONG &slHeight);
  void SetRect(const SLONG aslRect[4]);
  // The host takes the box as fixed pixels in its parent's client coordinates; reported without a host.
  void SetBox(const Box2l &box);
  void SetClientSize(SLONG slWidth, SLONG slHeight);
  void SetHostIdent(IDENT id);
  void DisableAutoDestruct();
  void EnableAccept();
  void DisableAccept();

  CDialogImplementation *dlg_pdi;

  // The common ending of Accept, Reject and their commands.
  BOOL EndWith(BOOL bAccept);
};

// The dialog whose host has the identifier under the root, or null.
CDialog *guiFindDialog(IDENT id, BOOL bRecursive, BOOL bHidden);
void guiStartDialogService();
// The docking layer puts a new host where its carrier and dock-source augments say (by the creation flags),
// after every augment of the flags is attached and before the controls are made. It installs the hook at
// start-up; returns the hook it replaced.
using FDialogHostCreated = void (*)(CGuiNode *pgnHost, ULONG ulFlags);
FDialogHostCreated guiSetDialogHostCreatedHook(FDialogHostCreated pfHook);
