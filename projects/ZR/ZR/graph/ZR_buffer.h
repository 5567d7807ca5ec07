// Sample buffers: signed 32-bit samples, full scale 2^31, with a main half
// that carries the signal and a shadow half used while a stage fades in or
// out.  A buffer has a fixed length or follows its pipe's block length.
#pragma once

#include "core/ZR_command.h"

class ZR_Buffer;

class ZR_Soundpipe;

// What a buffer needs of the sound pipe that runs it, defined with the pipe:
// the open pipe, which new buffers join and follow (or null), its block
// length, and its list of buffers.
ZR_Soundpipe* ZR_openPipe();
int32_t ZR_pipeBlockLength(const ZR_Soundpipe* pipe);
ZR_Chain& ZR_pipeBuffers(ZR_Soundpipe* pipe);

class ZR_EXPORT ZR_Buffer : public ZR_Object {
 public:
  enum { FOLLOW_PIPE = -1, MAX_LENGTH = 1 << 24 };

  int32_t length;   // requested: FOLLOW_PIPE, 0 or a fixed sample count
  int32_t count;    // samples allocated in each half
  char* tag;        // label, not copied
  int32_t* data;    // main half
  int32_t* shadow;  // shadow half, right after the main half
  int32_t position; // ring cursor for stages that keep a history
  int32_t limit;    // largest magnitude meant to be carried
  ZR_Soundpipe* pipe;   // followed pipe, when length is FOLLOW_PIPE
  int32_t fade;     // 0 steady, +1 / -1 shadow written by a stage going on / off
  ZR_Chain_Item link;   // in the pipe's buffer list
  ZR_Chain_Item spare;
  // What the tag was set from: text, or a number or object kept as that
  // and reported as that, never read as characters.
  int32_t tagType;

  ZR_Buffer();
  ~ZR_Buffer() override;

  // Samples per block as stages see them: the fixed length, or the followed
  // pipe's block length (never more than is allocated).  Audio thread.
  int32_t blockLength() const;
  // Zeroes the main half.
  void clear();
  // The main half was just written by the buffer's owner: no crossfade is
  // pending for its readers.  Audio thread.
  void markSteady() { fade = 0; }
  // Takes n of the allocated samples per block from now on, without
  // reallocating (n never exceeds `count`; readers never go past it).
  // Audio thread.
  void useSamples(int32_t n) { length = n; }
  // Frees the samples and allocates for the new length.  Not while the
  // pipe is processing.
  void resize(int32_t newLength);

  static ZR_value m_l(ZR_Buffer* self, ZR_value v);
  static ZR_value m_t(ZR_Buffer* self, ZR_value v);
  static ZR_value m_limit(ZR_Buffer* self, ZR_value v);
  static const ZR_param paramTable[];

 private:
  void release();
};
