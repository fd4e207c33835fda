/*
 * Formats one statistics row and its header as comma-separated text and packs both with the file
 * name into a resource record. The two formatting functions share one pattern and must list the
 * columns in the same order with the same widths. Per-LOD texts are built beforehand, one append
 * per LOD, and are inserted as they stand.
 */
#include "engine/model/ModelStatistics.h"

#include "core/base/FormatArgs.h"

namespace {

// One placeholder per column. A new column needs a placeholder here, a title in the header and a
// value in the row, at the same position. Nothing quotes the texts, so a comma inside one would
// read as a further column.
constexpr const char *MSR_FORMAT = "%1,%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,%14,%15,%16";

} // namespace

CString mdlStatisticsHeader() {
  return strPrintF(MSR_FORMAT, fmtSpec("Size [KB]", "9"), fmtSpec("Attachments", "12"), fmtSpec("Meshes", "7"),
                   fmtSpec("LODs", "7"), fmtSpec("Surfaces [LOD:n]", "41"), fmtSpec("Vertices [LOD:n]", "42"),
                   fmtSpec("Triangles [LOD:n]", "43"), fmtSpec("Shaders [LOD:n]", "41"),
                   fmtSpec("Weights [LOD:n]", "41"), fmtSpec("Tangents [LOD:n]", "42"),
                   fmtSpec("UVMaps [LOD:n]", "40"), fmtSpec("ColorMaps [LOD:n]", "43"),
                   fmtSpec("Skeleton LODs", "14"), fmtSpec("Skeleton Bones [LOD:(MaxDist)-NBones]", "62"),
                   fmtSpec("AnimSets", "9"), fmtSpec("Animations Size", "16"));
}

CString mdlStatisticsValues(const CModelStatisticsRow &msr) {
  return strPrintF(MSR_FORMAT, fmtSpec(msr.msr_fSizeKB, "9.2"), fmtSpec(msr.msr_ctAttachments, "12"),
                   fmtSpec(msr.msr_ctMeshes, "7"), fmtSpec(msr.msr_ctLODs, "7"),
                   fmtSpec(msr.msr_strSurfaces.ConstData(), "41"), fmtSpec(msr.msr_strVertices.ConstData(), "42"),
                   fmtSpec(msr.msr_strTriangles.ConstData(), "43"), fmtSpec(msr.msr_strShaders.ConstData(), "41"),
                   fmtSpec(msr.msr_strWeights.ConstData(), "41"), fmtSpec(msr.msr_strTangents.ConstData(), "42"),
                   fmtSpec(msr.msr_strUVMaps.ConstData(), "40"), fmtSpec(msr.msr_strColorMaps.ConstData(), "43"),
                   fmtSpec(msr.msr_ctSkeletonLODs, "14"), fmtSpec(msr.msr_strSkeletonBones.ConstData(), "62"),
                   fmtSpec(msr.msr_ctAnimSets, "9"), fmtSpec(msr.msr_fAnimationsSize, "16.2"));
}

CResourceStatistics mdlMakeStatistics(const CModelStatisticsRow &msr) {
  CResourceStatistics rst;
  rst.rst_strValues = mdlStatisticsValues(msr);
  rst.rst_strHeader = mdlStatisticsHeader();
  rst.rst_strFileName = MDL_STATISTICS_FILE;
  return rst;
}

// Items stand in the order of the calls: 342 for LOD 0, then 120 for LOD 1, give "[0:342][1:120]".
void mdlAppendLODItem(CString &strColumn, INDEX iLOD, INDEX iValue) {
  strColumn += strPrintF("[%1:%2]", iLOD, iValue).ConstData();
}

// For values that are more than a number: LOD 1 with "(50)-20" appends "[1:(50)-20]".
void mdlAppendLODItem(CString &strColumn, INDEX iLOD, const CString &strValue) {
  strColumn += strPrintF("[%1:%2]", iLOD, strValue.ConstData()).ConstData();
}
