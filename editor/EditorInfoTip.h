#pragma once
// The editor's info tip: a tip asked for by the current editor when it takes the view's request for one.
// The editor supplies the content on "Message.CreateInfoTip" (the tip's own call, as a node's tip does) and
// hears "Message.UpdateInfoTip" and "Message.DestroyInfoTip". The tip holds the editor weakly: a tip whose
// editor went away shows nothing and ends.

#include "core/resources/Handle.h"
#include "gui/augments/InfoTips.h"

class CBaseEditor;

class CEditorInfoTip : public CBaseInfoTip {
  MD_DECLARE_CLASS(CEditorInfoTip)
public:
  Handle<CBaseEditor> eit_hbeEditor;
  INDEX CreateInfoTip() override;
  INDEX UpdateInfoTip() override;
  INDEX DestroyInfoTip() override;
  BOOL IsSameInfoTip(CBaseInfoTip *pbitOther) override;
  void ReleaseInfoTip() override;
};

// A new tip for the editor offered as the current request; a null editor is reported.
void guiShowEditorInfoTip(CBaseEditor *pbe);
