// The archive's 16-bit member CRC (crc.h), computed many bytes per step.
//
// Same register, same results as UpdateCrc for every input, at many times
// its speed: where the byte-at-a-time loop waits on one table lookup per
// byte, this folds 64 bytes per step with the processor's carry-less
// multiplication where it has one (x86, 32 or 64 bits, with PCLMULQDQ) and
// the call brings 128 bytes or more, and otherwise, and for the last bytes,
// sixteen bytes per step through sixteen tables whose lookups do not wait on
// each other. The tables (8 KiB) and the folds' factors are constants built
// at compile time: nothing to set up, nothing shared that changes; the
// installer's build makes the tables at first use instead (see crcfast.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn {

// Folds `count` bytes into `crc` (a register below 0x10000, as UpdateCrc
// keeps it) and returns the new register; any alignment, any count.
std::uint32_t UpdateCrcFast(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

// The portable form alone (sixteen tables), which UpdateCrcFast falls back
// on; the same contract.
std::uint32_t UpdateCrcSliced(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

#ifdef TARN_TEST_SEAMS
// Test builds: while `refuse` is set, UpdateCrcFast takes the path of a
// processor without the carry-less multiply, whatever this one has.
void RefuseCarrylessMultiply(bool refuse);
#endif

}  // namespace tarn
