#pragma once

namespace stentor::e2e {

// A TCP port on 127.0.0.1 that nothing listens on now (the system picks it); 0 when none.
unsigned FreeLoopbackPort();
// Something listens on 127.0.0.1 at the port, as the kernel lists it.
bool ListeningOnLoopback(unsigned port);

}  // namespace stentor::e2e
