// Bytes in use in every heap of the process, for tests that look for leaks
// across many cycles.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

inline uint64_t heapBytesInUse() {
  HANDLE heaps[64];
  DWORD count = GetProcessHeaps(64, heaps);
  uint64_t total = 0;
  for (DWORD h = 0; h < count && h < 64; ++h) {
    PROCESS_HEAP_ENTRY entry;
    std::memset(&entry, 0, sizeof entry);
    if (!HeapLock(heaps[h])) continue;
    while (HeapWalk(heaps[h], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[h]);
  }
  return total;
}
