// Graphs and gradients as metadata files: written and read back in both forms, every graph class comes back
// with its values and a fresh inverse stretch, the gradient with its keys; what a file can't be trusted with
// (stretches, missing operands, deep nesting) is repaired or refused.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/model/CombineGraph.h"
#include "engine/model/Gradient.h"
#include "engine/model/GraphShapes.h"
#include "engine/model/LinearGraph.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The object written in the form and read back; the empty pair when reading threw.
CMetaPointer RoundTrip(CDataType *pdt, void *pObject, BOOL bText) {
  // The form is a global switch that the writer reads, so it goes back to FALSE straight after the
  // write. ReadFailure never sets it and relies on finding it so.
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pdt, pObject);
  md_bSaveAsText = FALSE;
  // Writing leaves the position at the end, so the stream must be rewound. The reader is handed
  // only the stream, with the switch already back at FALSE, so it has to tell the two forms apart
  // from the content.
  strm.SetPos(0);
  try {
    return mdReadMetaStream(strm);
  } catch (const CException &ex) {
    // A fatal assertion can't be used in a function that returns a value. The failure is recorded
    // instead, and the empty pair makes the caller's own ASSERT stop before it touches the object.
    ADD_FAILURE() << ex.GetMessage();
    return CMetaPointer();
  }
}

// The message of the read's failure; "" when it succeeds (the object read is deleted).
std::string ReadFailure(CGraph &gr) {
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, gr.mdGetDataType(), &gr);
  strm.SetPos(0);
  try {
    const CMetaPointer mp = mdReadMetaStream(strm);
    // A successful read hands over a new object, which must be freed through its type because the
    // pointer is untyped.
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  } catch (const CException &ex) {
    return ex.GetMessage();
  }
  return "";
}

// Neither cast is checked, so pass only pairs whose type is a graph class. A gradient is cast
// straight to its own class instead.
CGraph *GraphOf(const CMetaPointer &mp) { return static_cast<CGraph *>(static_cast<CObject *>(mp.mp_pObject)); }

