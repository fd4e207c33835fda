#pragma once
// The one statistics report that models, meshes and animation sets share, "ModelRelated.csv": sixteen
// columns of fixed width. A resource fills a CModelStatisticsRow with its values and turns it into the row
// that the stock dump writes:
//
//   CModelStatisticsRow msr;
//   msr.msr_fSizeKB = 12.5f;
//   mdlAppendLODItem(msr.msr_strVertices, 0, 342);   // "[0:342]"
//   return mdlMakeStatistics(msr);
//
// The per-LOD columns (surfaces to colour maps, skeleton bones) hold one "[LOD:value]" item per counted LOD,
// without separators; a column stays empty when nothing was counted.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/resources/Resource.h"

inline constexpr const char *MDL_STATISTICS_FILE = "ModelRelated.csv";

struct CModelStatisticsRow {
  FLOAT msr_fSizeKB = 0.0f;
  INDEX msr_ctAttachments = 0;
  INDEX msr_ctMeshes = 0;
  INDEX msr_ctLODs = 0;
  CString msr_strSurfaces;
  CString msr_strVertices;
  CString msr_strTriangles;
  CString msr_strShaders;
  CString msr_strWeights;
  CString msr_strTangents;
  CString msr_strUVMaps;
  CString msr_strColorMaps;
  INDEX msr_ctSkeletonLODs = 0;
  CString msr_strSkeletonBones;
  INDEX msr_ctAnimSets = 0;
  FLOAT msr_fAnimationsSize = 0.0f;
};

// The header line, the same for every row of the report.
CString mdlStatisticsHeader();
// The value line of a row.
CString mdlStatisticsValues(const CModelStatisticsRow &msr);
// The whole record: values, header and "ModelRelated.csv".
CResourceStatistics mdlMakeStatistics(const CModelStatisticsRow &msr);
// Appends "[iLOD:value]" to a per-LOD column.
void mdlAppendLODItem(CString &strColumn, INDEX iLOD, INDEX iValue);
void mdlAppendLODItem(CString &strColumn, INDEX iLOD, const CString &strValue);
