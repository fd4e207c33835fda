// The writer base and the pass-through operations that classes' own writers call.

#include "core/meta/MetaWriter.h"

#include "core/base/CodeGuard.h"

namespace {

// One write at a time, on one thread (the file writer refuses a nested write).
CMetaWriter *g_pmwCurrent = nullptr;

// The current writer; a call outside a write is a broken expectation.
CMetaWriter *CurrentWriter() {
  if (g_pmwCurrent == nullptr) DBG_CODEGUARD_ONCE();
  return g_pmwCurrent;
}

} // namespace

CMetaWriter::~CMetaWriter() {}

CMetaWriter *mdGetCurrentWriter() { return g_pmwCurrent; }
void mdSetCurrentWriter(CMetaWriter *pmw) { g_pmwCurrent = pmw; }

void mdWriteInteger(const char *strName, INDEX iValue) {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->WriteInteger(strName, iValue);
}

void mdWriteRaw(const char *strName, const void *pData, INDEX ctBytes) {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->WriteRaw(strName, pData, ctBytes);
}

void mdWriteString(const char *strName, const CString &strText) {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->WriteString(strName, strText);
}

void mdWriteBeginBlock(const char *strName, const char *strID) {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->BeginBlock(strName, strID);
}

void mdWriteEndBlock() {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->EndBlock();
}

void mdWriteBeginList(const char *strName, const char *strID, INDEX ctCount) {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->BeginList(strName, strID, ctCount);
}

void mdWriteEndList() {
  if (CMetaWriter *pmw = CurrentWriter()) pmw->EndList();
}
