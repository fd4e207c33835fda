/*
 * Registers the enumerations, flag sets and settings classes with the metadata, and implements the
 * one-value data sources and the copying between settings objects. A value source holds the
 * address of a settings member and the name of its enumeration, so the names registered here must
 * match the strings given to the sources in the class definitions. Copying takes a base reference,
 * casts it to the concrete class and transfers plain values.
 */
#include "editor/PerEditorViewSettings.h"

#include "core/meta/Registration.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(WorldSceneRenderStyle)
  MD_VALUE(WSRS_NONE, "None")
  MD_VALUE(WSRS_SHADER, "Shader")
  MD_VALUE(WSRS_SHADING, "Shading")
MD_END_ENUM();

MD_BEGIN_FLAGS(WorldSceneRenderStyleModifiers)
  MD_VALUE(WSRSM_SELECTION, "S&election")
  MD_VALUE(WSRSM_SELECTIONRANGES, "Selection &ranges")
MD_END_ENUM();

// The ampersand marks the access key, and the five differ here (E, S, A, F, X); a new entry needs
// another letter.
MD_BEGIN_FLAGS(AnimSceneRenderModifiers)
  MD_VALUE(ASRM_ENVELOPES, "&Envelopes")
  MD_VALUE(ASRM_SELECTION, "&Selection")
  MD_VALUE(ASRM_MOTION_PATH, "Motion p&ath")
  MD_VALUE(ASRM_KEYFRAMES, "Key &frames")
  MD_VALUE(ASRM_KEYFRAME_AXIS, "Key frame a&xis")
MD_END_ENUM();

// Selection is bit 1 here but bit 16 in the world editor's modifiers, so values of the two types
// can't be exchanged.
MD_BEGIN_FLAGS(ModelSceneRenderStyleModifiers_2)
  MD_VALUE(MSRSM_SELECTION_2, "S&election")
  MD_VALUE(MSRSM_FORCED_BBOX, "&Forced BBox")
MD_END_ENUM();

MD_BEGIN_ENUM(FontDisplayStyle)
  MD_VALUE(FDS_PROPORTIONAL, "Proportional")
  MD_VALUE(FDS_FIXED, "Fixed")
  MD_VALUE(FDS_TEXTURE, "Texture")
MD_END_ENUM();

MD_BEGIN_FLAGS(FontCharacterFlags)
  MD_VALUE(FCF_BOUNDING_BOX, "Bounding Box")
MD_END_ENUM();

MD_BEGIN_CLASS(CWorldEditorViewSettings, CBaseEditorViewSettings, 2, MDO_CREATABLE)
  MD_MEMBER(wevs_wsrsmRenderModifiers, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CSkeletonEditorViewSettings, CBaseEditorViewSettings, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimationEditorViewSettings, CBaseEditorViewSettings, 2, MDO_CREATABLE)
  MD_MEMBER(aevs_rmRenderModifiers, "1").Label("Modifiers")
MD_END_CLASS();

MD_BEGIN_CLASS(CModelEditorViewSettings, CBaseEditorViewSettings, 1, MDO_CREATABLE)
  MD_MEMBER(mevs_rmRenderStyleModifiers, "2").Label("Modifiers")
MD_END_CLASS();

MD_BEGIN_CLASS(CCollisionEditorViewSettings, CBaseEditorViewSettings, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CDestructionEditorViewSettings, CBaseEditorViewSettings, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CTextEditorViewSettings, CBaseEditorViewSettings, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CFontViewSettings, CViewSettings, 5, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CFontEditorViewSettings, CBaseEditorViewSettings, 3, MDO_CREATABLE)
  MD_MEMBER(fevs_fdsStyle, "1")
  MD_MEMBER(fevs_fcfCharsFlags, "2")
MD_END_CLASS();

// Both pointers are kept as given, so the value and the name must live as long as the source. A
// source that sits beside its value in one object and is given a literal meets this.
CSettingsValueSource::CSettingsValueSource(void *pValue, const char *strEnumType)
    : sval_pValue(pValue), sval_strEnumType(strEnumType) {
  MarkChanged();
}

CMetaPointer CSettingsValueSource::GetObject(INDEX i) {
  if (i != 0) return CMetaPointer();
  // The type is looked up at each call, so a source can be built before its enumeration is
  // registered.
  return CMetaPointer(mdtFindTypeByName(sval_strEnumType), sval_pValue);
}

// Settings of another class than the target's share no values with it: nothing is taken over.
void CWorldEditorViewSettings::CopyFrom(const CBaseEditorViewSettings &bevsOther) {
  const auto *pwevs = dynamic_cast<const CWorldEditorViewSettings *>(&bevsOther);
  if (pwevs == nullptr) return;
  // The sources themselves are not copied: each must keep pointing at its own object's member, or
  // edits made here would land in the other object.
  wevs_wsrsRenderStyle = pwevs->wevs_wsrsRenderStyle;
  wevs_wsrsmRenderModifiers = pwevs->wevs_wsrsmRenderModifiers;
}

void CAnimationEditorViewSettings::CopyFrom(const CBaseEditorViewSettings &bevsOther) {
  const auto *paevs = dynamic_cast<const CAnimationEditorViewSettings *>(&bevsOther);
  // The flags are replaced, not merged: the default 15 (1 + 2 + 4 + 8) becomes 1 when the other
  // object has only envelopes set.
  if (paevs != nullptr) aevs_rmRenderModifiers = paevs->aevs_rmRenderModifiers;
}

void CModelEditorViewSettings::CopyFrom(const CBaseEditorViewSettings &bevsOther) {
  const auto *pmevs = dynamic_cast<const CModelEditorViewSettings *>(&bevsOther);
  if (pmevs != nullptr) mevs_rmRenderStyleModifiers = pmevs->mevs_rmRenderStyleModifiers;
}

// The parameter is CViewSettings because this class derives from it directly; the copied colour is
// an inherited member.
void CFontViewSettings::CopyFrom(const CViewSettings &vsOther) {
  const auto *pfvs = dynamic_cast<const CFontViewSettings *>(&vsOther);
  if (pfvs != nullptr) vs_idBackColor = pfvs->vs_idBackColor;
}

void CFontEditorViewSettings::CopyFrom(const CBaseEditorViewSettings &bevsOther) {
  const auto *pfevs = dynamic_cast<const CFontEditorViewSettings *>(&bevsOther);
  if (pfevs == nullptr) return;
  fevs_fdsStyle = pfevs->fevs_fdsStyle;
  fevs_fcfCharsFlags = pfevs->fevs_fcfCharsFlags;
}
