// ZR_Fourier_Transform, the FFT as a processing object.  Going forward it
// remembers the newest N input samples in a ring and transforms them,
// optionally under a sine-squared window; going backward it transforms the
// N points of the spectrum it is given.  Results use the kernel's layout
// and scaling, described in ZR_fourier_kernel.h.
#pragma once

#include "graph/ZR_effect.h"
#include "spectral/ZR_fourier_kernel.h"

// Whether v[0 .. count-1] are all zero: silence, whose transforms in
// either direction are all zero too.
bool ZR_allZero(const int32_t* v, int32_t count);

class ZR_Fourier_Transform : public ZR_Effect {
 public:
  enum { UNSET = -1 };  // `size` before the first "-s"

  ZR_Buffer* input;    // not owned
  ZR_Buffer* history;  // owned: ring of N samples, `position` is the oldest
  ZR_Buffer* output;   // owned: N complex points
  int32_t size;        // s, or UNSET
  uint8_t backward;    // 0 forward, 1 backward
  int32_t window;      // 0 none, 1 sin

  ZR_Fourier_Transform();
  ~ZR_Fourier_Transform() override;
  // One transform.  Audio thread: no allocation, no locks.
  void process() override;
  // Forward only: transforms `length` samples of the input buffer starting
  // at value `offset`, instead of the input's current block (for a buffer
  // whose halves are not blocks).  Audio thread.
  void processRange(int32_t offset, int32_t length);
  // A backward stage's transform for a reader of its output points i with
  // i mod (N/2) < needed only: those get `process`'s bits, the others are
  // left undefined.  A forward stage runs `process`.  Audio thread.
  void processNeeded(int32_t needed);

  // N, or 0 while no size is set.
  int32_t points() const { return tables ? tables->points : 0; }

  static ZR_value m_i(ZR_Fourier_Transform* self, ZR_value v);
  static ZR_value m_w(ZR_Fourier_Transform* self, ZR_value v);
  static ZR_value m_d(ZR_Fourier_Transform* self, ZR_value v);
  static ZR_value m_win(ZR_Fourier_Transform* self, ZR_value v);
  static ZR_value m_s(ZR_Fourier_Transform* self, ZR_value v);
  static const ZR_param paramTable[];

 private:
  const ZR_Fourier_Tables* tables;  // for `size`, or null
  int32_t* outputSamples();  // null while the stage cannot run
  // Appends `length` samples of x to the ring and transforms its N samples.
  void transformSamples(int32_t* out, const int32_t* x, int32_t length);
  void gatherBackward(int32_t* out);
  // The backward transform of the input for a reader of the points i with
  // i mod (N/2) < needed (1 <= needed <= N/2).
  void transformPoints(int32_t* out, int32_t needed);
};

