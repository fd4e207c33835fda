#include "gui/dialogs/MessageBox.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/SystemWindow.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CommandAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"

#include <algorithm>
#include <vector>

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(MessageBoxFlags)
  MD_VALUE(MBF_OK)
  MD_VALUE(MBF_CANCEL)
  MD_VALUE(MBF_OKCANCEL)
  MD_VALUE(MBF_YES)
  MD_VALUE(MBF_NO)
  MD_VALUE(MBF_YESNO)
  MD_VALUE(MBF_YESNOCANCEL)
  MD_VALUE(MBF_INFO_IMG)
  MD_VALUE(MBF_STOP_IMG)
  MD_VALUE(MBF_WARNING_IMG)
  MD_VALUE(MBF_QUESTION_IMG)
MD_END_ENUM();

MD_BEGIN_CLASS(CMessageBoxDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr SLONG BUTTON_WIDTH = 78;
// The widest a message's text may make its box before its lines wrap.
constexpr SLONG MAX_TEXT_WIDTH = 440;

// The size of a label's text wrapped at MAX_TEXT_WIDTH: laid out in its font at that width, with the margins
// that its unbounded preferred size has around the lines.
Vector2l WrappedTextSize(CBaseControl *pbc, const Vector2l &vPreferred) {
  ICaptionAugment *pica = ICaptionAugment::Find(pbc);
  CGuiObject *pgo = pica == nullptr ? nullptr : pica->goi_pgo;
  if (!guiIsOfClass(pgo, CCaptionAugment::mdGetStaticType())) return vPreferred;
  CCaptionAugment *pca = static_cast<CCaptionAugment *>(pgo);
  CTextAdapter &ta = pca->ca_taAdapter;
  const Vector2l vLines = ta.GetPreferredSize();
  const Vector2l vMargins = {vPreferred.x - vLines.x, vPreferred.y - vLines.y};
  ta.SetClientBox(Box2l{0, 0, MAX_TEXT_WIDTH - vMargins.x, 0x7FFFFFFF});
  const Vector2l vWrapped = ta.GetLinesSize();
  return {std::min<SLONG>(vWrapped.x + vMargins.x, MAX_TEXT_WIDTH), vWrapped.y + vMargins.y};
}

std::vector<CMessageBoxDlg *> &RunningBoxes() {
  static std::vector<CMessageBoxDlg *> s_apmbd;
  return s_apmbd;
}

INDEX OnButtonExecuted(void *pContext, CGuiObject *) {
  CMessageBoxDlg *pmbd = static_cast<CMessageBoxDlg *>(pContext);
  const INDEX iButton = guiGetCmdArgINDEX(0);
  if (pmbd == nullptr || !guiCmdArgsOK()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  pmbd->mbd_iResult = iButton;
  // The press is the answer: closing quietly keeps the reject path from overwriting it.
  pmbd->dlg_pdi->di_bAnswered = TRUE;
  pmbd->Close();
  return 1;
}

} // namespace

CMessageBoxDlg::CMessageBoxDlg() { mbd_astrButtons.ssa_ctGrowStep = 16; }

BOOL CMessageBoxDlg::OnAccept() {
  mbd_iResult = mbd_iDefaultButton;
  return TRUE;
}

BOOL CMessageBoxDlg::OnReject() {
  mbd_iResult = mbd_iCancelButton;
  return TRUE;
}

BOOL CMessageBoxDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  guiSubscribeEvent(pgnHost, IDENT("Message.MBButtonExecuted"), this, &OnButtonExecuted, "Desc.MessageBox");
  const INDEX ctButtons = mbd_astrButtons.Count();
  if (ctButtons == 0) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The bar: full width, 22 pixels high, 10 above the bottom.
  const SLONG aslBar[4] = {0, 300000 - 32, 300000 - 0, 300000 - 10};
  IHolderControl *pihcBar = guiCreateHolderControl(pgnHost, guiRectFromLegacyValues(aslBar), IDENT());
  CGuiNode *pgnBar = pihcBar != nullptr ? pihcBar->GetNode() : pgnHost;

  // The text above the bar: its lines break at line feeds, and a line longer than the box may be wide wraps
  // at its last space, so that a long message makes a taller box rather than one wider than the screen.
  Vector2l vText = {0, 0};
  if (guiFindObjectKind(IDENT("Control.Label")) != nullptr) {
    const SLONG aslText[4] = {10, 10, 300000 - 10, 300000 - 42};
    ILabelControl *pilc = guiCreateLabelControl(pgnHost, guiRectFromLegacyValues(aslText), IDENT());
    if (pilc != nullptr) {
      CBaseControl *pbc = guiGetControl(pilc);
      pbc->SetCaption(mbd_strText);
      if (ICaptionAugment *pica = ICaptionAugment::Find(pbc)) {
        pica->SetTextFlag4(TRUE);
        pica->SetTextFlag16(TRUE);
      }
      vText = guiGetPreferredSize(pilc->GetNode());
      if (vText.x > MAX_TEXT_WIDTH) vText = WrappedTextSize(pbc, vText);
    }
  }
  vText.x = std::max<SLONG>(vText.x, 0);
  vText.y = std::max<SLONG>(vText.y, 0);

  // The size that fits the row and the text.
  const SLONG slContentW = std::max<SLONG>(BUTTON_WIDTH * ctButtons + 90, vText.x) + 20;
  const SLONG slContentH = vText.y + 52;
  const Box2l boxAbs = guiGetAbsoluteBox(pgnHost);
  const Box2l boxClient = guiGetClientBox(pgnHost);
  const SLONG slNcW = (boxAbs.x1 - boxAbs.x0) - (boxClient.x1 - boxClient.x0);
  const SLONG slNcH = (boxAbs.y1 - boxAbs.y0) - (boxClient.y1 - boxClient.y0);
  const SLONG slClientW = std::max<SLONG>(slContentW, 260);
  const SLONG slWidth = slClientW + slNcW;
  const SLONG slHeight = std::max<SLONG>(slContentH, 85) + slNcH;
  Box2l boxNew;
  guiGetCenteredBox(boxNew, slWidth, slHeight);
  // Centring an odd difference widens the box by a pixel: the box keeps the size it asked for.
  boxNew.x1 = boxNew.x0 + slWidth;
  boxNew.y1 = boxNew.y0 + slHeight;
  guiSetRelativeBox(pgnHost, boxNew);

  // The buttons, centred in the bar with 4 pixels between them.
  if (guiFindObjectKind(IDENT("Control.Button")) == nullptr) return TRUE;
  const SLONG slRowWidth = (BUTTON_WIDTH + 4) * ctButtons;
  const SLONG slRowLeft = (slClientW - slRowWidth) / 2;
  for (INDEX i = 0; i < ctButtons; i++) {
    const SLONG slLeft = slRowLeft + 2 + i * (BUTTON_WIDTH + 4);
    const SLONG aslButton[4] = {slLeft, 0, slLeft + BUTTON_WIDTH, 300000};
    IBaseControl *pibc = CreateControl(IDENT("Control.Button"), aslButton, IDENT());
    CBaseControl *pbc = guiGetControl(pibc);
    if (pbc == nullptr) continue;
    pbc->SetCaption(mbd_astrButtons[i]);
    // The press tells the host which button it was.
    ICommandAugment *pica = ICommandAugment::Find(pbc);
    if (pica != nullptr) {
      CCmdArgList cal;
      cal.cal_avarVariants.Push(CVariant::FromINDEX(i));
      pica->SetMessage(IDENT("Message.MBButtonExecuted"), &cal, pgnHost);
    }
    if (pgnBar != pgnHost) guiSetParent(pbc, pgnBar);
    if (i == mbd_iDefaultButton) guiSetFocusedControl(pbc);
  }
  return TRUE;
}

