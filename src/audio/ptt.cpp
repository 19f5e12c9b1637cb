#include "audio/ptt.h"

#include "audio/hamlib_ptt.h"
#include "audio/serial_ptt.h"

namespace stentor {
namespace {

// No PTT of our own: the radio keys itself on the audio (VOX).
class NoPtt final : public Ptt {
 public:
  bool Usable(std::string*) override { return true; }
  bool Open(std::string*) override { return true; }
  void Close() override {}
  bool Set(bool, std::string*) override { return true; }
};

}  // namespace

std::unique_ptr<Ptt> MakePtt(const PttWiring& wiring) {
  switch (wiring.via) {
    case PttWiring::Kind::SerialRts:
    case PttWiring::Kind::SerialDtr:
      return std::make_unique<SerialPtt>(wiring.device, wiring.via == PttWiring::Kind::SerialRts);
    case PttWiring::Kind::Hamlib:
    case PttWiring::Kind::Rigctld:
      return std::make_unique<HamlibPtt>(wiring);
    case PttWiring::Kind::None:
      break;
  }
  return std::make_unique<NoPtt>();
}

}  // namespace stentor
