// A metadata file in either form (binary or text, told by its first bytes) read into objects; what it makes
// is deleted again.

#include "core/io/Stream.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/TypeTable.h"
#include "fuzz/FuzzTarget.h"

TELMORA_FUZZ_TARGET(metadata) {
  fuzStartGameRoot();
  fuzRegisterMetadata();
  CStream strm;
  fuzOpenMemoryStream(strm, pubData, slSize);
  const CMetaPointer mp = mdReadMetaStream(strm);
  if (mp.mp_pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  mdtDeleteValue(mpActual.mp_pdtDataType, mpActual.mp_pObject);
}
