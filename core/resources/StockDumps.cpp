/*
 * Writes the resource stock out in two forms, each holding the stock lock from start to end. The
 * plain dump goes through the console, with a channel file open around the logging. The CSV dump
 * first builds a row for each shared resource, then sorts the rows, empties the target folder and
 * writes the tables. WriteRows decides from a table's existence whether it needs a header, so the
 * folder must be emptied before it runs.
 */
#include "core/resources/StockDumps.h"

#include "core/base/Console.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/meta/CallStub.h"
#include "core/meta/Globals.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"

#include <algorithm>
#include <vector>

MD_MODULE("Core");

MD_FUNCTION(resDumpStock, MGF_COMPLETION);
MD_FUNCTION(resDumpStockCSV, MGF_COMPLETION);

namespace {

constexpr INDEX DUMP_CHANNEL = 5;
constexpr const char *DUMP_FILE = "Temp/StockDump.txt";
constexpr const char *CSV_ROOT = "Temp/StockDumps/";

// One line of a CSV table and where it goes.
struct CStockRow {
  CString sr_strCSVFile;
  CString sr_strType;
  FLOAT sr_fSortValue = 0.0f;
  CString sr_strHeader;
  CString sr_strData;
};

// The dump's folder: named after the first world file in the stock, else the common one.
CString TargetFolder() {
  for (CResourceFile *prf : resGetFiles()) {
    const CString strPath = prf->GetFileName();
    // The folder ends in a slash because WriteRows appends the table's file name directly.
    if (strFileExt(strPath).EqualsNoCase(".wld")) return strPrintF("%1%2/", CSV_ROOT, strFileName(strPath));
  }
  return strPrintF("%1%2", CSV_ROOT, "Common/");
}

CStockRow MakeRow(CResourceFile *prf, CResource *prs) {
  const CResourceStatistics rst = prs->GetStatistics();
  CStockRow sr;
  sr.sr_strCSVFile = rst.rst_strFileName;
  sr.sr_strType = prs->mdGetDataType()->GetNameText();
  // No number in front of the first comma sorts as 0.
  if (strScanF(rst.rst_strValues, "%1,", &sr.sr_fSortValue) < 0) sr.sr_fSortValue = 0.0f;
  // The header names the type column but the data text below starts with the file name: WriteRows
  // puts the type in front when it writes the row.
  sr.sr_strHeader = strPrintF("%1, %2, ", fmtSpec("TypeName", "25"), fmtSpec("FileName", "25"));
  sr.sr_strHeader += rst.rst_strHeader;
  sr.sr_strHeader += ",   Refs, Complete file path";
  sr.sr_strData = strPrintF("%1, ", fmtSpec(strFileName(prf->GetFileName()).ConstData(), "25"));
  sr.sr_strData += rst.rst_strValues;
  sr.sr_strData += ", ";
  sr.sr_strData += strPrintF("%1,", fmtSpec(prs->so_slReferences, "6"));
  sr.sr_strData += strPrintF(" %1,", prf->GetFileName());
  sr.sr_strData += prs->GetName();
  return sr;
}

// Types ascend and values descend: within one type a row with 12 comes before one with 3. Rows
// equal in both keep their stock order through the stable sort.
bool RowComesBefore(const CStockRow &sr1, const CStockRow &sr2) {
  const INDEX iTypes = strCompare(sr1.sr_strType, sr2.sr_strType);
  if (iTypes != 0) return iTypes < 0;
  return sr1.sr_fSortValue > sr2.sr_fSortValue;
}

void WriteRows(const CString &strFolder, const std::vector<CStockRow> &asr) {
  CStream strm;
  CString strOpen;
  bool bOpen = false;
  for (const CStockRow &sr : asr) {
    const CString strFile = strFolder + sr.sr_strCSVFile;
    if (!bOpen || strCompare(strFile, strOpen) != 0) {
      if (bOpen) strm.Close();
      // Rows are sorted by type and not by table, so a table can come up again after another one
      // was opened. It then exists already and is continued without a second header: tables A, B,
      // A open A twice, the second time for appending.
      if (filFileExists(strFile)) {
        strm.Open(strFile, "a");
      } else {
        strm.Open(strFile, "w");
        FPrintF(strm, "%1\n", sr.sr_strHeader);
      }
      strOpen = strFile;
      bOpen = true;
    }
    FPrintF(strm, "%1, %2\n", fmtSpec(sr.sr_strType.ConstData(), "25"), sr.sr_strData);
  }
  if (bOpen) strm.Close();
}

} // namespace

void resDumpStock() {
  CStockLock sl;
  // The channel file is opened before the first line is logged and closed after the last, so that
  // it receives the whole dump.
  conTryOpenChannelFile(DUMP_CHANNEL, DUMP_FILE, 'w');
  conDisablePrefix(DUMP_CHANNEL);
  conInfo("Stock dump:\n");
  for (CResourceFile *prf : resGetFiles()) {
    conInfo("%1%2: (%3 shared)\n", prf->GetFileName(), prf->IsModified() ? " [modified]" : "",
            prf->rf_crsShared.Count());
    for (CResource *prs : prf->rf_crsShared) {
      conInfo(" %1(%2 references): %3 %4 %5\n", fmtSpec(prs->rs_iID, "2"), fmtSpec(prs->so_slReferences, "3"),
              prs->mdGetDataType()->GetNameText(), prs->GetName(), prs->IsModified() ? "*" : "");
    }
  }
  conCloseChannelFile(DUMP_CHANNEL);
}

void resDumpStockCSV() {
  CStockLock sl;
  const CString strFolder = TargetFolder();
  conInfo("Dumping stock to: %1\n", filGetSystemPath(strFolder));
  std::vector<CStockRow> asr;
  for (CResourceFile *prf : resGetFiles()) {
    for (CResource *prs : prf->rf_crsShared)
      asr.push_back(MakeRow(prf, prs));
  }
  std::stable_sort(asr.begin(), asr.end(), &RowComesBefore);
  // A table left from an earlier dump would be taken for one begun in this run, and the new rows
  // would be appended to it.
  if (filIsDirectory(strFolder)) filDeleteDirectoryTree(strFolder);
  filCreateDirectory(strFolder);
  WriteRows(strFolder, asr);
}
