#pragma once

#include <array>
#include <cstdint>

namespace stentor {

// Divisors of the UART's 1.8432 MHz clock (rate = 115200 / divisor), by baud index. Index 0
// is exactly 45.00 baud.
inline constexpr std::array<std::uint16_t, 16> kDivisorTable{
    2560,  // 45
    2304,  // 50
    1536,  // 75
    1152,  // 100
    1047,  // 110.03
    768,   // 150
    384,   // 300
    192,   // 600
    96,    // 1200
    48,    // 2400
    24,    // 4800
    12,    // 9600
    6,     // 19200
    3,     // 38400
    2,     // 57600
    1,     // 115200
};

// Line control fields; the value written is one entry of each ORed together. None has the
// divisor latch bit (7) set.
inline constexpr std::array<std::uint8_t, 5> kParityBits{
    0x38,  // space
    0x08,  // odd
    0x28,  // mark
    0x18,  // even
    0x00,  // none
};
inline constexpr std::array<std::uint8_t, 4> kWordLengthBits{0x00, 0x01, 0x02, 0x03};  // 5 to 8
inline constexpr std::array<std::uint8_t, 2> kStopBitsTable{
    0x00,  // 1 stop bit
    0x04,  // 2 stop bits, 1.5 with 5 data bits
};

// Per port (COM1 to COM4): the interrupt vector of its IRQ (4, 3, 4, 3) and the value ANDed
// into the 8259's mask to let that IRQ through.
inline constexpr std::array<std::uint8_t, 4> kIrqVectorTable{0x0C, 0x0B, 0x0C, 0x0B};
inline constexpr std::array<std::uint8_t, 4> kPicUnmaskTable{0xEF, 0xF7, 0xEF, 0xF7};

// Closing masks IRQ 3 and IRQ 4 both, whichever one the port used.
inline constexpr std::uint8_t kPicMaskSerialIrqs = 0x18;

}  // namespace stentor
