#include "contactlog/contact_log.h"

#include "contactlog/adif_record.h"
#include "platform/record_file.h"

namespace stentor {
namespace {

constexpr std::string_view kProgramVersion = STENTOR_VERSION;

}  // namespace

bool ContactLog::Load(std::string* problem) {
  std::string text;
  if (ReadWholeFile(file_, &text, problem) == ReadOutcome::Failed) return false;
  worked_.AddAdif(text);
  return true;
}

bool ContactLog::Append(const Contact& contact, const CivilTime& nowUtc, std::string* problem) {
  const std::string record = AdifRecord(contact);
  if (!AppendDurably(file_, AdifHeader(kProgramVersion, nowUtc), record, problem)) return false;
  ++logged_;
  worked_.AddAdif(record);
  return true;
}

}  // namespace stentor
