/*
 * Checks what an exception says, by which types it can be caught, and who owns its strings.
 * Messages are compared after formatting or after the file name is added. The lifetime tests build
 * exceptions on the heap so that they can delete them at a chosen moment: before a copy is read,
 * or after the heap flag has changed.
 */
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/String.h"

#include <gtest/gtest.h>

#include <string>

TEST(Exception, ErrThrowFFormatsAndIsCaughtAsCException) {
  // Copied out since the exception ends with its handler; it stays empty, and the test fails, if
  // nothing is thrown.
  std::string strCaught;
  try {
    errThrowF("Cannot delete file %1. %2", "C:/Temp/a.txt", "Access is denied.");
  } catch (const CException &ex) {
    strCaught = ex.GetMessage();
  }
  EXPECT_EQ(strCaught, "Cannot delete file C:/Temp/a.txt. Access is denied.");
}

TEST(Exception, ErrThrowFIsCatchableAsCSimpleException) {
  EXPECT_THROW(errThrowF("%1 failed", 3), CSimpleException);
}

TEST(Exception, FileExceptionAppendsTheFileNameInParentheses) {
  const CFileException ex("Read error", CString("Data/a.bin"));
  EXPECT_STREQ(ex.GetMessage(), "Read error (Data/a.bin)");
  EXPECT_STREQ(ex.GetFileName(), "Data/a.bin");
}

TEST(Exception, FileExceptionIsThrownAndCaughtAsCException) {
  std::string strCaught;
  try {
    throw CFileException("(filGetFileTime_t): Could not open file.", CString("Temp/x.dat"));
  } catch (const CException &ex) {
    strCaught = ex.GetMessage();
  }
  EXPECT_EQ(strCaught, "(filGetFileTime_t): Could not open file. (Temp/x.dat)");
}

TEST(Exception, CopiesOwnTheirStrings) {
  auto *pSimple = new CSimpleException("first");
  const CSimpleException simpleCopy(*pSimple);
  // With the original gone, a copy that shared its string would read freed memory.
  delete pSimple;
  EXPECT_STREQ(simpleCopy.GetMessage(), "first");

  auto *pFile = new CFileException("Write error", CString("Save/game.sav"));
  const CFileException fileCopy(*pFile);
  delete pFile;
  EXPECT_STREQ(fileCopy.GetMessage(), "Write error (Save/game.sav)");
  EXPECT_STREQ(fileCopy.GetFileName(), "Save/game.sav");
}

TEST(Exception, StringsAreChargedToTheUnknownTypeWhileTheExceptionLives) {
  CAllocationStats *pUnknown = memStatsOf<void>();
  // Compared as a difference, because other memory may be charged to the same type.
  const ULONG ctBefore = pUnknown->as_ctObjects;
  {
    const CSimpleException ex("counted");
    EXPECT_EQ(pUnknown->as_ctObjects, ctBefore + 1);
  }
  EXPECT_EQ(pUnknown->as_ctObjects, ctBefore);
}

// An exception built while the thread uses the C runtime's heap may be destroyed after it switched back;
// its strings must be freed by the heap that made them (AddressSanitizer reports a mismatch).
TEST(Exception, SurvivesASwitchOfTheCRTHeapFlag) {
  // Set only while the strings are made; the delete below runs with 0.
  memCRTHeapFlag() = 1;
  auto *pEx = new CFileException("Read error", CString("a.bin"));
  memCRTHeapFlag() = 0;
  EXPECT_STREQ(pEx->GetMessage(), "Read error (a.bin)");
  delete pEx;
}
