/*
 * Prepares the global state that the tests of stored view settings run on, and turns stored views
 * and node rectangles into text they can compare. SetUp empties the kind registries and the list
 * of test kinds together; RegisterTestViewKind then fills both in step, each kind taking the next
 * function of a fixed table. The save and read round trip replaces the global view configuration
 * preferences, so a test has to fetch its configuration again afterwards to see what was read.
 */
#include "EditorTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <cstdio>

namespace {

// The registry's add-default operation knows no kind name: one function per registered test kind.
std::vector<IDENT> &TestKinds() {
  static std::vector<IDENT> s_aid;
  return s_aid;
}

// The slot number is fixed at compile time, but the kind is looked up when the function runs.
// TestKinds must therefore keep its order for as long as the kinds stay registered.
template <size_t iKind> void AddTestDefault(void *pViewConfiguration, INDEX iView, INDEX) {
  AddStoredViewSettings(static_cast<CViewConfiguration *>(pViewConfiguration), iView, TestKinds()[iKind],
                        memNew<CViewSettings>());
}

void *NewTestSettings() { return memNew<CViewSettings>(); }

// The length of this table limits a test to four kinds; a fifth needs another instantiation here.
const FApplyViewSettings g_apfAddTestDefault[] = {&AddTestDefault<0>, &AddTestDefault<1>, &AddTestDefault<2>,
                                                   &AddTestDefault<3>};

} // namespace

void CEditorSettingsFixture::SetUp() {
  CGuiTestFixture::SetUp();
  gtfRegisterMetadata();
  guiClearSkinRegistries();
  TestKinds().clear();
  guiSetViewConfigPreferences(static_cast<CViewConfigPreferences *>(guiCreateViewConfigPreferences()));
  guiRegisterBaseEditorViewSettings();
}

void CEditorSettingsFixture::TearDown() {
  // A resize left pending by a test is cancelled by the next resize, whatever it names.
  guiSetStoredViewCount(IDENT("Holder.NoSuchHolder"), 0, 0);
  guiSetViewConfigPreferences(nullptr);
  guiClearSkinRegistries();
  CGuiTestFixture::TearDown();
}

void CEditorSettingsFixture::RegisterTestViewKind(IDENT idKind) {
  const size_t iKind = TestKinds().size();
  // With four kinds registered iKind is 4, the check 4 < 4 fails, and the function returns before
  // it touches the list or the registry. Only this function is left; the calling test runs on.
  ASSERT_LT(iKind, std::size(g_apfAddTestDefault));
  TestKinds().push_back(idKind);
  guiRegisterViewSettings(idKind, IDENT(), &NewTestSettings, &AddMissingViewSettings, nullptr,
                          g_apfAddTestDefault[iKind]);
}

CViewConfiguration *CEditorSettingsFixture::Configuration(IDENT idHolder, INDEX iConfig) {
  return guiGetViewConfiguration(guiFindViewHolderConfig(idHolder), iConfig);
}

std::vector<std::string> CEditorSettingsFixture::Kinds(const CStoredViewData &svd) {
  std::vector<std::string> astr;
  for (const CStoredViewSettings *psvs : svd.dvs_asvsViewSettings) {
    astr.push_back(psvs != nullptr ? psvs->svs_idViewSettings.ConstData() : "(null entry)");
  }
  for (const CStoredEditorViewSettings *psevs : svd.dvs_asevsEditorSettings) {
    astr.push_back(std::string("E:") + (psevs != nullptr ? psevs->sevs_idViewSettings.ConstData() : "(null entry)"));
  }
  return astr;
}

std::string CEditorSettingsFixture::DescribeRect(const CGNodeRect &rc) {
  std::string str;
  for (INDEX iSide = 0; iSide < 4; iSide++) {
    if (iSide > 0) str += ", ";
    const CGNodeCoord *pgnc = rc.GetSide(iSide);
    char ach[64];
    // A dynamic_cast of a null side gives null, so a missing side falls through to the last
    // branch. A ratio of 0.5 with offset 10 gives "ratio 0.5+10", and with offset -3 "ratio
    // 0.5+-3".
    if (const auto *p = dynamic_cast<const CGNCFixed *>(pgnc)) {
      std::snprintf(ach, sizeof(ach), "fixed %d", int(p->gncf_slCoord));
    } else if (const auto *p = dynamic_cast<const CGNCGlued *>(pgnc)) {
      std::snprintf(ach, sizeof(ach), "glued %d", int(p->gncg_slGlueOffset));
    } else if (const auto *p = dynamic_cast<const CGNCRatio *>(pgnc)) {
      std::snprintf(ach, sizeof(ach), "ratio %g+%d%s", double(p->gncr_fRatio), int(p->gncr_slOffset),
                    p->gncr_gncmMode == GNCM_LOGICAL ? "" : " (not logical)");
    } else {
      std::snprintf(ach, sizeof(ach), "%s", pgnc == nullptr ? "null" : "other");
    }
    str += ach;
  }
  return str;
}

BOOL CEditorSettingsFixture::SaveViewConfigAndReadItBack(const char *strProfileFolder) {
  // The module files are written and read on behalf of a preference holder (an empty one of this call's own).
  const BOOL bOwnHolder = guiGetPreferenceHolder() == nullptr;
  // A holder is started only when there is none, and only that one is stopped again, so a test's
  // own holder survives the call.
  if (bOwnHolder) guiStartPreferences();
  const BOOL bResult = SaveAndReadBack(strProfileFolder);
  if (bOwnHolder) guiStopPreferences();
  return bResult;
}

BOOL CEditorSettingsFixture::SaveAndReadBack(const char *strProfileFolder) {
  CModulePreferences *pmp = memNew<CModulePreferences>();
  pmp->mp_idName = IDENT("EngineGUI");
  CPreferenceSection *pps = memNew<CPreferenceSection>();
  pps->ps_idPreferenceName = IDENT("Gui/View config");
  pmp->mp_cpsSections.Add(pps);
  pps->ps_pbpPreferences = guiGetViewConfigPreferences();
  const BOOL bSaved = guiSavePreferenceModule(strProfileFolder, pmp);
  // The section only lent the current object: it stays current until the read one replaces it.
  pps->ps_pbpPreferences = nullptr;
  memDelete(pmp);
  // After a failed save the current preferences are still in place.
  if (!bSaved) return FALSE;

  CModulePreferences *pmpRead = guiLoadPreferenceModule(strProfileFolder, IDENT("EngineGUI"));
  if (pmpRead == nullptr) return FALSE;
  CPreferenceSection *ppsRead = guiFindPreferenceSection(pmpRead, IDENT("Gui/View config"));
  BOOL bRead = FALSE;
  if (ppsRead != nullptr && ppsRead->ps_pbpPreferences != nullptr) {
    // An object of another type casts to null, which becomes the current preferences and makes the
    // result FALSE.
    guiSetViewConfigPreferences(dynamic_cast<CViewConfigPreferences *>(ppsRead->ps_pbpPreferences));
    // The read object is now the current one, so the section lets go of it before the module is
    // deleted.
    ppsRead->ps_pbpPreferences = nullptr;
    bRead = guiGetViewConfigPreferences() != nullptr;
  }
  memDelete(pmpRead);
  return bRead;
}
