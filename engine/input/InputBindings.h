#pragma once
// How key bindings are stored: a command (an identifier and a readable name) and the controls bound to it,
// each named by device and control name with an optional modifier. The bindings are metadata, saved and
// loaded member by member; the game's modules resolve the names against the registered devices and turn
// input into commands, which is why the resolved device and control are kept beside the names unsaved.

#include "core/base/Ident.h"
#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"

class CInputDevice;

// Bits of CBoundCommand::bcm_ulFlags.
enum InputCommandFlags : ULONG {
  ICF_NONE = 0,
  ICF_READONLY_PC = 1,
  ICF_READONLY_XBOX = 2,
  ICF_READONLY_UNIX = 4,
  ICF_HIDDEN = 8,
};
MD_DECLARE_ENUM(InputCommandFlags);

struct CBoundControl {
  MD_DECLARE_STRUCT(CBoundControl)
public:
  CString bct_strDevice;
  CString bct_strControl;
  CString bct_strModDevice; // the modifier, empty when there is none
  CString bct_strModControl;
  // Resolved by the game's modules; not saved.
  CInputDevice *bct_pidDevice = nullptr;
  void *bct_pControl = nullptr;
};

struct CBoundCommand {
  MD_DECLARE_STRUCT(CBoundCommand)
public:
  CBoundCommand() { bcm_abctControls.ssa_ctGrowStep = 3; }

  IDENT bcm_idCommand;
  CStaticStackArray<CBoundControl> bcm_abctControls;
  CString bcm_strCommandHRF; // the name shown to the user
  ULONG bcm_ulFlags = ICF_NONE;
  SLONG bcm_slSortOrder = 0;
  // The command's state while the game runs; not saved.
  FLOAT bcm_fValue = 0.0f;
  FLOAT bcm_fLastValue = 0.0f;
  Time bcm_tmChanged;
};

struct CInputBindingsData {
  MD_DECLARE_STRUCT(CInputBindingsData)
public:
  CStaticStackArray<CBoundCommand> ibd_abcmCommands;
};

struct CInputBindings {
  MD_DECLARE_STRUCT(CInputBindings)
public:
  CInputBindings() = default;
  CInputBindings(const CInputBindings &) = delete;
  CInputBindings &operator=(const CInputBindings &) = delete;
  ~CInputBindings();

  CInputBindingsData *ib_pibdData = nullptr; // owned
};
