// Decoder of the PKWARE Data Compression Library's imploded stream.
//
// Contract (the library's own, which the installer's extraction relies on):
//  - Input comes only through `read`: it is asked for ExplodeReadSize bytes
//    at a time (it may deliver fewer); a delivered 0 ends the input, and the
//    step is not called again. A count above the request counts as the
//    request. Once the end mark is decoded, nothing more is asked for.
//  - Output goes only through `write`, in order: blocks of ExplodeBlockSize
//    bytes while decoding, then one final block with the rest (possibly
//    empty) at the end mark, at the end of the input, or on damaged data.
//  - An input of 4 bytes or fewer, or an invalid header, gives no write.
//  - `context` reaches both steps unchanged.
//  - `workArea` (ExplodeWorkAreaSize bytes, any alignment) is all the memory
//    used: the whole decoding state lives there. Nothing else is allocated.
//  - No read or write outside the buffers on any input; a distance reaching
//    before the first byte of output is damaged data.
#pragma once

#include <cstddef>

namespace tarn {

constexpr std::size_t ExplodeWorkAreaSize = 12596;
constexpr unsigned ExplodeReadSize = 2048;
constexpr unsigned ExplodeBlockSize = 4096;

// The callback forms: a buffer, a reference to a size, the caller's context.
using ExplodeReadStep = unsigned (*)(char* buffer, unsigned* size, void* context);
using ExplodeWriteStep = void (*)(char* buffer, unsigned* size, void* context);

// What became of the stream. The three refusals write nothing; the other
// statuses come after the final block, which holds everything decoded.
enum class ExplodeStatus {
  Ok = 0,              // end mark reached, all output written
  InvalidLiteralMode,  // header byte 0 not 0 or 1 (no output)
  InvalidDictionary,   // header byte 1 not 4, 5 or 6 (no output)
  ShortInput,          // 4 bytes or fewer in all, checked before the header (no output)
  InputEnded,          // a read delivered 0 before the end mark, or inside a token
  BadDistance,         // a copy reaches before the start of output
};

ExplodeStatus Explode(ExplodeReadStep read, ExplodeWriteStep write, void* workArea, void* context);

const char* ExplodeStatusText(ExplodeStatus status);

}  // namespace tarn
