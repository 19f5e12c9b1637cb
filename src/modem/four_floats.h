#pragma once

#include <cstring>

namespace stentor {

// Four floats side by side in one register: the compiler's vector type, whose arithmetic is
// one instruction for all four, each lane worked out as a float alone would be.
using FourFloats = float __attribute__((vector_size(16)));

inline FourFloats LoadFour(const float* from) {
  FourFloats four;
  std::memcpy(&four, from, sizeof four);
  return four;
}

}  // namespace stentor
