#include "platform/lines/receive_pacer.h"

#include <algorithm>
#include <cmath>

namespace stentor {
namespace {

constexpr double kCap = static_cast<double>(ReceivePacer::kBurst);

}  // namespace

Micros ReceivePacer::PacedTime(Micros characterTime) {
  return std::max<Micros>(characterTime * (100 - kFastPercent) / 100, 1);
}

void ReceivePacer::Start(Micros now, Micros characterTime) {
  pacedTime_ = PacedTime(characterTime);
  now_ = now;
  credit_ = kCap;
}

void ReceivePacer::SetCharacterTime(Micros characterTime) {
  pacedTime_ = PacedTime(characterTime);
}

void ReceivePacer::Advance(Micros now) {
  if (now <= now_) return;
  credit_ =
      std::min(kCap, credit_ + static_cast<double>(now - now_) / static_cast<double>(pacedTime_));
  now_ = now;
}

void ReceivePacer::Took() {
  credit_ -= 1.0;
}

Micros ReceivePacer::NextAllowed() const {
  if (Allowed()) return now_;
  const double wait = std::ceil((1.0 - credit_) * static_cast<double>(pacedTime_));
  return now_ + std::max<Micros>(static_cast<Micros>(wait), 1);
}

}  // namespace stentor
