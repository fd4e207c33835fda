#pragma once
// The dense float matrix and vector of the physics solver. Element (r, c) of a matrix is at r × stride + c;
// the stride is the column count. Both own their elements on the engine heap; a new or resized one holds
// zeros.

#include "core/base/Quaternion.h"

class VectorXf {
public:
  VectorXf() = default;
  explicit VectorXf(INDEX ctElements) { Resize(ctElements); }
  VectorXf(const VectorXf &) = delete;
  VectorXf &operator=(const VectorXf &) = delete;
  ~VectorXf();

  void Resize(INDEX ctElements);
  INDEX Count() const { return vx_ctElements; }
  FLOAT &operator[](INDEX i);
  FLOAT operator[](INDEX i) const;
  // Three consecutive elements from an index.
  Vector3f GetVector3(INDEX i) const;
  void SetVector3(INDEX i, const Vector3f &v);

private:
  FLOAT *vx_pfElements = nullptr;
  INDEX vx_ctElements = 0;
};

class MatrixXf {
public:
  MatrixXf() = default;
  MatrixXf(INDEX ctRows, INDEX ctColumns) { Resize(ctRows, ctColumns); }
  MatrixXf(const MatrixXf &) = delete;
  MatrixXf &operator=(const MatrixXf &) = delete;
  ~MatrixXf();

  void Resize(INDEX ctRows, INDEX ctColumns);
  INDEX Rows() const { return mx_ctRows; }
  INDEX Columns() const { return mx_ctColumns; }
  FLOAT &At(INDEX iRow, INDEX iColumn);
  FLOAT At(INDEX iRow, INDEX iColumn) const;
  // Three consecutive elements of a row from a column.
  void SetVector3(INDEX iRow, INDEX iColumn, const Vector3f &v);
  // A 3x3 block with its top left corner at (row, column), one block row per matrix row.
  void SetBlock33(INDEX iRow, INDEX iColumn, const Matrix33f &m);
  // The placement kept in a row of a matrix of at least 7 columns: the position in columns 0-2, the rotation
  // quaternion in columns 3-6. A row outside the matrix, or a narrower matrix, gives the identity placement.
  QuatVect GetPlacement(INDEX iRow) const;

private:
  FLOAT *mx_pfElements = nullptr;
  INDEX mx_ctStride = 0;
  INDEX mx_ctColumns = 0;
  INDEX mx_ctRows = 0;
};
