// Sample buffers as long as a whole file.  Where the system has them
// (Linux's transparent huge pages), such a buffer asks for 2 MiB pages
// before it is first touched, so that filling it costs a page fault per
// 2 MiB instead of one per 4 KiB: for a long file, a noticeable share of
// the command's time.  Elsewhere it is a plain vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
std::vector<T> bigBuffer(size_t count) {
  std::vector<T> v;
  v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // The whole huge pages inside the allocation; the advice is only a hint,
  // and a buffer the system cannot give huge pages works the same.
  const uintptr_t huge = uintptr_t(2) << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + huge - 1) & ~(huge - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(v.data() + count) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  v.resize(count);
  return v;
}
