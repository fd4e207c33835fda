#include "engine/model/AnimEvents.h"

#include "core/meta/DataType.h"
#include "core/meta/Registration.h"

MD_MODULE("Engine");

namespace {

// The format in which the flags replaced the single first-loop flag.
constexpr INDEX EVENT_FORMAT_WITH_FLAGS = 9;

CString EventDescription(CDataType *, void *pObject) {
  if (pObject == nullptr) return "";
  return static_cast<CAnimEvent *>(static_cast<CObject *>(pObject))->GetDescription();
}

} // namespace

MD_BEGIN_FLAGS(AnimEventFlags)
MD_VALUE(AEF_ONLY_FIRST_LOOP, "First loop only")
MD_VALUE(AEF_ONLY_FORWARD, "Forward only")
MD_VALUE(AEF_ONLY_REVERSE, "Reverse only")
MD_END_ENUM();

MD_BEGIN_CLASS(CAnimEvent, CObject, EVENT_FORMAT_WITH_FLAGS, MDO_CREATABLE)
MD_MEMBER(ae_fFrame, "").Label("Frame")
MD_MEMBER(ae_ulFlags, "").Label("Event rules").Type("AnimEventFlags")
MD_MEMBER(ae_bOIFL_OLD, "ae_bOnlyInFirstLoop").Type("BOOL")
MD_HOOK(DTFN_POSTLOAD, AfterLoad)
MD_OPERATION(DTFN_DESCRIBE, &EventDescription)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimEventHolder, void, 1, MDO_CREATABLE)
MD_MEMBER(aeh_caeEvents, "").Label("Events").Flags(SMF_RESIZE | SMF_REARRANGE | SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CAnimEventHandler, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

CString CAnimEvent::GetDescription() { return ""; }

INDEX CAnimEvent::Trigger(void *, INDEX, FLOAT) { return 0; }

void CAnimEvent::OnActivated(void *, INDEX) {}

void CAnimEvent::AfterLoad() {
  // While a file is being read, the registered description points at the file's own description of the
  // class, which carries the format the event was written in; outside a read it points at itself.
  const CDataType *pdtRead = CAnimEvent::mdGetStaticType()->dt_pdtCounterpart;
  const INDEX iFormat = pdtRead != nullptr ? pdtRead->dt_iFormat : EVENT_FORMAT_WITH_FLAGS;
  if (iFormat < EVENT_FORMAT_WITH_FLAGS && ae_bOIFL_OLD) ae_ulFlags |= AEF_ONLY_FIRST_LOOP;
}