void guiGetMessageBoxButtons(ULONG ulFlags, ULONG ulDefault, CMessageBoxButtons &mbb) {
  mbb.mbb_astrCaptions.Clear();
  mbb.mbb_iDefault = -1;
  mbb.mbb_iCancel = -1;
  auto Add = [&](const char *str) { mbb.mbb_astrCaptions.Push(CString(str)); };
  switch (ulFlags & 0xF) {
  case MBF_YESNOCANCEL:
    Add("&Yes"), Add("&No"), Add("&Cancel");
    mbb.mbb_iCancel = 2;
    mbb.mbb_iDefault = (ulDefault & MBF_YES) ? 0 : (ulDefault & MBF_NO) ? 1 : (ulDefault & MBF_CANCEL) ? 2 : 0;
    break;
  case MBF_YESNO:
    Add("&Yes"), Add("&No");
    mbb.mbb_iCancel = 1;
    mbb.mbb_iDefault = (ulDefault & MBF_YES) ? 0 : (ulDefault & MBF_NO) ? 1 : 0;
    break;
  case MBF_OKCANCEL:
    Add("&Ok"), Add("&Cancel");
    mbb.mbb_iCancel = 1;
    mbb.mbb_iDefault = (ulDefault & MBF_OK) ? 0 : (ulDefault & MBF_CANCEL) ? 1 : 0;
    break;
  case MBF_OK:
    Add("&Ok");
    mbb.mbb_iCancel = 0;
    mbb.mbb_iDefault = 0;
    break;
  default:
    break;
  }
  mbb.mbb_idIcon = (ulFlags & MBF_INFO_IMG)       ? IDENT("Icon.Info")
                   : (ulFlags & MBF_STOP_IMG)     ? IDENT("Icon.Stop")
                   : (ulFlags & MBF_WARNING_IMG)  ? IDENT("Icon.Warning")
                   : (ulFlags & MBF_QUESTION_IMG) ? IDENT("Icon.Question")
                                                  : IDENT();
}

