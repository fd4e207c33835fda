// The sound library's names as the metadata knows them: the sample format's labels and the streaming
// settings as console variables.

#include "engine/sound/SoundLibrary.h"

#include "core/meta/CoreTypes.h"
#include "core/meta/DataType.h"
#include "core/meta/Globals.h"
#include "core/meta/Registration.h"

#include <gtest/gtest.h>

namespace {

// The static local makes the lambda run once per process, however many tests call this. Each test
// calls it first, so it can also run alone.
void RegisterSoundMetadataOnce() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Engine");
    return true;
  }();
  (void)s_bDone;
}

TEST(SoundMetadataTest, TheSampleFormatListsItsValuesWithTheirLabels) {
  RegisterSoundMetadataOnce();
  // The cast gives null both when the name is unknown and when the type is of another kind, so the
  // next line covers both.
  auto *pdt = dynamic_cast<CDataType_ValueField *>(mdtFindTypeByName("SfxFormat"));
  ASSERT_NE(pdt, nullptr);
  EXPECT_FALSE(pdt->dvf_bFlagSet);
  struct Case {
    INDEX iValue;
    const char *strName, *strLabel;
  } aCases[] = {{0, "SFX_NONE", ""}, {1, "SFX_PCM", "PCM"}, {2, "SFX_ADPCM64", "ADPCM-64"}};
  for (const Case &c : aCases) {
    const CDataType_ValueFieldEntry *pe = pdt->FindValue(c.iValue);
    ASSERT_NE(pe, nullptr) << c.iValue;
    EXPECT_STREQ((const char *)pe->vfe_strName, c.strName);
    EXPECT_STREQ((const char *)pe->vfe_strDisplayName, c.strLabel);
  }
  // The first value past the last entry: a lookup without a match gives null.
  EXPECT_EQ(pdt->FindValue(3), nullptr);
}

TEST(SoundMetadataTest, TheStreamingSettingsAreConsoleVariablesWithTheirDefaults) {
  RegisterSoundMetadataOnce();
  const CMetaGlobal *pmgPackets = mdFindGlobal("sfx_ctStreamingPackets");
  const CMetaGlobal *pmgSize = mdFindGlobal("sfx_iStreamingPacketSize");
  ASSERT_NE(pmgPackets, nullptr);
  ASSERT_NE(pmgSize, nullptr);
  // Comparing addresses shows that the console changes the library's own variables and not copies.
  EXPECT_EQ(pmgPackets->mg_pAddress, &sfx_ctStreamingPackets);
  EXPECT_EQ(pmgSize->mg_pAddress, &sfx_iStreamingPacketSize);
  // These are process-wide variables, so this holds only while other tests in the same program
  // restore them, as SoundLibraryTest does in Reset().
  EXPECT_EQ(sfx_ctStreamingPackets, 8);
  EXPECT_EQ(sfx_iStreamingPacketSize, 8);
}

} // namespace
