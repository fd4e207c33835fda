/*
 * Keeps the stored view layouts of the current preferences object: it describes the records to the
 * metadata, copies and frees them with the settings they own, and finds, adds and overwrites
 * settings inside them. Nearly every operation starts from the pointer in Current(), then goes
 * from holder type to configuration to stored view, where StoredView checks the index. Saving a
 * layout takes two calls, guiSetStoredViewCount and then guiFillNewStoredViews, which share the
 * record in Pending(). Settings kinds reach existing layouts through AddMissing, and this works
 * only once a preferences object is current.
 */
#include "editor/ViewConfigPreferences.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/MetaDataReading.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/Registration.h"
#include "engine/gfx/GfxMetaReading.h"
#include "gui/core/EngineGui.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <utility>

MD_MODULE("EngineGui");

namespace {

// The stored views of the first format kept only the box; later formats keep a node rectangle beside it.
void ReadStoredViewData(CMetaFrame &mf);
void SkipStoredViewData(CMetaFrame &mf);
// The metadata's array operations move records by copying them and destroying the originals: a record owns
// its entries and coordinates, so a copy outside a clone holds copies of its own rather than shared ones.
void CopyStoredViewData(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource);

} // namespace

MD_BEGIN_CLASS(CStoredViewSettings, void, 1, MDO_CREATABLE)
  MD_MEMBER(svs_idViewSettings, "1").Label("Type")
  MD_MEMBER(svs_pvsSettings, "2").Label("Settings").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CStoredEditorViewSettings, void, 1, MDO_CREATABLE)
  MD_MEMBER(sevs_idViewSettings, "1").Label("Type")
  MD_MEMBER(sevs_pbevsSettings, "2").Label("Settings").Flags(SMF_OWNED)
MD_END_CLASS();

// Format 2 is the one that stores svd_rcRelative. svd_boxView must stay a member although the
// rectangle replaces it, because records of format 1 are read into it before ReadStoredViewData
// converts them.
MD_BEGIN_CLASS(CStoredViewData, void, 2, MDO_CREATABLE)
  MD_MEMBER(svd_idViewType, "1").Label("View type")
  MD_MEMBER(svd_boxView, "2")
  MD_MEMBER(dvs_asvsViewSettings, "3").Label("View settings").Flags(SMF_OWNED)
  MD_MEMBER(dvs_asevsEditorSettings, "4").Label("Editor view settings").Flags(SMF_OWNED)
  MD_MEMBER(svd_rcRelative, "5")
  MD_OPERATION(DTFN_READ, &ReadStoredViewData)
  MD_OPERATION(DTFN_SKIP, &SkipStoredViewData)
  MD_OPERATION(DTFN_COPY, &CopyStoredViewData)
MD_END_CLASS();

MD_BEGIN_CLASS(CViewConfiguration, void, 1, MDO_CREATABLE)
  MD_MEMBER(vc_strName, "1").Label("Config name")
  MD_MEMBER(vc_iMaximized, "2").Label("Maximized view (-1 for none)")
  MD_MEMBER(vc_asvdViews, "3").Label("Document views").Flags(SMF_RESIZE | SMF_REARRANGE)
MD_END_CLASS();

MD_BEGIN_CLASS(CViewHolderConfig, void, 1, MDO_CREATABLE)
  MD_MEMBER(vhc_idType, "1").Label("Holder type")
  MD_MEMBER(vhc_iDefaultView, "2").Label("Default view")
  MD_MEMBER(vhc_avcConfigs, "3").Label("Configurations").Flags(SMF_REARRANGE)
MD_END_CLASS();

MD_BEGIN_CLASS(CViewConfigPreferences, CBasePreferences, 2, MDO_CREATABLE)
  MD_MEMBER(vcp_aHolderConfigs, "2").Label("Holder types")
MD_END_CLASS();

