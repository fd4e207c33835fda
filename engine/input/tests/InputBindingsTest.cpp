// Key bindings as metadata: a new command's defaults, and a set of bindings written and read back in both
// file forms with its commands, controls and modifiers, while the resolved parts stay unsaved.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputDevices.h"
#include "engine/input/tests/InputTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes the object into a memory stream in the form bText picks and reads it back from the same
// bytes. If reading throws, the failure is recorded here and an empty pointer goes back, so the
// caller's check of the returned type stops the test before anything is dereferenced.
CMetaPointer RoundTrip(CDataType *pdt, void *pObject, BOOL bText) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pdt, pObject);
  // The switch is global, so it is put back before anything else runs. The text form is therefore
  // read with the switch off, and the reader has to recognise the form from the data.
  md_bSaveAsText = FALSE;
  // Writing leaves the position behind the last byte; reading has to start at the first.
  strm.SetPos(0);
  try {
    return mdReadMetaStream(strm);
  } catch (const CException &ex) {
    ADD_FAILURE() << ex.GetMessage();
    return CMetaPointer();
  }
}

// Fills in the four names and leaves the resolved parts as the constructor set them. Empty
// modifier names stand for a control bound without a modifier.
CBoundControl Control(const char *strDevice, const char *strControl, const char *strModDevice,
                      const char *strModControl) {
  CBoundControl bct;
  bct.bct_strDevice = strDevice;
  bct.bct_strControl = strControl;
  bct.bct_strModDevice = strModDevice;
  bct.bct_strModControl = strModControl;
  return bct;
}

} // namespace

TEST(InputBindingsTest, ANewCommandIsEmpty) {
  inptRegisterMetadata();
  // Made by name, as the loaders make it.
  const CMetaPointer mp = mdtNewObject("CBoundCommand");
  // Fatal, because the lines below dereference the object.
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CBoundCommand &bcm = *static_cast<const CBoundCommand *>(mp.mp_pObject);
  EXPECT_TRUE(bcm.bcm_idCommand.IsEmpty());
  EXPECT_EQ(bcm.bcm_abctControls.Count(), 0);
  EXPECT_EQ(bcm.bcm_abctControls.ssa_ctGrowStep, 3);
  EXPECT_EQ(bcm.bcm_ulFlags, ULONG(ICF_NONE));
  EXPECT_EQ(bcm.bcm_slSortOrder, 0);
  EXPECT_EQ(bcm.bcm_tmChanged.value, 0);
  // The object made by name belongs to the caller and is deleted through the type that came with
  // it.
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);

  CBoundControl bct;
  EXPECT_EQ(bct.bct_pidDevice, nullptr);
  EXPECT_EQ(bct.bct_pControl, nullptr);
  CInputBindings ib;
  EXPECT_EQ(ib.ib_pibdData, nullptr);
}

TEST(InputBindingsTest, TheFlagsAndTheControlBlockTableAreKnownByName) {
  inptRegisterMetadata();
  EXPECT_NE(mdtFindTypeByName("InputCommandFlags"), nullptr);
  // Together the four flags fill the lowest four bits: 1 + 2 + 4 + 8 = 15.
  EXPECT_EQ(ICF_READONLY_PC | ICF_READONLY_XBOX | ICF_READONLY_UNIX | ICF_HIDDEN, 15u);
  const CMetaPointer mp = mdtNewObject("CControlBlockTable");
  ASSERT_NE(mp.mp_pObject, nullptr);
  EXPECT_EQ(static_cast<CControlBlockTable *>(mp.mp_pObject)->cbt_apBlocks.ssa_ctGrowStep, 16);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST(InputBindingsTest, BindingsComeBackWithTheirCommandsAndControls) {
  inptRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CInputBindings ib;
    // Allocated on the heap because the bindings own their data and delete it with themselves.
    ib.ib_pibdData = memNew<CInputBindingsData>();
    CBoundCommand bcmJump;
    bcmJump.bcm_idCommand = IDENT("Jump");
    bcmJump.bcm_strCommandHRF = "Jump up";
    bcmJump.bcm_ulFlags = ICF_READONLY_XBOX | ICF_HIDDEN;
    // A negative value shows that the sign survives both forms.
    bcmJump.bcm_slSortOrder = -7;
    bcmJump.bcm_abctControls.Push(Control("Keyboard+Mouse", "Space", "", ""));
    bcmJump.bcm_abctControls.Push(Control("Keyboard+Mouse", "Mouse Button 2", "Keyboard+Mouse", "Left Shift"));
    // Resolved at run time, so a file never holds it.
    bcmJump.bcm_abctControls[0].bct_pControl = &bcmJump;
    // Set to something other than the default, so that the 0 read back below proves the value was
    // left out of the file.
    bcmJump.bcm_fValue = 1.0f;
    CBoundCommand bcmMenu;
    // A command without controls checks that an empty array comes back empty and that the commands
    // keep their order.
    bcmMenu.bcm_idCommand = IDENT("Menu");
    ib.ib_pibdData->ibd_abcmCommands.Push(bcmJump);
    ib.ib_pibdData->ibd_abcmCommands.Push(bcmMenu);

    const CMetaPointer mp = RoundTrip(CInputBindings::mdGetStaticType(), &ib, bText);
    // Fatal, since the cast below relies on this type; the printed bText tells which form failed.
    ASSERT_EQ(mp.mp_pdtDataType, CInputBindings::mdGetStaticType()) << bText;
    const CInputBindings &ibRead = *static_cast<const CInputBindings *>(mp.mp_pObject);
    ASSERT_NE(ibRead.ib_pibdData, nullptr);
    const CStaticStackArray<CBoundCommand> &abcm = ibRead.ib_pibdData->ibd_abcmCommands;
    ASSERT_EQ(abcm.Count(), 2);
    EXPECT_STREQ(abcm[0].bcm_idCommand.ConstData(), "Jump");
    EXPECT_STREQ(abcm[0].bcm_strCommandHRF, "Jump up");
    // ICF_READONLY_XBOX | ICF_HIDDEN as set above, 2 + 8.
    EXPECT_EQ(abcm[0].bcm_ulFlags, 10u);
    EXPECT_EQ(abcm[0].bcm_slSortOrder, -7);
    EXPECT_EQ(abcm[0].bcm_fValue, 0.0f);
    ASSERT_EQ(abcm[0].bcm_abctControls.Count(), 2);
    const CBoundControl &bct0 = abcm[0].bcm_abctControls[0];
    EXPECT_STREQ(bct0.bct_strDevice, "Keyboard+Mouse");
    EXPECT_STREQ(bct0.bct_strControl, "Space");
    EXPECT_STREQ(bct0.bct_strModDevice, "");
    EXPECT_EQ(bct0.bct_pControl, nullptr);
    const CBoundControl &bct1 = abcm[0].bcm_abctControls[1];
    EXPECT_STREQ(bct1.bct_strControl, "Mouse Button 2");
    EXPECT_STREQ(bct1.bct_strModDevice, "Keyboard+Mouse");
    EXPECT_STREQ(bct1.bct_strModControl, "Left Shift");
    EXPECT_STREQ(abcm[1].bcm_idCommand.ConstData(), "Menu");
    EXPECT_EQ(abcm[1].bcm_abctControls.Count(), 0);
    // Deleting the bindings deletes the data they own; the sanitiser's leak check sees the rest.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}
