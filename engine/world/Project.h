#pragma once
// Projects: the resource that describes a game made on the engine (CProject) and the running game built from
// it (CProjectInstance). Both are abstract here; the game's own modules bring the concrete classes and make
// an instance current. The engine asks one thing of the running game: to show the player a message.

#include "core/base/Quaternion.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/Resource.h"

class CProject : public CResource {
  MD_DECLARE_CLASS(CProject)
public:
  CProject() = default;
};

class CProjectInstance {
  MD_DECLARE_CLASS_COMMON_(CProjectInstance)
public:
  CProjectInstance() = default;
  CProjectInstance(const CProjectInstance &) = delete;
  CProjectInstance &operator=(const CProjectInstance &) = delete;
  virtual ~CProjectInstance() = default;
  virtual CDataType *mdGetDataType() const = 0;
  // Shows the player the message of a key (the game looks up its text); flags are the game's.
  virtual void ShowMessage(const CString &strKey, ULONG ulFlags) = 0;
};

// The parameters a game is started with.
class CBaseGameParams {
  MD_DECLARE_CLASS_COMMON_(CBaseGameParams)
public:
  virtual ~CBaseGameParams() = default;
  virtual CDataType *mdGetDataType() const { return md_pdtClassType; }

  CString bgp_strWorld;                           // "World filename"
  QuatVect bgp_qvStartPos = QuatVect::Identity(); // "Start pos"
  CString bgp_strCommands;                        // "Commands"
};

// The parameters of a test run: the game's modules give the layout.
class CBaseTestRunParams;

// The running game, or null; only the game's modules set it.
extern CProjectInstance *prj_ppriCurrent;

// Passes a message key and flags to the current project instance; nothing without one.
void prjShowMessage(const CString &strKey, ULONG ulFlags);
