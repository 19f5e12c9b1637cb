#include "rxdisplay/receive_status.h"

namespace stentor {

ReceiveStatus::~ReceiveStatus() = default;

}  // namespace stentor
