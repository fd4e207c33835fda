#pragma once
// The per-view display choices of the editors of worlds, skeletons, animations, models, collision,
// destruction, texts and fonts. Each value is a 32-bit member with a data source of its own whose one item is
// that value (a typed reference with the value's enumeration type), so that menu and check items bound to the
// source edit it in place.

#include "core/base/Types.h"
#include "editor/ViewSettings.h"
#include "gui/core/DataSource.h"

enum WorldSceneRenderStyle : INDEX { WSRS_NONE = 0, WSRS_SHADER = 1, WSRS_SHADING = 2 };
MD_DECLARE_ENUM(WorldSceneRenderStyle);
enum WorldSceneRenderStyleModifiers : ULONG { WSRSM_SELECTION = 16, WSRSM_SELECTIONRANGES = 32 };
MD_DECLARE_ENUM(WorldSceneRenderStyleModifiers);
enum AnimSceneRenderModifiers : ULONG {
  ASRM_ENVELOPES = 1,
  ASRM_SELECTION = 2,
  ASRM_MOTION_PATH = 4,
  ASRM_KEYFRAMES = 8,
  ASRM_KEYFRAME_AXIS = 16,
};
MD_DECLARE_ENUM(AnimSceneRenderModifiers);
enum ModelSceneRenderStyleModifiers_2 : ULONG { MSRSM_SELECTION_2 = 1, MSRSM_FORCED_BBOX = 2 };
MD_DECLARE_ENUM(ModelSceneRenderStyleModifiers_2);
enum FontDisplayStyle : INDEX { FDS_PROPORTIONAL = 0, FDS_FIXED = 1, FDS_TEXTURE = 2 };
MD_DECLARE_ENUM(FontDisplayStyle);
enum FontCharacterFlags : ULONG { FCF_BOUNDING_BOX = 1 };
MD_DECLARE_ENUM(FontCharacterFlags);

// The data source of one settings value: one item, the value typed with its enumeration.
class CSettingsValueSource : public CDataSource {
public:
  // The value and its enumeration's registered name; the constructor announces the change.
  CSettingsValueSource(void *pValue, const char *strEnumType);
  INDEX GetObjectCount() override { return 1; }
  // Item 0 is the value; any other index answers the empty reference.
  CMetaPointer GetObject(INDEX i) override;

private:
  void *sval_pValue;
  const char *sval_strEnumType;
};

class CWorldEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CWorldEditorViewSettings)
public:
  void CopyFrom(const CBaseEditorViewSettings &bevsOther) override;

  // Not declared to the metadata: a stored layout does not keep it.
  WorldSceneRenderStyle wevs_wsrsRenderStyle = WSRS_SHADER;
  WorldSceneRenderStyleModifiers wevs_wsrsmRenderModifiers = WSRSM_SELECTION;
  CSettingsValueSource wevs_dsRenderStyle{&wevs_wsrsRenderStyle, "WorldSceneRenderStyle"};
  CSettingsValueSource wevs_dsRenderModifiers{&wevs_wsrsmRenderModifiers, "WorldSceneRenderStyleModifiers"};
};

class CSkeletonEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CSkeletonEditorViewSettings)
};

class CAnimationEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CAnimationEditorViewSettings)
public:
  void CopyFrom(const CBaseEditorViewSettings &bevsOther) override;

  AnimSceneRenderModifiers aevs_rmRenderModifiers =
      AnimSceneRenderModifiers(ASRM_ENVELOPES | ASRM_SELECTION | ASRM_MOTION_PATH | ASRM_KEYFRAMES);
  CSettingsValueSource aevs_dsRenderModifiers{&aevs_rmRenderModifiers, "AnimSceneRenderModifiers"};
};

class CModelEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CModelEditorViewSettings)
public:
  void CopyFrom(const CBaseEditorViewSettings &bevsOther) override;

  ModelSceneRenderStyleModifiers_2 mevs_rmRenderStyleModifiers = ModelSceneRenderStyleModifiers_2(0);
  CSettingsValueSource mevs_dsRenderStyleModifiers{&mevs_rmRenderStyleModifiers, "ModelSceneRenderStyleModifiers_2"};
};

class CCollisionEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CCollisionEditorViewSettings)
};

class CDestructionEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CDestructionEditorViewSettings)
};

class CTextEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CTextEditorViewSettings)
};

class CFontViewSettings : public CViewSettings {
  MD_DECLARE_CLASS(CFontViewSettings)
public:
  void CopyFrom(const CViewSettings &vsOther) override;
};

class CFontEditorViewSettings : public CBaseEditorViewSettings {
  MD_DECLARE_CLASS(CFontEditorViewSettings)
public:
  void CopyFrom(const CBaseEditorViewSettings &bevsOther) override;

  FontDisplayStyle fevs_fdsStyle = FDS_PROPORTIONAL;
  FontCharacterFlags fevs_fcfCharsFlags = FontCharacterFlags(0);
  CSettingsValueSource fevs_dsStyle{&fevs_fdsStyle, "FontDisplayStyle"};
  CSettingsValueSource fevs_dsCharsFlags{&fevs_fcfCharsFlags, "FontCharacterFlags"};
};
