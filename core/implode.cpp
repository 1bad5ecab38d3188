#include "implode.h"

namespace tarn {

std::vector<std::uint8_t> Implode(std::span<const std::uint8_t>, const ImplodeOptions&) { return {}; }

std::vector<std::uint8_t> ImplodeSmallest(std::span<const std::uint8_t>, unsigned, LiteralMode*) { return {}; }

}  // namespace tarn
