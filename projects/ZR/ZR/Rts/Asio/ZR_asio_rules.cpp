/*
 * Turns ASIO values into what this module uses, without calling the driver: sample type codes
 * become format words, names are fitted into 32-byte buffers, channel counts are held to 0..16,
 * and the driver's messages get fixed answers.
 */
#include "Rts/Asio/ZR_asio_rules.h"

#include <cstdio>
#include <cstring>

#include "Rts/ZR_rts.h"

uint32_t ZR_asioFormat(int32_t type) {
  switch (type) {
    case 16: return ZR_rtsFormat(2, 16);            // 16-bit integer
    case 17: return ZR_rtsFormat(3, 24);            // 24-bit packed
    case 18: return ZR_rtsFormat(4, 32);            // 32-bit integer
    case 19: return ZR_rtsFormat(4, 32, 0, true);   // 32-bit float
    case 20: return ZR_rtsFormat(8, 64, 0, true);   // 64-bit float
    // Types 24 to 27 keep 16, 18, 20 or 24 significant bits in a 4-byte container; the third
    // argument is 32 minus those bits (16, 14, 12, 8).
    case 24: return ZR_rtsFormat(4, 16, 16);        // 16 bits in a 32-bit container
    case 25: return ZR_rtsFormat(4, 18, 14);
    case 26: return ZR_rtsFormat(4, 20, 12);
    case 27: return ZR_rtsFormat(4, 24, 8);
    default: return 0;
  }
}

void ZR_asioCutName(const char* name, char (&out)[ZR_ASIO_NAME_SIZE]) {
  if (!name) name = "";
  // A name of up to 31 characters fits with its NUL; a 40-character name becomes its first 28
  // characters plus "...", 31 characters and the NUL, exactly 32 bytes.
  if (std::strlen(name) < ZR_ASIO_NAME_SIZE)
    std::snprintf(out, sizeof out, "%s", name);
  else
    std::snprintf(out, sizeof out, "%.28s...", name);
}

void ZR_asioTerminate(char* text, int size) {
  // The last byte is overwritten whatever it held, so a text that fills all `size` bytes loses its
  // last character.
  if (text && size > 0) text[size - 1] = '\0';
}

int32_t ZR_asioUsableCount(int32_t reported) {
  return reported < 0 ? 0 : reported > ZR_ASIO_MAX_CHANNELS ? ZR_ASIO_MAX_CHANNELS : reported;
}

int32_t ZR_asioMessageAnswer(int32_t selector, int32_t value) {
  switch (selector) {
    case 1:  // selector supported?
      // For selector 1, `value` is the selector asked about; 2, 3, 5, 6, 7, 8 and 10 are reported
      // as supported.
      switch (value) {
        case 2: case 3: case 5: case 6: case 7: case 8: case 10: return 1;
        default: return 0;
      }
    case 2: return 2;  // engine version
    case 3:            // reset request
    case 5:            // resync request
    case 6:            // latencies changed
    case 7:            // supports time info
      return 1;
    default: return 0;
  }
}
