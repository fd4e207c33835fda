#pragma once
// The editor's info tip: a tip asked for by the current editor when it takes the view's request for one.
// The editor supplies the content on "Message.CreateInfoTip" (the tip's own call, as a node's tip does) and
// hears "Message.UpdateInfoTip" and "Message.DestroyInfoTip". The tip holds the editor weakly: a tip whose
// editor went away shows nothing and ends.
//
// Every tip made here stays on a list of live editor tips until it is released, so that an editor that goes
// away can withdraw its tips: the shown and the pending one end, and every live tip forgets the editor.

#include "core/resources/Handle.h"
#include "gui/augments/InfoTips.h"

class CBaseEditor;

class CEditorInfoTip : public CBaseInfoTip {
  MD_DECLARE_CLASS(CEditorInfoTip)
public:
  Handle<CBaseEditor> eit_hbeEditor;
  CEditorInfoTip();
  // Leaves the list of live tips.
  ~CEditorInfoTip() override;
  INDEX CreateInfoTip() override;
  INDEX UpdateInfoTip() override;
  INDEX DestroyInfoTip() override;
  BOOL IsSameInfoTip(CBaseInfoTip *pbitOther) override;
  void ReleaseInfoTip() override;
};

// A new tip for the editor offered as the current request; a null editor is reported. When a tip was offered
// already and not yet taken up, the new one is released at once.
void guiShowEditorInfoTip(CBaseEditor *pbe);
inline void edCreateEditorInfoTip(CBaseEditor *pbe) { guiShowEditorInfoTip(pbe); }
// The editor goes away: its shown and pending tips end, and every live tip forgets it. Tips of other editors
// stay; a null editor does nothing.
void edWithdrawEditorInfoTips(CBaseEditor *pbe);
inline void guiCloseEditorInfoTips(CBaseEditor *pbe) { edWithdrawEditorInfoTips(pbe); }
// How many editor tips live now.
INDEX edCountEditorInfoTips();