namespace {

// The members are read first because the conversion below takes its input from the box just read.
// A format 1 box of 0, 0, 0.5, 1 becomes a rectangle with the ratios 0, 0, 0.5, 1, so the view
// keeps covering the left half of its holder.
void ReadStoredViewData(CMetaFrame &mf) {
  gfxReadStoredMembers(mf);
  // From format 2 on the rectangle came with the record, and deriving it from the box again would
  // overwrite the stored one. Without an object there is nothing to convert.
  if (mf.mf_pdtDescribed->dt_iFormat >= 2 || mf.mf_pData == nullptr) return;
  CStoredViewData &svd = *static_cast<CStoredViewData *>(mf.mf_pData);
  const Box2f &box = svd.svd_boxView;
  svd.svd_rcRelative = CGNodeRect(CGNCRatio(box.x0, 0, GNCM_LOGICAL), CGNCRatio(box.y0, 0, GNCM_LOGICAL),
                                  CGNCRatio(box.x1, 0, GNCM_LOGICAL), CGNCRatio(box.y1, 0, GNCM_LOGICAL));
}

void SkipStoredViewData(CMetaFrame &mf) { mdSkipStructChain(mf, nullptr); }

// Outside a clone this ends in the copy assignment of CStoredViewData, which gives the destination
// entries and settings of its own. A plain copy of the pointers would have both records delete the
// same settings.
void CopyStoredViewData(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource) {
  // The casts below hold only when both sides have the same type, so a source of another type must
  // take the general metadata copy.
  if (objIsCloneCopying() || pdtSource != pdtDest) {
    mdCopyData(pdtDest, pDest, pdtSource, pSource, 0);
    return;
  }
  *static_cast<CStoredViewData *>(pDest) = *static_cast<const CStoredViewData *>(pSource);
}

// A resize of one configuration's stored views, pending between guiSetStoredViewCount and guiFillNewStoredViews.
struct CPendingResize {
  // The fill covers the half-open range from pr_iFirstNew, the count before the resize, to
  // pr_iEnd, the count after it. Growing from 2 to 4 gives 2 and 4, so views 2 and 3 are filled;
  // shrinking from 4 to 2 gives 4 and 2, an empty range.
  INDEX pr_iFirstNew = -1;
  INDEX pr_iEnd = -1;
  // The configuration is remembered by index and holder type, not by pointer, so the fill looks it
  // up afresh and does not depend on where the record lies in memory.
  INDEX pr_iConfig = -1;
  IDENT pr_idHolder;

