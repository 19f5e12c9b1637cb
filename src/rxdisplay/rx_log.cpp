#include "rxdisplay/rx_log.h"

namespace stentor {

RxLog::~RxLog() = default;

}  // namespace stentor
