#pragma once
// The editor keyboard capture: a keyboard capture that hands every captured key to an editor's keyboard hook.
// One exists for the whole GUI (edGetEditorKeyboardCapture); an editor that wants every key sets itself in it
// and starts it as the GUI's keyboard capture (guiStartKeyboardCapture). A captured key is always taken, also
// when no editor is set (that is reported once). The editor is held weakly, so one that goes away while the
// capture runs is never called.

#include "core/meta/ClassDeclaration.h"
#include "core/resources/Handle.h"
#include "gui/core/Captures.h"

class CBaseEditor;

class CEditorKeyboardCapture : public CKeyboardCapture {
  MD_DECLARE_CLASS(CEditorKeyboardCapture)
public:
  Handle<CBaseEditor> ekc_hbeEditor; // null in a new capture

  // The editor's OnViewKeyboard with the event type and the key; TRUE whatever it answered.
  INDEX OnCapturedKey(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) override;
  // Forgets the editor.
  void OnCaptureReleased() override;
};

// The GUI's one editor keyboard capture, without an editor until one is set.
CEditorKeyboardCapture *edGetEditorKeyboardCapture();
