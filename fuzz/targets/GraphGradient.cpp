// A metadata file read as a gradient or a polyline graph: the gradient sampled over a range of ratios, the
// graph evaluated, tested, fitted into a view and numbered with grid lines as the graph control does. Keys
// and points from a file may be unsorted, not finite, or missing.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "engine/model/Gradient.h"
#include "engine/model/LinearGraph.h"
#include "fuzz/FuzzTarget.h"
#include "gui/valuecontrols/GraphView.h"

namespace {

void SampleGradient(const CGradient &grad) {
  for (INDEX i = -4; i <= 20; i++) (void)grad.GetColor(FLOAT(i) / 16.0f);
  (void)grad.IsEqual(CGradient());
}

void DriveGraph(CGraph &gr) {
  (void)gr.IsValid();
  CGraphFit gf(FALSE, FALSE);
  for (INDEX i = 0; i < gr.GetControlPointCount(); i++) {
    Vector2f v;
    if (gr.GetStretchedControlPoint(i, v)) gf.Add(v.x, v.y);
  }
  CGraphView gv = gf.GetView();
  gv.AddMargin(300, 150);
  for (SLONG px = 0; px < 300; px += 7) {
    const FLOAT fX = gv.ToDisplay(Vector2l{px, 0}, 300, 150).x;
    (void)gv.ToPixel(Vector2f{fX, gr.GetValue(fX)}, 300, 150);
  }
  (void)gvGridLines(gv.gv_fMinY, gv.gv_fMaxY, 150 / 15);
  (void)gvGridLines(gv.gv_fMinX, gv.gv_fMaxX, 300 / 27);
  gv.ZoomKeepPoint(Vector2f{gv.gv_fMinX, gv.gv_fMaxY}, 1.1f);
  gv.ZoomCentre(Vector2f{gv.gv_fMaxX, gv.gv_fMinY}, 0.5f);
  // The editing operations that the control calls on a graph of the file.
  CStaticStackArray<INDEX> aiAll;
  for (INDEX i = 0; i < gr.GetControlPointCount(); i++) aiAll.Push(i);
  (void)gr.MoveControlPoints(0.5f, 0.5f, aiAll);
  (void)gr.AddControlPoint(0.25f, 0.75f, -1);
  (void)gr.DeleteControlPoints(aiAll);
}

} // namespace

TELMORA_FUZZ_TARGET(graph_gradient) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  if (mpActual.mp_pdtDataType == CGradient::mdGetStaticType()) {
    SampleGradient(*static_cast<const CGradient *>(mpActual.mp_pObject));
  } else if (mdtIsDerivedFrom(mpActual.mp_pdtDataType, CGraph::mdGetStaticType())) {
    DriveGraph(*static_cast<CGraph *>(static_cast<CObject *>(mpActual.mp_pObject)));
  }
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
