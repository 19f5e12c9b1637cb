#include "platform/com_ports.h"

#include "platform/lines/loopback_line.h"
#include "platform/lines/network/network_address.h"
#include "platform/lines/network/rfc2217_line.h"
#include "platform/lines/serial_device_line.h"
#include "platform/pc.h"

namespace stentor {
namespace {

constexpr std::string_view kLoopback = "loopback";

std::unique_ptr<Line> MakeLine(const std::string& wiring, const LineMaker& makeOther, int index) {
  if (wiring == kLoopback) return std::make_unique<LoopbackLine>();
  if (IsNetworkWiring(wiring)) return std::make_unique<Rfc2217Line>(wiring);
  if (makeOther && !wiring.empty()) {
    if (std::unique_ptr<Line> line = makeOther(wiring)) return line;
  }
  if (wiring.empty()) {
    return std::make_unique<SerialDeviceLine>("/dev/ttyS" + std::to_string(index),
                                              SerialDeviceLine::Naming::Usual);
  }
  return std::make_unique<SerialDeviceLine>(wiring);
}

bool ValidIndex(int index) {
  return index >= 0 && index < ComPorts::kCount;
}

}  // namespace

std::unique_ptr<ComPorts> ComPorts::Wire(Pc& pc, const ComWiring& wiring,
                                         const LineMaker& makeOther) {
  std::unique_ptr<ComPorts> ports(new ComPorts());
  for (int i = 0; i < kCount; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const Card& card = kCards[slot];
    auto owned =
        std::make_unique<Uart8250>(pc, card.irq, MakeLine(wiring.lines[slot], makeOther, i));
    Uart8250& uart = *owned;
    ports->uarts_[slot] = owned.get();
    pc.Own(std::move(owned));
    const bool usable = uart.AttachedLine().Usable();
    pc.SetBiosWord(static_cast<std::uint16_t>(Pc::kBiosComTable + 2 * i), usable ? card.base : 0);
    if (!usable) continue;
    pc.MapPorts(card.base, Uart8250::kPortCount, uart);
    pc.AddDevice(uart);
  }
  return ports;
}

std::string ComPorts::StatusNote(int index) const {
  if (!ValidIndex(index)) return "";
  return uarts_[static_cast<std::size_t>(index)]->AttachedLine().StatusNote();
}

std::optional<double> ComPorts::RadioFrequencyMhz(int index) {
  if (!ValidIndex(index)) return std::nullopt;
  return uarts_[static_cast<std::size_t>(index)]->AttachedLine().RadioFrequencyMhz();
}

std::string ComPorts::Problem(int index) const {
  if (!ValidIndex(index)) return "";
  return uarts_[static_cast<std::size_t>(index)]->AttachedLine().Problem();
}

}  // namespace stentor
