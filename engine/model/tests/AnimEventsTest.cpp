// Animation events: the single first-loop flag of files older than the event flags becomes the flag; files
// with the flags keep them. The holder owns its events.

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/TypeTable.h"
#include "engine/model/AnimEvents.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The event written in the text form, with its class's format replaced, and read back.
CAnimEvent *ReadAsFormat(CAnimEvent &ae, INDEX iFormat, std::string &strText) {
  md_bSaveAsText = TRUE;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, CAnimEvent::mdGetStaticType(), &ae);
  md_bSaveAsText = FALSE;
  const SLONG slSize = strm.GetPos();
  strm.SetPos(0);
  std::string str(size_t(slSize), '\0');
  strm.Read(str.data(), slSize);
  // The format line that follows the class's name.
  const size_t iName = str.find("\"CAnimEvent\"");
  const size_t iFormatLine = iName == std::string::npos ? iName : str.find("Format: 9", iName);
  if (iFormatLine == std::string::npos) {
    ADD_FAILURE() << str;
    return nullptr;
  }
  strText = str.replace(iFormatLine, 9, "Format: " + std::to_string(iFormat));
  CStream strmRead;
  strmRead.OpenMemory();
  strmRead.Write(strText.data(), SLONG(strText.size()));
  strmRead.SetPos(0);
  try {
    return static_cast<CAnimEvent *>(static_cast<CObject *>(mdReadMetaStream(strmRead).mp_pObject));
  } catch (const CException &ex) {
    ADD_FAILURE() << ex.GetMessage();
    return nullptr;
  }
}

TEST(AnimEventsTest, AnOldFilesFirstLoopFlagBecomesTheEventRule) {
  mdltRegisterMetadata();
  struct Case {
    INDEX iFormat;
    BOOL bOld;
    ULONG ulStored;
    ULONG ulExpected;
  };
  const Case cases[] = {
      {8, TRUE, AEF_ONLY_REVERSE, AEF_ONLY_REVERSE | AEF_ONLY_FIRST_LOOP},
      {8, FALSE, AEF_ONLY_FORWARD, AEF_ONLY_FORWARD},
      {9, TRUE, AEF_ONLY_REVERSE, AEF_ONLY_REVERSE},
      {9, TRUE, 0, 0},
  };
  for (const Case &c : cases) {
    CAnimEvent ae;
    ae.ae_fFrame = 3.5f;
    ae.ae_bOIFL_OLD = c.bOld;
    ae.ae_ulFlags = c.ulStored;
    std::string strText;
    CAnimEvent *paeRead = ReadAsFormat(ae, c.iFormat, strText);
    ASSERT_NE(paeRead, nullptr) << strText;
    EXPECT_EQ(paeRead->ae_ulFlags, c.ulExpected) << "format " << c.iFormat << "\n" << strText;
    EXPECT_EQ(paeRead->ae_fFrame, 3.5f);
    memDeleteObject(paeRead);
  }
  // Outside a read the registered format is the one seen: nothing changes.
  CAnimEvent ae;
  ae.ae_bOIFL_OLD = TRUE;
  ae.AfterLoad();
  EXPECT_EQ(ae.ae_ulFlags, 0u);
}

TEST(AnimEventsTest, TheHolderOwnsItsEventsAndTheBaseEventDescribesNothing) {
  mdltRegisterMetadata();
  const CMetaPointer mp = mdtNewObject(CTypePtr("CAnimEventHolder"));
  ASSERT_NE(mp.mp_pObject, nullptr);
  CAnimEventHolder *paeh = static_cast<CAnimEventHolder *>(mp.mp_pObject);
  CAnimEvent *pae = memNew<CAnimEvent>();
  paeh->aeh_caeEvents.Add(pae);
  EXPECT_STREQ(pae->GetDescription().ConstData(), "");
  EXPECT_EQ(pae->Trigger(nullptr, 1, 2.0f), 0);
  // Deleting the holder deletes the event (the sanitizer reports a leak otherwise).
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

} // namespace