  // A resize from zero views is pending too: its first new index is 0, and only -1 means unset.
  BOOL IsSet() const { return pr_iFirstNew != -1 || pr_iConfig != -1 || !pr_idHolder.IsEmpty(); }
  void Clear() { *this = CPendingResize(); }
};

// One record serves the whole program, so only one resize can be pending at a time, whatever its
// holder or configuration.
CPendingResize &Pending() {
  static CPendingResize s_pr;
  return s_pr;
}

// Gives a reference to the pointer itself so that guiSetViewConfigPreferences can replace it. The
// pointer is null until a page object is applied, and users of it must check for that.
CViewConfigPreferences *&Current() {
  static CViewConfigPreferences *s_pvcp = nullptr;
  return s_pvcp;
}

// The cast relies on the page being registered with guiCreateViewConfigPreferences as its factory,
// which makes objects of exactly this class. The setter takes ownership of the object.
void ApplyViewConfigPreferences(CBasePreferences *pbp) {
  guiSetViewConfigPreferences(static_cast<CViewConfigPreferences *>(pbp));
}

// The check is against the used count, not the allocated one, so records that a shrink left in the
// storage cannot be reached here. With two views in use, index 2 gives null even if a third record
// still lies behind them.
CStoredViewData *StoredView(CViewConfiguration *pvc, INDEX iView) {
  if (pvc == nullptr || iView < 0 || iView >= pvc->vc_asvdViews.Count()) return nullptr;
  return &pvc->vc_asvdViews[iView];
}

void RegisterAtStart() {
  // A GUI started without the preferences service (a windowless tool) has no pages to register.
  if (guiGetPreferenceHolder() != nullptr) guiRegisterViewConfigPreferences();
  // This comes after the page because adding a kind's defaults to the stored views does nothing
  // while there is no current preferences object.
  guiRegisterBaseEditorViewSettings();
}

// The comma expression runs the call while static objects are initialised and gives the variable
// its value; the variable has no other use.
[[maybe_unused]] const bool g_bStartRegistration = (guiAddStartRegistration(&RegisterAtStart, TRUE), true);

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The records.

CStoredViewSettings::CStoredViewSettings(const CStoredViewSettings &svs)
    : svs_idViewSettings(svs.svs_idViewSettings), svs_pvsSettings(guiCloneViewSettings(svs.svs_pvsSettings)) {}

// The source is left with a null pointer, so only the new record deletes the settings.
CStoredViewSettings::CStoredViewSettings(CStoredViewSettings &&svs) noexcept
    : svs_idViewSettings(svs.svs_idViewSettings), svs_pvsSettings(std::exchange(svs.svs_pvsSettings, nullptr)) {}

// The clone is made before the old settings are deleted, so the record never holds a deleted
// pointer while cloning runs. The kind and the settings change together, since finds match on the
// kind alone.
CStoredViewSettings &CStoredViewSettings::operator=(const CStoredViewSettings &svs) {
  if (&svs == this) return *this;
  CViewSettings *pvs = guiCloneViewSettings(svs.svs_pvsSettings);
  guiDeleteViewSettings(svs_pvsSettings);
  svs_idViewSettings = svs.svs_idViewSettings;
  svs_pvsSettings = pvs;
  return *this;
}

// The self check matters: without it the record would delete its settings and then take over the
// deleted pointer.
CStoredViewSettings &CStoredViewSettings::operator=(CStoredViewSettings &&svs) noexcept {
  if (&svs == this) return *this;
  guiDeleteViewSettings(svs_pvsSettings);
  svs_idViewSettings = svs.svs_idViewSettings;
  svs_pvsSettings = std::exchange(svs.svs_pvsSettings, nullptr);
  return *this;
}

CStoredViewSettings::~CStoredViewSettings() { guiDeleteViewSettings(svs_pvsSettings); }

CStoredEditorViewSettings::CStoredEditorViewSettings(const CStoredEditorViewSettings &sevs)
    : sevs_idViewSettings(sevs.sevs_idViewSettings),
      sevs_pbevsSettings(guiCloneEditorViewSettings(sevs.sevs_pbevsSettings)) {}

CStoredEditorViewSettings::CStoredEditorViewSettings(CStoredEditorViewSettings &&sevs) noexcept
    : sevs_idViewSettings(sevs.sevs_idViewSettings),
      sevs_pbevsSettings(std::exchange(sevs.sevs_pbevsSettings, nullptr)) {}

// Follows the same order as the assignment of CStoredViewSettings, with the clone and delete
// functions of the editor view settings: clone first, delete after.
CStoredEditorViewSettings &CStoredEditorViewSettings::operator=(const CStoredEditorViewSettings &sevs) {
  if (&sevs == this) return *this;
  CBaseEditorViewSettings *pbevs = guiCloneEditorViewSettings(sevs.sevs_pbevsSettings);
  guiDeleteEditorViewSettings(sevs_pbevsSettings);
  sevs_idViewSettings = sevs.sevs_idViewSettings;
  sevs_pbevsSettings = pbevs;
  return *this;
}

// The old settings go first and the source is emptied, so each object keeps exactly one owner.
CStoredEditorViewSettings &CStoredEditorViewSettings::operator=(CStoredEditorViewSettings &&sevs) noexcept {
  if (&sevs == this) return *this;
  guiDeleteEditorViewSettings(sevs_pbevsSettings);
  sevs_idViewSettings = sevs.sevs_idViewSettings;
  sevs_pbevsSettings = std::exchange(sevs.sevs_pbevsSettings, nullptr);
  return *this;
}

CStoredEditorViewSettings::~CStoredEditorViewSettings() { guiDeleteEditorViewSettings(sevs_pbevsSettings); }

namespace {

// Appends, so the destination has to be empty for the result to be a true copy; both uses are in a
// constructor. Null slots are kept, which leaves every entry at the same index as in the source.
// The copy constructor of the entry clones its settings.
template <class T> void CloneEntries(CDynamicContainer<T> &cDest, const CDynamicContainer<T> &cSource) {
  for (INDEX i = 0; i < cSource.Count(); i++) {
    const T *p = cSource[i];
    cDest.Add(p != nullptr ? memNew<T>(*p) : nullptr);
  }
}

// Deleting an entry also deletes its settings through the entry's destructor. The container is
// cleared afterwards so that no deleted pointers remain and a second call finds nothing to delete.
template <class T> void DeleteEntries(CDynamicContainer<T> &c) {
  for (INDEX i = 0; i < c.Count(); i++) memDelete(c[i]);
  c.Clear();
}

// Exchanges the storage fields instead of the entries, so nothing is allocated or cloned and the
// entries keep their addresses, which the noexcept moves rely on. All four fields must go
// together: a used count paired with the other container's storage would describe entries that are
// not there.
template <class T> void SwapEntries(CDynamicContainer<T> &c1, CDynamicContainer<T> &c2) {
  std::swap(c1.ssa_ctAllocated, c2.ssa_ctAllocated);
  std::swap(c1.ssa_pElements, c2.ssa_pElements);
  std::swap(c1.ssa_ctUsed, c2.ssa_ctUsed);
  std::swap(c1.ssa_ctGrowStep, c2.ssa_ctGrowStep);
}

// Exchanges the four coordinates one by one, so each rectangle ends up with the other's and none
// is cloned.
void SwapRects(CGNodeRect &rc1, CGNodeRect &rc2) {
  std::swap(rc1.px0, rc2.px0);
  std::swap(rc1.py0, rc2.py0);
  std::swap(rc1.px1, rc2.px1);
  std::swap(rc1.py1, rc2.py1);
}

} // namespace

CStoredViewData::CStoredViewData() : svd_rcRelative(gnrFull()) {}

CStoredViewData::CStoredViewData(const CStoredViewData &svd)
    : svd_idViewType(svd.svd_idViewType), svd_boxView(svd.svd_boxView), svd_rcRelative(svd.svd_rcRelative) {
  CloneEntries(dvs_asvsViewSettings, svd.dvs_asvsViewSettings);
  CloneEntries(dvs_asevsEditorSettings, svd.dvs_asevsEditorSettings);
}

// The containers and the rectangle are exchanged with the fresh ones of this object, so the source
// ends with no entries and can be destroyed without touching the settings that moved. Its type and
// box are only copied and stay as they were.
CStoredViewData::CStoredViewData(CStoredViewData &&svd) noexcept
    : svd_idViewType(svd.svd_idViewType), svd_boxView(svd.svd_boxView) {
  SwapEntries(dvs_asvsViewSettings, svd.dvs_asvsViewSettings);
  SwapEntries(dvs_asevsEditorSettings, svd.dvs_asevsEditorSettings);
  SwapRects(svd_rcRelative, svd.svd_rcRelative);
}

CStoredViewData &CStoredViewData::operator=(const CStoredViewData &svd) {
  if (&svd == this) return *this;
  // The full copy is finished before this record is touched. The move then deletes the old
  // entries, and the old rectangle leaves with the temporary.
  CStoredViewData svdCopy(svd);
  *this = std::move(svdCopy);
  return *this;
}

CStoredViewData &CStoredViewData::operator=(CStoredViewData &&svd) noexcept {
  if (&svd == this) return *this;
  // Deleting first empties both containers, so the exchange below hands the source empty ones
  // instead of this record's old entries. The old rectangle does go to the source, which disposes
  // of it later.
  DeleteSettings();
  svd_idViewType = svd.svd_idViewType;
  svd_boxView = svd.svd_boxView;
  SwapEntries(dvs_asvsViewSettings, svd.dvs_asvsViewSettings);
  SwapEntries(dvs_asevsEditorSettings, svd.dvs_asevsEditorSettings);
  SwapRects(svd_rcRelative, svd.svd_rcRelative);
  return *this;
}

CStoredViewData::~CStoredViewData() { DeleteSettings(); }

void CStoredViewData::DeleteSettings() {
  DeleteEntries(dvs_asvsViewSettings);
  DeleteEntries(dvs_asevsEditorSettings);
}

// AddHolderType grows the storage by this step: from nothing to 16 records, then to 32 when the
// seventeenth is added.
CViewConfigPreferences::CViewConfigPreferences() { vcp_aHolderConfigs.ssa_ctGrowStep = 16; }

// ---------------------------------------------------------------------------------------------------------
// The page.

CBasePreferences *guiCreateViewConfigPreferences() { return memNew<CViewConfigPreferences>(); }

CViewConfigPreferences *guiGetViewConfigPreferences() { return Current(); }

// Takes ownership of the object. Null is accepted and leaves no current preferences, after which
// finds give null and AddHolderType adds nothing.
void guiSetViewConfigPreferences(CViewConfigPreferences *pvcp) {
  CViewConfigPreferences *pvcpOld = Current();
  if (pvcpOld == pvcp) return;
  // The pointer is switched before the old object is deleted, so Current() never refers to a
  // deleted one. Pointers to holder records, configurations or settings of the old object are
  // invalid afterwards.
  Current() = pvcp;
  memDeleteObject(pvcpOld);
}

void guiRegisterViewConfigPreferences() {
  guiRegisterPreferencePage(IDENT("Gui/View config"), "EngineGUI", &guiCreateViewConfigPreferences,
                            &ApplyViewConfigPreferences, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Finding and storing.

CViewHolderConfig *guiFindViewHolderConfig(IDENT idHolderType) {
  CViewConfigPreferences *pvcp = Current();
  if (pvcp == nullptr) return nullptr;
  // The first record of the type wins. The result points into the array, so it must not be kept
  // across AddHolderType, which may resize that array.
  for (CViewHolderConfig &vhc : pvcp->vcp_aHolderConfigs) {
    if (vhc.vhc_idType == idHolderType) return &vhc;
  }
  return nullptr;
}

CViewHolderConfig *AddHolderType(IDENT idHolderType) {
  CViewConfigPreferences *pvcp = Current();
  if (pvcp == nullptr || guiFindViewHolderConfig(idHolderType) != nullptr) return nullptr;
  CStaticStackArray<CViewHolderConfig> &avhc = pvcp->vcp_aHolderConfigs;
  // Growth is needed only when every allocated slot is in use. A grow step of zero still adds one
  // slot, since otherwise the write below would land beyond the storage.
  if (avhc.ssa_ctUsed == avhc.ssa_ctAllocated) {
    avhc.Resize(avhc.ssa_ctAllocated + (avhc.ssa_ctGrowStep > 0 ? avhc.ssa_ctGrowStep : 1));
  }
  // The slot may hold a record that a metadata edit shrank away: it starts anew.
  CViewHolderConfig &vhc = avhc.ssa_pElements[avhc.ssa_ctUsed++];
  vhc.vhc_idType = idHolderType;
  vhc.vhc_iDefaultView = 9;
  // Clearing first drops the configurations an earlier record may have left in the slot, with
  // their stored views, so all ten start empty.
  vhc.vhc_avcConfigs.Clear();
  vhc.vhc_avcConfigs.New(VIEW_CONFIGURATIONS_PER_HOLDER);
  return &vhc;
}

CViewConfiguration *guiGetViewConfiguration(CViewHolderConfig *pvhc, INDEX iConfig) {
  if (pvhc == nullptr || iConfig < 0 || iConfig >= pvhc->vhc_avcConfigs.Count()) return nullptr;
  return &pvhc->vhc_avcConfigs[iConfig];
}

CViewSettings *guiFindStoredViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr) return nullptr;
  // Slots can be null, and CloneEntries carries such slots over, so each one is checked before its
  // kind is compared.
  for (CStoredViewSettings *psvs : psvd->dvs_asvsViewSettings) {
    if (psvs != nullptr && psvs->svs_idViewSettings == idKind) return psvs->svs_pvsSettings;
  }
  return nullptr;
}

CBaseEditorViewSettings *guiFindStoredEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr) return nullptr;
  for (CStoredEditorViewSettings *psevs : psvd->dvs_asevsEditorSettings) {
    if (psevs != nullptr && psevs->sevs_idViewSettings == idKind) return psevs->sevs_pbevsSettings;
  }
  return nullptr;
}

void AddStoredViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, CViewSettings *pvs) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr) {
    guiDeleteViewSettings(pvs);
    return;
  }
  // No check is made for an existing entry of the kind. Callers look with
  // guiFindStoredViewSettings first, since a second entry would stay hidden behind the first one.
  psvd->dvs_asvsViewSettings.Add(memNew<CStoredViewSettings>(idKind, pvs));
}

void AddStoredEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind,
                                 CBaseEditorViewSettings *pbevs) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr) {
    guiDeleteEditorViewSettings(pbevs);
    return;
  }
  // As with view settings, a duplicate of the kind is not detected here, so the caller checks
  // beforehand.
  psvd->dvs_asevsEditorSettings.Add(memNew<CStoredEditorViewSettings>(idKind, pbevs));
}

// Only entries that already hold settings are updated; a kind the view lacks is not added. Unlike
// the find, the loop goes on after the first match.
void guiStoreViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind, const CViewSettings *pvsSource) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr || pvsSource == nullptr) return;
  for (CStoredViewSettings *psvs : psvd->dvs_asvsViewSettings) {
    if (psvs == nullptr || psvs->svs_idViewSettings != idKind || psvs->svs_pvsSettings == nullptr) continue;
    // The source may be the stored object itself, as guiFindStoredViewSettings hands it out, and
    // then there is nothing to copy.
    if (psvs->svs_pvsSettings != pvsSource) psvs->svs_pvsSettings->CopyFrom(*pvsSource);
  }
}

