#include "contactlog/contact_log.h"

#include "contactlog/adif_record.h"
#include "platform/record_file.h"

namespace stentor {
namespace {

constexpr std::string_view kProgramVersion = STENTOR_VERSION;
// The log is read this much at a time, never whole.
constexpr std::size_t kPieceSize = 1 << 18;

}  // namespace

bool ContactLog::Load(std::string* problem) {
  AdifRecordReader reader = worked_.Reader();
  const ReadOutcome outcome = ReadFileInPieces(
      file_, kPieceSize, [&reader](std::string_view piece) { reader.Feed(piece); }, problem);
  reader.Finish();
  return outcome != ReadOutcome::Failed;
}

bool ContactLog::Append(const Contact& contact, const CivilTime& nowUtc, std::string* problem) {
  const std::string record = AdifRecord(contact);
  if (!AppendDurably(file_, AdifHeader(kProgramVersion, nowUtc), record, problem)) return false;
  ++logged_;
  worked_.AddAdif(record);
  return true;
}

}  // namespace stentor
