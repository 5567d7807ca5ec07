// What the ASIO back-end decides on its own, apart from the driver calls:
// sample types as format words, driver names as handed out, channel
// counts, and the answers to the driver's messages.
#pragma once

#include <cstdint>

enum {
  ZR_ASIO_MAX_CHANNELS = 16,  // per direction
  ZR_ASIO_NAME_SIZE = 32,     // a driver's or a channel's name, with its NUL
};

// The format word of an ASIO sample type, 0 for a type this module cannot
// read or write (the big-endian types, DSD, anything unknown).
uint32_t ZR_asioFormat(int32_t sampleType);

// A driver's name as handed out in a 32-byte buffer: a name of 32
// characters or more becomes its first 28 followed by "...".
void ZR_asioCutName(const char* name, char (&out)[ZR_ASIO_NAME_SIZE]);

// A text the driver wrote into a buffer of `size` bytes, read no further
// than the buffer (a missing NUL ends it at the last byte).
void ZR_asioTerminate(char* text, int size);

// A reported channel count as this module uses it: 0 .. 16.
int32_t ZR_asioUsableCount(int32_t reported);

// The host's answer to the driver's message `selector` with `value`.
int32_t ZR_asioMessageAnswer(int32_t selector, int32_t value);
