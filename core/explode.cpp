#include "explode.h"

namespace tarn {

ExplodeStatus Explode(ExplodeReadStep, ExplodeWriteStep, void*, void*) { return ExplodeStatus::ShortInput; }

const char* ExplodeStatusText(ExplodeStatus) { return "not implemented"; }

}  // namespace tarn
