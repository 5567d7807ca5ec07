// ZR_Fourier_Noisegate: per-bin gains by magnitude subtraction against
// learnt thresholds, turned into a zero-phase filter applied by fast
// convolution.  Built from five transforms and a delay line of its own; two
// filtered spectra per block, with the previous block's filter and with
// this block's.
#pragma once

#include "graph/ZR_deline.h"
#include "spectral/ZR_fourier.h"

class ZR_Fourier_Noisegate : public ZR_Effect {
 public:
  ZR_Buffer* input;        // input spectrum, not owned
  ZR_Buffer* delayed;      // owned: the source delayed by 513 samples
  ZR_Buffer* source;       // time samples, not owned
  ZR_Buffer* thresholds;   // owned: N/2 + 1 per-bin thresholds
  ZR_Buffer* gains;        // owned: gain spectrum, unity = (2097151, 0)
  ZR_Buffer* output1;      // filtered with the previous block's filter
  ZR_Buffer* output2;      // filtered with this block's filter
  ZR_Fourier_Transform* analysis;  // forward, "sin" window, input = source
  ZR_Fourier_Transform* delayedTransform;  // forward, input = delayed
  ZR_Fourier_Transform* inverse;   // backward, input = gains
  ZR_Fourier_Transform* head;      // forward, first half of the impulse response
  ZR_Fourier_Transform* tail;      // forward, second half
  ZR_Effect_Deline* delay;     // one group into `delayed`, one tap of 512
  uint8_t adapt;                   // learning the thresholds
  alignas(8) double level;         // threshold offset in units of 8000; set directly
  // A block whose gains are those the filter was last made from keeps that
  // filter: the inverse, head and tail transforms would give the same bits
  // again, and the second output is the first.  False makes every block
  // compute everything (the reference for the shortcut's tests).
  bool reuseFilter = true;

  enum { UNITY_GAIN = 2097151, DELAY_TAP = 512 };

  ZR_Fourier_Noisegate();
  ~ZR_Fourier_Noisegate() override;
  // Audio thread, before `process`: the source holds n new samples
  // (n <= 512); the delayed signal takes as many and the delay line is
  // prepared for them.
  void beginBlock(int32_t n);
  // One block.  Audio thread: no allocation, no locks.
  void process() override;
  // Any thread: the threshold offset in units of 8000 magnitude units, read
  // once per block by the audio thread.
  void setLevel(double offset) { ZR_relaxedStore(level, offset); }

  // N of the transforms, or 0 while "-i" has not given consistent sizes.
  int32_t points() const { return points_; }
  // After `process`: the block kept the previous block's filter, so the two
  // outputs hold the same bits (and so would their backward transforms).
  bool outputsEqual() const { return outputsEqual_; }
  // Forgets the filter: the pipe clears (and switching resets) the buffers
  // it was kept in.
  void reset() override;

  static ZR_value m_i(ZR_Fourier_Noisegate* self, ZR_value v);
  static ZR_value m_o1(ZR_Fourier_Noisegate* self, ZR_value v);
  static ZR_value m_o2(ZR_Fourier_Noisegate* self, ZR_value v);
  static ZR_value m_s(ZR_Fourier_Noisegate* self, ZR_value v);
  static ZR_value m_a(ZR_Fourier_Noisegate* self, ZR_value v);
  static ZR_value m_w(ZR_Fourier_Noisegate* self, ZR_value v);
  static const ZR_param paramTable[];

 private:
  int32_t points_;
  // The head and tail outputs hold the filter made from the gain spectrum
  // as it is now: only the gains step writes it, and it tells when it
  // changes a value; "-i" (which resets the gains) and a reset forget it.
  bool filterKnown_ = false;
  bool outputsEqual_ = false;
  bool consistent() const;
  // Y = X conj(H'') + D conj(T'') with the head and tail spectra they hold
  // now; `silent`: X and D are all zero.
  void filterInto(int32_t* y, const int32_t* x, bool silent, int32_t n);
  void makeFilter(int32_t n);
  // The gains step; true where it changed the gain spectrum.
  bool computeGains(int32_t n);
  void splitImpulseResponse(int32_t n);
  static ZR_value outputParam(ZR_Fourier_Noisegate* self, ZR_Buffer*& slot, ZR_value v);
};
