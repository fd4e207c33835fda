// Graphs and gradients as metadata files: written and read back in both forms, the polyline comes back with
// its points and a fresh inverse stretch, the gradient with its keys.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/Stream.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Gradient.h"
#include "engine/model/LinearGraph.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The object written in the form and read back; the empty pair when reading threw.
CMetaPointer RoundTrip(CDataType *pdt, void *pObject, BOOL bText) {
  md_bSaveAsText = bText;
  CStream strm;
  strm.OpenMemory();
  mdWriteMetaFile(strm, pdt, pObject);
  md_bSaveAsText = FALSE;
  strm.SetPos(0);
  try {
    return mdReadMetaStream(strm);
  } catch (const CException &ex) {
    ADD_FAILURE() << ex.GetMessage();
    return CMetaPointer();
  }
}

TEST(GraphFileTest, APolylineComesBackWithItsPointsAndStretch) {
  mdltRegisterMetadata();
  for (BOOL bText : {FALSE, TRUE}) {
    CLinearGraph lg;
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
    EXPECT_EQ(pgrad->GetColor(0.5f), 0xFF7F7F7Fu);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
