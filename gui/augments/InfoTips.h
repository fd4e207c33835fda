#pragma once
// Info tips: small panels shown near the mouse when it rests over a node that has something to say. On every
// idle pass the node under the mouse may ask for a tip (MET_REQUEST_INFOTIP); the first request of a pass
// wins. A request becomes pending and, after half a second of the same request (at once while F1 is held),
// the tip is due: its owner supplies the content as text or as an object with a registered filler. The tip is
// placed beside the mouse and stays until the mouse leaves its area or another node asks for a tip.
//
// The tip's area is the box the mouse may move in while the tip stays; it belongs to the tip shown and is
// cleared when that tip ends, so that a later request is judged on its own.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/DataType.h"
#include "core/meta/Object.h"
#include "core/resources/Handle.h"

class CBaseInfoTip;
class CGuiNode;

// One control of a tip's panel with its fixed size (-1: the control's preferred size).
struct CInfoTipControl {
  MD_DECLARE_STRUCT(CInfoTipControl)
public:
  Handle<CGuiNode> itc_hgnControl;
  INDEX itc_iWidth = -1;
  INDEX itc_iHeight = -1;
};

// The content of a shown tip.
class CInfoTipData {
  MD_DECLARE_STRUCT(CInfoTipData)
public:
  Handle<CGuiNode> itd_hgnPanel;
  CMetaPointer itd_mpContent;
  CStaticStackArray<CInfoTipControl> itd_aitcControls;

  // A control of that kind in the tip's panel, appended with its size; null (reported) for null data or a
  // failed creation.
  static CGuiNode *AddControl(CInfoTipData *pitd, IDENT idKind, INDEX iWidth, INDEX iHeight);
  // A label control showing the text.
  static CGuiNode *AddLabel(CInfoTipData *pitd, const CString &strText);
};

// The private record of a tip.
class CInfoTipImp {
  MD_DECLARE_STRUCT(CInfoTipImp)
public:
  CInfoTipData *iti_pitdData = nullptr; // owned while shown
  Handle<CGuiNode> iti_hgnPanel;        // the panel while shown
  CBaseInfoTip *iti_pbitTip = nullptr;
};

class CBaseInfoTip : public CObject {
  MD_DECLARE_CLASS(CBaseInfoTip)
public:
  CInfoTipImp *bit_pitiPrivate;

  CBaseInfoTip();
  ~CBaseInfoTip() override;
  CBaseInfoTip(const CBaseInfoTip &) = delete;
  CBaseInfoTip &operator=(const CBaseInfoTip &) = delete;

  // The tip is due: its owner supplies the content.
  virtual INDEX CreateInfoTip() = 0;
  // Whether the tip shown may stay.
  virtual INDEX UpdateInfoTip() { return TRUE; }
  // The tip's panel went away.
  virtual INDEX DestroyInfoTip() { return TRUE; }
  virtual BOOL IsSameInfoTip(CBaseInfoTip *pbitOther) = 0;
  // The request is dropped; the tip deletes itself.
  virtual void ReleaseInfoTip() = 0;
};

// A tip asked for by a node; the node supplies it on "Message.CreateInfoTip".
class CNodeInfoTip : public CBaseInfoTip {
  MD_DECLARE_CLASS(CNodeInfoTip)
public:
  Handle<CGuiNode> nit_hgnNode;

  INDEX CreateInfoTip() override;
  // "Message.UpdateInfoTip": a node that answers moves the tip's area to its current box. A node that does not
  // answer keeps its tip as it is; only a node that is gone ends it.
  INDEX UpdateInfoTip() override;
  INDEX DestroyInfoTip() override;
  BOOL IsSameInfoTip(CBaseInfoTip *pbitOther) override;
  void ReleaseInfoTip() override;
};

// Sets a control's caption; the control layer installs it (a label of a text tip is captioned through it).
using FSetControlCaption = void (*)(CGuiNode *pgn, const CString &strCaption);
FSetControlCaption guiSetInfoTipCaptionSetter(FSetControlCaption pfSetter);

using FInfoTipFiller = void (*)(const CMetaPointer &mpContent, CInfoTipData *pitd);

// A node under the mouse asks for a tip; a null node is reported.
void guiRequestNodeInfoTip(CGuiNode *pgn);
// The first tip offered in a pass becomes the requested one (TRUE); later ones are released (FALSE).
BOOL guiSetCurrentInfoTip(CBaseInfoTip *pbit);
// Shows the node's requested tip with the content, filled by the filler of the content's data type (or of
// its nearest registered base); without a box the node's screen box is the tip's area.
void guiShowNodeInfoTip(CGuiNode *pgn, const CMetaPointer &mpContent, const Box2l *pboxArea);
// The same with a label showing the text.
void guiShowNodeInfoTip(CGuiNode *pgn, const CString &strText, const Box2l *pboxArea);
// The same with the filler registered under the identifier; this system registers none.
void guiShowNodeInfoTipStyled(CGuiNode *pgn, IDENT idFiller, const CMetaPointer &mpContent, const Box2l *pboxArea);
void guiRegisterInfoTipFiller(CDataType *pdt, FInfoTipFiller pfFiller);
// Ends a shown tip (its panel destroyed) or drops a pending one; a null tip is reported.
void guiHideInfoTip(CBaseInfoTip *pbit);
BOOL guiIsInfoTipForced();
// The GUI's info-tips switch, on until it is switched off; it lasts for the process. Nodes that offer tips of
// their own choosing ask it before they ask for a tip; the idle pass itself does not.
BOOL guiGetInfoTipsEnabled();
void guiSetInfoTipsEnabled(BOOL bEnabled);
CBaseInfoTip *guiGetShownInfoTip();
CBaseInfoTip *guiGetPendingInfoTip();
// The tip's area in screen coordinates; empty when no tip was shown since the last one ended.
Box2l guiGetInfoTipArea();
// The box where a panel of the size goes for the mouse at the point, within the bounds: below, right, left
// or above the mouse, whichever shows the most of it (the earlier on a tie).
Box2l guiPlaceInfoTip(const Vector2l &vMouse, const Vector2l &vSize, const Box2l &boxBounds);
