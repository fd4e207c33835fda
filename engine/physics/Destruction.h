#pragma once
// Destruction configurations ("*.dtn"): how a model breaks apart. A holder (a resource) keeps any number of
// configurations, each naming the model configuration it brings in, its animations, whether the original
// model remains, the platforms it is meant for and the effects that place its pieces (each effect with its
// distribution, DestructionDistribution.h).
//
// The effects and the custom data are abstract here: a file names the derived classes that play them, and
// the metadata creates those by name. Ownership runs down the tree: the holder owns its configurations, a
// configuration its effects and its custom data (and one reference to its model), an effect its
// distribution.
//
// The editing side is reached through one global interface pointer (dtn_pdeEditor) that no part of the
// engine sets; an editor that edits holders installs it.

#include "core/base/DynamicContainer.h"
#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"
#include "core/resources/SmartObject.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/physics/DestructionDistribution.h"

// The base of a configuration's own data, for the classes that play destructions.
class CDestructionData : public CObject {
  MD_DECLARE_CLASS(CDestructionData)
};

// One effect of a destruction: its pieces go where its distribution puts them.
class CBaseDFX : public CObject {
  MD_DECLARE_CLASS(CBaseDFX)
public:
  CBaseDFX() = default;
  CBaseDFX(const CBaseDFX &) = delete;
  CBaseDFX &operator=(const CBaseDFX &) = delete;
  // Deletes the distribution.
  ~CBaseDFX() override;

  IDENT bde_idName;
  CDFXDistribution *bde_pdepDistribution = nullptr; // owned
  BOOL bde_bTransferVelocity = FALSE;               // pieces take over the parent's velocity
};

// One way a model breaks apart.
class CDestructionConfig {
  MD_DECLARE_STRUCT(CDestructionConfig)
public:
  CDestructionConfig() = default;
  CDestructionConfig(const CDestructionConfig &) = delete;
  CDestructionConfig &operator=(const CDestructionConfig &) = delete;
  // Deletes the effects, then the custom data, then lets the model go.
  ~CDestructionConfig();

  IDENT dc_idName = IDENT("Default");
  BOOL dc_bKeepOriginalModel = FALSE;
  Ptr<CModelConfiguration> dc_pmcModel;
  BOOL dc_bIgnoreCollisionWithOwner = FALSE;
  IDENT dc_idShakeAnimation;
  IDENT dc_idLifeAnimation;
  EPlatform dc_plaPlatform = EPlatform(-1); // every platform
  CDestructionData *dc_pdcCustomData = nullptr; // owned
  CDynamicContainer<CBaseDFX> dc_cdeEffects;    // owned
};

// What an editor keeps of a holder it has open; the editor derives its own.
class CEdtDestructionHolder : public CObject {
  MD_DECLARE_CLASS(CEdtDestructionHolder)
};

class CDestructionHolder : public CResource {
  MD_DECLARE_CLASS(CDestructionHolder)
public:
  CDestructionHolder() = default;
  CDestructionHolder(const CDestructionHolder &) = delete;
  CDestructionHolder &operator=(const CDestructionHolder &) = delete;
  // Hands the editing data back to the editor, then deletes the configurations in order.
  ~CDestructionHolder() override;

  // Keeps only the configurations meant for one of the platforms of the mask (a set of EPlatform bits).
  void Finalize(EPlatform ePlatformMask, BOOL bFlag) override;
  // "%1 configs".
  CString DescribeConfigs() const;

  CDynamicContainer<CDestructionConfig> dh_cdcConfigs; // owned
  CEdtDestructionHolder *dh_pedhEditData = nullptr;    // owned; null outside the editor
};

// The destruction editor as the engine sees it: the two operations the engine calls; an editor adds its own.
class IDestructionEditor {
public:
  virtual ~IDestructionEditor() = default;
  // Takes back the editing data of a holder that goes away.
  virtual void ReleaseEditData(CEdtDestructionHolder *pedh) = 0;
  // Whether the editing data belong to a holder the editor has open now.
  virtual BOOL IsEditDataActive(CEdtDestructionHolder *pedh) = 0;
};

// The installed editor; null unless an editor sets it.
extern IDestructionEditor *dtn_pdeEditor;

// Whether an editor has the holder open (the model renderer then draws the model plainly). A null holder is
// a caller's fault: reported once through the code guard, FALSE each time.
BOOL dtnQueryEditData(CDestructionHolder *pdh);
// The name the model renderer knows it by.
inline BOOL destIsHolderEdited(CDestructionHolder *pdh) {
  return dtnQueryEditData(pdh);
}

// The Destruction service's start and stop: "*.dtn" files are a resource type while it runs.
void dtnRegisterDestructionType();
void dtnUnregisterDestructionType();
