#pragma once
// The two families of per-view settings: those of a view control (CViewSettings) and those that an editor
// keeps for each view it is attached to (CBaseEditorViewSettings). Stored view layouts own objects of both
// (editor/ViewConfigPreferences.h); the metadata creates them by class name when a layout is read.
//
// Neither family derives from CObject: each is its own root with a virtual table, so an object is deleted
// through guiDeleteViewSettings / guiDeleteEditorViewSettings, which free it under its actual class.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CDataType;

// The settings of a view control.
class CViewSettings {
  MD_DECLARE_CLASS_COMMON_(CViewSettings)
public:
  CViewSettings();
  CViewSettings(const CViewSettings &) = default;
  CViewSettings &operator=(const CViewSettings &) = default;
  virtual ~CViewSettings();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  // Takes over the values of other settings of the same class.
  virtual void CopyFrom(const CViewSettings &vsOther);

  IDENT vs_idBackColor; // the colour the view clears to, "View.BackColor"
};

// The settings that an editor keeps per view; the base holds none.
class CBaseEditorViewSettings {
  MD_DECLARE_CLASS_COMMON_(CBaseEditorViewSettings)
public:
  CBaseEditorViewSettings() = default;
  CBaseEditorViewSettings(const CBaseEditorViewSettings &) = default;
  CBaseEditorViewSettings &operator=(const CBaseEditorViewSettings &) = default;
  virtual ~CBaseEditorViewSettings();
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }
  // Takes over the values of other settings of the same class; nothing in the base.
  virtual void CopyFrom(const CBaseEditorViewSettings &bevsOther);
};

// The kind under which the base editor view settings are registered and stored.
inline constexpr const char *BASE_EDITOR_VIEW_SETTINGS = "Base editor view settings";

// Deletes an object made on the engine heap (memNew or by class name) under its actual class; null does
// nothing.
void guiDeleteViewSettings(CViewSettings *pvs);
void guiDeleteEditorViewSettings(CBaseEditorViewSettings *pbevs);
// A new object of the same class as the source with every declared value of it (a metadata clone); null for
// null or for a class that cannot be created.
CViewSettings *guiCloneViewSettings(const CViewSettings *pvs);
CBaseEditorViewSettings *guiCloneEditorViewSettings(const CBaseEditorViewSettings *pbevs);