ULONG guiMessageBoxResultFlag(ULONG ulFlags, INDEX iButton) {
  switch (ulFlags & 0xF) {
  case MBF_YESNOCANCEL:
  case MBF_YESNO:
    return iButton == 0 ? MBF_YES : iButton == 1 ? MBF_NO : MBF_CANCEL;
  case MBF_OKCANCEL:
  case MBF_OK:
    return iButton == 0 ? MBF_OK : MBF_CANCEL;
  default:
    return MBF_CANCEL;
  }
}

CMessageBoxDlg *guiGetRunningMessageBox() {
  return RunningBoxes().empty() ? nullptr : RunningBoxes().back();
}

INDEX guiShowMessageBox(const char *strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iDefault, INDEX iCancel) {
  const CString strTitle = (strCaption != nullptr && strCaption[0] != 0) ? CString(strCaption) : guiGetApplicationName();
  CMessageBoxDlg *pmbd = memNew<CMessageBoxDlg>();
  CSmartObject::AddRef(pmbd);
  pmbd->mbd_idIcon = idIcon;
  pmbd->mbd_strText = strText;
  pmbd->mbd_iDefaultButton = iDefault;
  pmbd->mbd_iCancelButton = iCancel;
  for (INDEX i = 0; i < astrButtons.Count(); i++) pmbd->mbd_astrButtons.Push(astrButtons[i]);
  Box2l box;
  guiGetCenteredBox(box, 100, 100);
  if (pmbd->Create(CGNodeRect(box), strTitle, IDENT(), 0x1275, IDENT("Panel.Base"), nullptr) != nullptr) {
    RunningBoxes().push_back(pmbd);
    // Over every other window of the program, the one whose question it asks included.
    if (CSystemWindow *psw = guiFindNodeWindow(pmbd->GetHost())) psw->SetZOrder(SWZ_TOP);
    pmbd->Activate();
    pmbd->DoModal();
    RunningBoxes().erase(std::find(RunningBoxes().begin(), RunningBoxes().end(), pmbd));
  }
  const INDEX iResult = pmbd->mbd_iResult;
  CSmartObject::Release(pmbd);
  return iResult;
}

ULONG guiShowMessageBoxFlags(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault) {
  CMessageBoxButtons mbb;
  guiGetMessageBoxButtons(ulFlags, ulDefault, mbb);
  const INDEX iButton =
      guiShowMessageBox(strCaption, strText, mbb.mbb_idIcon, mbb.mbb_astrCaptions, mbb.mbb_iDefault, mbb.mbb_iCancel);
  return guiMessageBoxResultFlag(ulFlags, iButton);
}

namespace {

// The layers below the dialogs ask their questions through this runner.
void InstallMessageBoxRunner() { guiSetMessageBoxRunner(&guiShowMessageBoxFlags); }
void RemoveMessageBoxRunner() { guiSetMessageBoxRunner(nullptr); }

} // namespace

SVC_DECLARE_SERVICE(MessageBox, EngineGUI, 1, 100, SST_AUTOMATIC, InstallMessageBoxRunner, RemoveMessageBoxRunner);