void guiStoreEditorViewSettings(CViewConfiguration *pvc, INDEX iView, IDENT idKind,
                                const CBaseEditorViewSettings *pbevsSource) {
  CStoredViewData *psvd = StoredView(pvc, iView);
  if (psvd == nullptr || pbevsSource == nullptr) return;
  for (CStoredEditorViewSettings *psevs : psvd->dvs_asevsEditorSettings) {
    // Entries of another kind and entries without settings are passed over, so CopyFrom is called
    // only on an existing object of the requested kind.
    if (psevs == nullptr || psevs->sevs_idViewSettings != idKind || psevs->sevs_pbevsSettings == nullptr) continue;
    if (psevs->sevs_pbevsSettings != pbevsSource) psevs->sevs_pbevsSettings->CopyFrom(*pbevsSource);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Resizing and filling.

void guiSetStoredViewCount(IDENT idHolderType, INDEX iConfig, INDEX ctViews) {
  CPendingResize &pr = Pending();
  // The cancelling call is used up by this: the array keeps the count set by the earlier call, and
  // ctViews takes effect only if the function is called again.
  if (pr.IsSet()) {
    pr.Clear();
    return;
  }
  CViewConfiguration *pvc = guiGetViewConfiguration(guiFindViewHolderConfig(idHolderType), iConfig);
  if (pvc == nullptr) return;
  // Refused before anything is recorded, so a negative count leaves no resize pending.
  if (ctViews < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CStaticStackArray<CStoredViewData> &asvd = pvc->vc_asvdViews;
  // The old count has to be taken before ssa_ctUsed changes below, as it marks where the new views
  // begin.
  pr.pr_iFirstNew = asvd.Count();
  pr.pr_iEnd = ctViews;
  pr.pr_iConfig = iConfig;
  pr.pr_idHolder = idHolderType;
  // Records beyond a smaller count stay in the storage, so growing again brings them back as they were.
  if (ctViews > asvd.ssa_ctAllocated) {
    // The size is rounded up to a whole number of grow steps. With a step of 4, five views give (5
    // + 3) / 4 * 4 = 8 slots. A step of zero counts as 1, which also avoids a division by zero.
    const INDEX ctStep = asvd.ssa_ctGrowStep > 0 ? asvd.ssa_ctGrowStep : 1;
    asvd.Resize((ctViews + ctStep - 1) / ctStep * ctStep);
  }
  // Setting the used count directly is what keeps the records behind it. After going from 5 views
  // to 3 and back to 5, views 3 and 4 still have their settings, and the fill adds only the kinds
  // they lack.
  asvd.ssa_ctUsed = ctViews;
}

// Gives each new view a default of every registered kind, first the view settings and then the
// editor view settings. Without a pending resize it does nothing, so a call after a cancelled one
// is harmless.
void guiFillNewStoredViews() {
  CPendingResize &pr = Pending();
  if (!pr.IsSet()) return;
  CViewConfiguration *pvc = guiGetViewConfiguration(guiFindViewHolderConfig(pr.pr_idHolder), pr.pr_iConfig);
  if (pvc == nullptr) return;
  const std::deque<CRegisteredViewSettings> &arvs = guiGetViewSettingsKinds();
  const std::deque<CRegisteredViewSettings> &arevs = guiGetEditorViewSettingsKinds();
  for (INDEX iView = pr.pr_iFirstNew; iView < pr.pr_iEnd; iView++) {
    for (size_t i = 0; i < arvs.size(); i++) {
      const CRegisteredViewSettings &rvs = arvs[i];
      // A kind without an add-default operation has nothing to offer. The find keeps a record
      // brought back from the storage from getting a second entry of a kind it already has.
      if (rvs.rvs_pfApply == nullptr || guiFindStoredViewSettings(pvc, iView, rvs.rvs_idName) != nullptr) continue;
      rvs.rvs_pfApply(pvc, iView, pr.pr_iConfig);
    }
    for (size_t i = 0; i < arevs.size(); i++) {
      const CRegisteredViewSettings &rvs = arevs[i];
      if (rvs.rvs_pfApply == nullptr) continue;
      if (guiFindStoredEditorViewSettings(pvc, iView, rvs.rvs_idName) != nullptr) continue;
      rvs.rvs_pfApply(pvc, iView, pr.pr_iConfig);
    }
  }
  // Without this the next guiSetStoredViewCount would take the finished resize for a pending one
  // and only cancel it.
  pr.Clear();
}

namespace {

// Walks every stored view of every configuration of every holder and calls the kind's add-default
// operation where pfFind gives null. The find function decides whether view settings or editor
// view settings are searched, so it must match the registry that prvs comes from.
template <class FFind>
void AddMissing(const CRegisteredViewSettings *prvs, FFind pfFind) {
  CViewConfigPreferences *pvcp = Current();
  if (pvcp == nullptr || prvs == nullptr || prvs->rvs_pfApply == nullptr) return;
  const IDENT idKind = prvs->rvs_idName;
  for (INDEX iHolder = 0; iHolder < pvcp->vcp_aHolderConfigs.Count(); iHolder++) {
    CViewHolderConfig &vhc = pvcp->vcp_aHolderConfigs[iHolder];
    for (INDEX iConfig = 0; iConfig < vhc.vhc_avcConfigs.Count(); iConfig++) {
      CViewConfiguration *pvc = &vhc.vhc_avcConfigs[iConfig];
      for (INDEX iView = 0; iView < pvc->vc_asvdViews.Count(); iView++) {
        if (pfFind(pvc, iView, idKind) == nullptr) prvs->rvs_pfApply(pvc, iView, iConfig);
      }
    }
  }
}

} // namespace

// An unregistered kind gives a null registry entry, which AddMissing ignores; the answer is 0 in
// that case too.
INDEX AddMissingViewSettings(IDENT idKind) {
  AddMissing(guiFindViewSettings(idKind), &guiFindStoredViewSettings);
  return 0;
}

INDEX AddMissingEditorViewSettings(IDENT idKind) {
  AddMissing(guiFindEditorViewSettings(idKind), &guiFindStoredEditorViewSettings);
  return 0;
}

// The configuration index is ignored because the default is the same everywhere. The entry must
// carry the name the kind is registered under, or the finds would miss it and each further pass
// would append another.
void guiAddDefaultBaseEditorViewSettings(void *pViewConfiguration, INDEX iView, INDEX /*iConfig*/) {
  AddStoredEditorViewSettings(static_cast<CViewConfiguration *>(pViewConfiguration), iView,
                              IDENT(BASE_EDITOR_VIEW_SETTINGS), memNew<CBaseEditorViewSettings>());
}

namespace {

void *NewBaseEditorViewSettings() { return memNew<CBaseEditorViewSettings>(); }

} // namespace

// Can be called repeatedly: the kind is registered once, and later calls only add its default to
// stored views that lack it.
void guiRegisterBaseEditorViewSettings() {
  // The registries outlive a stop of the GUI: a second start only brings the kind to the layouts read since.
  if (guiFindEditorViewSettings(IDENT(BASE_EDITOR_VIEW_SETTINGS)) != nullptr) {
    AddMissingEditorViewSettings(IDENT(BASE_EDITOR_VIEW_SETTINGS));
    return;
  }
  // Two of the callbacks work together: AddMissingEditorViewSettings searches the stored views,
  // and guiAddDefaultBaseEditorViewSettings creates the settings for each view found without them.
  guiRegisterEditorViewSettings(IDENT(BASE_EDITOR_VIEW_SETTINGS), IDENT(), &NewBaseEditorViewSettings,
                                &AddMissingEditorViewSettings, nullptr, &guiAddDefaultBaseEditorViewSettings);
}