TEST(GraphFileTest, APolylineComesBackWithItsPointsAndStretch) {
  mdltRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CLinearGraph lg;
    // A new polyline already holds one point, so the added one lands at index 1. The ID -1 asks
    // for the next free ID, which is 0. The stretch is set only afterwards, so the stored x stays
    // 2.
    lg.AddControlPoint(2.0f, 3.0f, -1);
    lg.SetStretchX(4.0f);
    lg.lg_fRepeatFactor = 2.0f;
    const CMetaPointer mp = RoundTrip(CLinearGraph::mdGetStaticType(), &lg, bText);
    ASSERT_EQ(mp.mp_pdtDataType, CLinearGraph::mdGetStaticType()) << bText;
    CLinearGraph *plg = static_cast<CLinearGraph *>(static_cast<CObject *>(mp.mp_pObject));
    ASSERT_EQ(plg->GetControlPointCount(), 2);
    EXPECT_EQ(plg->lg_acpControlPoints[1].cp_vPos.x, 2.0f);
    EXPECT_EQ(plg->lg_acpControlPoints[1].cp_iID, 0);
    EXPECT_EQ(plg->gr_fStretchX, 4.0f);
    // Not saved, recomputed after loading.
    EXPECT_EQ(plg->gr_fInvStretchX, 0.25f);
    EXPECT_EQ(plg->lg_fRepeatFactor, 2.0f);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST(GraphFileTest, AGradientComesBackWithItsKeys) {
  mdltRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CGradient grad(0xFF000000);
    grad.AddKey(1.0f, 0xFFFFFFFF);
    const CMetaPointer mp = RoundTrip(CGradient::mdGetStaticType(), &grad, bText);
    ASSERT_EQ(mp.mp_pdtDataType, CGradient::mdGetStaticType()) << bText;
    const CGradient *pgrad = static_cast<CGradient *>(mp.mp_pObject);
    EXPECT_TRUE(pgrad->IsEqual(grad));
    // Black at 0 and white at 1 give factor 128 halfway, and 255 · 128 >> 8 = 127 = 0x7F, so the
    // keys read back are also shown to be usable for blending.
    EXPECT_EQ(pgrad->GetColor(0.5f), 0xFF7F7F7Fu);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST(GraphFileTest, EveryGraphClassIsMadeByNameClonedAndReadBack) {
  mdltRegisterMetadata();
  struct Case {
    const char *strClass;
    std::function<void(CGraph &)> fnSetUp; // values of its own, unlike a default object's
  };
  // The set-ups run after the stretches of 2 and 3 are in force, so points moved here are given in
  // stretched coordinates: x 4 is stored as 4 / 2 = 2 and y 6 as 6 / 3 = 2.
  const Case cases[] = {
      {"CValueGraph", [](CGraph &gr) { gr.MoveControlPoint(0, 0.0f, 6.0f, FALSE); }},
      {"CStepUpGraph", [](CGraph &gr) { gr.MoveControlPoint(1, 4.0f, 6.0f, FALSE); }},
      {"CStepDownGraph", [](CGraph &gr) { gr.MoveControlPoint(0, -2.0f, 9.0f, FALSE); }},
      {"CStepGraph", [](CGraph &gr) { static_cast<CStepGraph &>(gr).sg_ctSteps = 3; }},
      {"CSineGraph", [](CGraph &gr) { gr.MoveControlPoint(1, 8.0f, 3.0f, FALSE); }},
      {"CRandomGraph", [](CGraph &gr) { static_cast<CRandomGraph &>(gr).rg_iRndBase = 17; }},
      {"CLinearGraph", [](CGraph &gr) { gr.AddControlPoint(4.0f, 6.0f, -1); }},
      {"CCombineGraph",
       [](CGraph &gr) {
         CCombineGraph &cg = static_cast<CCombineGraph &>(gr);
         cg.cg_gcoOperation = GCO_MULTIPLY;
         // The combination takes over both operands, so nothing here deletes them.
         cg.SetOperand(0, memNew<CSineGraph>());
         cg.SetOperand(1, memNew<CValueGraph>(-2.0f));
       }},
  };
  // Divided by the stretch of 2 these become -0.5, 0.15, 0.55, 1.25 and 2.5, which lie before,
  // inside and beyond a default span of 0 to 1.
  const FLOAT afX[] = {-1.0f, 0.3f, 1.1f, 2.5f, 5.0f};
  for (const Case &c : cases) {
    const CMetaPointer mpNew = mdtNewObject(CTypePtr(c.strClass));
    ASSERT_NE(mpNew.mp_pObject, nullptr) << c.strClass;
    CGraph &gr = *GraphOf(mpNew);
    gr.SetStretchX(2.0f);
    gr.SetStretchY(3.0f);
    c.fnSetUp(gr);
    // The clone is taken after the set-up, so it must carry the class's own values as well as the
    // stretches.
    CGraph *pgrClone = gr.Clone();
    for (BOOL bText : {FALSE, TRUE}) {
      const CMetaPointer mp = RoundTrip(gr.mdGetDataType(), &gr, bText);
      ASSERT_EQ(mp.mp_pdtDataType, gr.mdGetDataType()) << c.strClass;
      CGraph &grRead = *GraphOf(mp);
      EXPECT_EQ(grRead.gr_fInvStretchX, 0.5f) << c.strClass;
      EXPECT_EQ(grRead.GetDisplayName(), gr.GetDisplayName()) << c.strClass;
      for (FLOAT fX : afX) {
        // The comparison is exact, so the text form too must write numbers precisely enough to
        // give the same values again.
        EXPECT_EQ(grRead.GetValue(fX), gr.GetValue(fX)) << c.strClass << " at " << fX;
        EXPECT_EQ(pgrClone->GetValue(fX), gr.GetValue(fX)) << c.strClass << " at " << fX;
      }
      mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    }
    memDeleteObject(pgrClone);
    mdtDeleteValue(mpNew.mp_pdtDataType, mpNew.mp_pObject);
  }
}

TEST(GraphFileTest, AnUnusableStretchReadFromAFileBecomesOne) {
  mdltRegisterMetadata();
  CLogWatch lw;
  CValueGraph vg(2.0f);
  // The members are written directly because SetStretchX and SetStretchY refuse such values and
  // would keep them out of the file.
  vg.gr_fStretchX = 0.0f;
  vg.gr_fStretchY = std::numeric_limits<FLOAT>::quiet_NaN();
  const CMetaPointer mp = RoundTrip(vg.mdGetDataType(), &vg, FALSE);
  ASSERT_NE(mp.mp_pObject, nullptr);
  const CGraph &gr = *GraphOf(mp);
  EXPECT_EQ(gr.gr_fStretchX, 1.0f);
  EXPECT_EQ(gr.gr_fStretchY, 1.0f);
  // The inverse has to be worked out after the repair, 1 / 1 = 1; taken from the stretch of 0 it
  // would not be finite.
  EXPECT_EQ(gr.gr_fInvStretchX, 1.0f);
  EXPECT_EQ(lw.CountContaining("stretch X"), 1);
  EXPECT_EQ(lw.CountContaining("stretch Y"), 1);
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST(GraphFileTest, ACombinationReadWithoutAnOperandGetsAValueOfZero) {
  mdltRegisterMetadata();
  CCombineGraph cg;
  cg.SetOperand(0, memNew<CValueGraph>(4.0f));
  // The second operand is set aside while the combination is written with a null in its place. It
  // is put back before the first ASSERT can leave the test, so that the combination still owns and
  // frees it.
  CGraph *pgrSecond = cg.cg_pgrSecond;
  cg.cg_pgrSecond = nullptr;
  const CMetaPointer mp = RoundTrip(cg.mdGetDataType(), &cg, TRUE);
  cg.cg_pgrSecond = pgrSecond;
  ASSERT_NE(mp.mp_pObject, nullptr);
  CCombineGraph &cgRead = *static_cast<CCombineGraph *>(GraphOf(mp));
  ASSERT_NE(cgRead.cg_pgrSecond, nullptr);
  EXPECT_EQ(cgRead.cg_pgrSecond->mdGetDataType(), CValueGraph::mdGetStaticType());
  EXPECT_EQ(cgRead.GetValue(0.0f), 4.0f);
  EXPECT_EQ(cgRead.GetDisplayName(), CString("4.00+0.00"));
  mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
}

TEST(GraphFileTest, CombinationsNestedTooDeeplyAreRefused) {
  mdltRegisterMetadata();
  // The count includes the innermost combination, since the loop below starts at 1: 64 of them
  // must still be read, and 65 must be refused.
  for (INDEX ctNesting : {COMBINE_MAX_NESTING, COMBINE_MAX_NESTING + 1}) {
    CCombineGraph *pcg = memNew<CCombineGraph>();
    for (INDEX i = 1; i < ctNesting; i++) {
      CCombineGraph *pcgOuter = memNew<CCombineGraph>();
      // Each outer combination takes over the chain built so far, so deleting the outermost one at
      // the end frees them all.
      pcgOuter->SetOperand(1, pcg);
      pcg = pcgOuter;
    }
    const std::string strFailure = ReadFailure(*pcg);
    if (ctNesting <= COMBINE_MAX_NESTING) {
      EXPECT_EQ(strFailure, "");
    } else {
      EXPECT_NE(strFailure.find("nested more than 64 deep"), std::string::npos) << strFailure;
    }
    memDeleteObject(pcg);
  }
}

} // namespace
