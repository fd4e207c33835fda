/*
 * Implements a float vector and a row-major float matrix over shared helpers that allocate zeroed
 * blocks and free them. Resize replaces the block and sets the dimensions together, so an empty
 * object has a null pointer and zero counts. Three-element and 3x3 writes to a matrix go through
 * At, which checks the row and column of each element.
 */
#include "core/base/DenseMatrix.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"

#include <cstring>

namespace {

FLOAT *AllocateZeros(INDEX ctElements) {
  if (ctElements <= 0) return nullptr;
  void *p = memAllocateArray(size_t(ctElements) * sizeof(FLOAT), ctElements, memStatsOf<FLOAT>());
  std::memset(p, 0, size_t(ctElements) * sizeof(FLOAT));
  return static_cast<FLOAT *>(p);
}

void FreeElements(FLOAT *pf) {
  if (pf == nullptr) return;
  // Reported with the same statistics record that AllocateZeros charged, while the block still
  // exists.
  memReportFreeArray(pf, memStatsOf<FLOAT>());
  memFreeArray(pf);
}

} // namespace

VectorXf::~VectorXf() {
  FreeElements(vx_pfElements);
}

void VectorXf::Resize(INDEX ctElements) {
  // The old elements are dropped, not copied, so references and pointers into them end here, even
  // when the size stays the same.
  FreeElements(vx_pfElements);
  vx_pfElements = AllocateZeros(ctElements);
  vx_ctElements = vx_pfElements != nullptr ? ctElements : 0;
}

FLOAT &VectorXf::operator[](INDEX i) {
  DBG_CHECK_INDEX(i, vx_ctElements);
  return vx_pfElements[i];
}

FLOAT VectorXf::operator[](INDEX i) const {
  DBG_CHECK_INDEX(i, vx_ctElements);
  return vx_pfElements[i];
}

Vector3f VectorXf::GetVector3(INDEX i) const {
  // The last valid start is the count less 3: with 6 elements, i may be 0 to 3, hence the limit of
  // 4.
  DBG_CHECK_INDEX(i, vx_ctElements - 2);
  return {vx_pfElements[i], vx_pfElements[i + 1], vx_pfElements[i + 2]};
}

void VectorXf::SetVector3(INDEX i, const Vector3f &v) {
  DBG_CHECK_INDEX(i, vx_ctElements - 2);
  vx_pfElements[i] = v.x;
  vx_pfElements[i + 1] = v.y;
  vx_pfElements[i + 2] = v.z;
}

MatrixXf::~MatrixXf() {
  FreeElements(mx_pfElements);
}

void MatrixXf::Resize(INDEX ctRows, INDEX ctColumns) {
  FreeElements(mx_pfElements);
  // One dimension of zero or less empties both, so a 3 x 0 matrix reports 0 rows.
  const bool bEmpty = ctRows <= 0 || ctColumns <= 0;
  mx_pfElements = bEmpty ? nullptr : AllocateZeros(ctRows * ctColumns);
  mx_ctRows = bEmpty ? 0 : ctRows;
  mx_ctColumns = bEmpty ? 0 : ctColumns;
  mx_ctStride = mx_ctColumns;
}

FLOAT &MatrixXf::At(INDEX iRow, INDEX iColumn) {
  DBG_CHECK_INDEX(iRow, mx_ctRows);
  DBG_CHECK_INDEX(iColumn, mx_ctColumns);
  // With 7 columns, element (2, 3) is at 2 * 7 + 3 = 17.
  return mx_pfElements[iRow * mx_ctStride + iColumn];
}

FLOAT MatrixXf::At(INDEX iRow, INDEX iColumn) const {
  DBG_CHECK_INDEX(iRow, mx_ctRows);
  DBG_CHECK_INDEX(iColumn, mx_ctColumns);
  return mx_pfElements[iRow * mx_ctStride + iColumn];
}

void MatrixXf::SetVector3(INDEX iRow, INDEX iColumn, const Vector3f &v) {
  At(iRow, iColumn) = v.x;
  At(iRow, iColumn + 1) = v.y;
  At(iRow, iColumn + 2) = v.z;
}

void MatrixXf::SetBlock33(INDEX iRow, INDEX iColumn, const Matrix33f &m) {
  for (INDEX i = 0; i < 3; i++)
    SetVector3(iRow + i, iColumn, m.GetRow(i));
}

QuatVect MatrixXf::GetPlacement(INDEX iRow) const {
  // The row is tested here because the reads below use a raw pointer and bypass the checks in At.
  if (mx_ctColumns < 7 || iRow < 0 || iRow >= mx_ctRows) return QuatVect::Identity();
  const FLOAT *pf = mx_pfElements + iRow * mx_ctStride;
  return {Quaternion4f{pf[3], pf[4], pf[5], pf[6]}, Vector3f{pf[0], pf[1], pf[2]}};
}
