/*
 * Settles how many threads to use.
 */
#include "parallel.h"

namespace paxtool {

unsigned ThreadCount(unsigned requested) {
  if (requested != 0) return requested;
#if PAXTOOL_THREADS
  // May be 0 when the count is unknown.
  unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
#else
  return 1;
#endif
}

}  // namespace paxtool
