// The noise gate's processing graph as the plug-in runs it: an input buffer
// of at most 512 samples, a forward transform of the latest 1024, the gate,
// and a backward transform of each of the gate's two filtered spectra.
// Built by commands inside a sound pipe of its own, so that every buffer and
// stage (those inside the gate too) registers with that pipe; run chunk by
// chunk, stage by stage (the pipe's own block run is not used), and read out
// as a crossfade from the previous block's filter to this block's.
#pragma once

#include <deque>
#include <string>

#include "spectral/ZR_noisegate.h"
#include "spectral/ZR_noisegate_loops.h"

class ZR_Noisegate_Graph {
 public:
  enum { BLOCK = 512, SIZE = 9 };  // largest chunk; size exponent of the transforms (N = 1024)

  ZR_Soundpipe* pipe = nullptr;
  ZR_Buffer* input = nullptr;  // the chunk's samples, written by the owner
  ZR_Fourier_Transform* forward = nullptr;
  ZR_Fourier_Noisegate* gate = nullptr;
  ZR_Buffer* output1 = nullptr;  // the gate's spectrum with the previous block's filter
  ZR_Buffer* output2 = nullptr;  // the gate's spectrum with this block's filter
  ZR_Fourier_Transform* backward1 = nullptr;
  ZR_Fourier_Transform* backward2 = nullptr;
  // Buffers the transforms and the gate own, looked up once by command.
  ZR_Buffer* spectrum = nullptr;    // forward transform's output
  ZR_Buffer* filtered1 = nullptr;   // first backward transform's output
  ZR_Buffer* filtered2 = nullptr;   // second backward transform's output
  ZR_Buffer* thresholds = nullptr;  // the gate's thresholds

  ZR_Noisegate_Graph() = default;
  ZR_Noisegate_Graph(const ZR_Noisegate_Graph&) = delete;
  ZR_Noisegate_Graph& operator=(const ZR_Noisegate_Graph&) = delete;

  // Creates the graph by commands; the input buffer carries `inputTag`.
  // The thread that creates the plug-in, under the graph build lock.
  void build(char* inputTag);
  // Deletes the graph by commands, last object first; "NULL OBJECT" on
  // standard output for one that is missing.  The thread that deletes the
  // plug-in, under the graph build lock.
  void teardown();
  bool built() const { return input && input->data && gate && filtered1 && filtered2; }

  // Audio thread: where the owner writes a chunk's samples before runChunk.
  int32_t* inputSamples() { return input->data; }
  // Audio thread: runs the chunk of n <= BLOCK samples just written through
  // the forward transform, the gate and both backward transforms.
  void runChunk(int32_t n);
  // Audio thread: the same for `readCrossfade` alone: of the backward
  // transforms' outputs only the points it reads get their bits (the rest
  // is left undefined, and its work skipped).
  void runChunkForReadout(int32_t n);
  // Audio thread: hands write(d, v) the chunk's output sample d for
  // d = 0 .. n-1, faded from the previous block's filter at d = 0 towards
  // this block's, in the graph's scale (full scale 2^31).
  //
  // Each sample is ((n - d) a + d b) / n, the quotient in extended
  // precision rounded to double.  Doubles give that same double: the sum
  // (at most 512 2^31 in magnitude, its products at most 2^40) is exact in
  // double as in 64-bit integers, and sum/n (n <= 512) is never within an
  // extended-precision half unit of a midpoint between two doubles without
  // being on it, since sum/n - M = (sum 2^(53-e) - (2k+1) n) / (n 2^(53-e))
  // for the midpoint M = (2k+1) 2^(e-53) of the binade [2^e, 2^(e+1)), so
  // the distance is 0 or at least 2^(e-53)/n >= 2^(e-62), while the
  // extended half unit is 2^(e-64).  So the one rounding equals the two.
  template <class Write>
  void readCrossfade(int32_t n, Write write) const {
    const int32_t* a = filtered1->data + 2 * (filtered1->blockLength() / 4 + n - 1);
    const int32_t* b = filtered2->data + 2 * (filtered2->blockLength() / 4 + n - 1);
    const double length = n;
    for (int32_t d = 0; d < n; ++d) {
      const double sum = static_cast<double>(n - d) * a[-2 * d] + static_cast<double>(d) * b[-2 * d];
      write(d, sum / length);
    }
  }
  // Audio thread: the same samples times `scale`, rounded to float, to
  // out[0 .. n-1].
  void readCrossfadeToFloat(int32_t n, float* out, double scale) const {
    ZR_crossfade(out, filtered1->data + 2 * (filtered1->blockLength() / 4 + n - 1),
                 filtered2->data + 2 * (filtered2->blockLength() / 4 + n - 1), n, scale);
  }
  // Sample d of a chunk of n in a backward transform's output: the
  // transforms reverse time, so the chunk is read from the top down.
  static int32_t chunkSample(const ZR_Buffer* filtered, int32_t d, int32_t n) {
    return filtered->data[2 * (filtered->blockLength() / 4 + n - 1 - d)];
  }

  // Host threads (effOpen): zeroes every buffer and stage memory.
  void clear();
  // Host threads: the sample rate to every stage of the pipe, by command.
  void setClock(int32_t clock);
  // Host and editor threads: switches the four stages on or off by command;
  // the audio thread sees it at the next chunk.
  void switchStages(int32_t on);
  // Host and editor threads: learning on or off, by command; the audio
  // thread sees it at the next block.
  void setLearning(int32_t on);

 private:
  // A writable copy of a command line that lives as long as the graph: the
  // objects a command creates keep a pointer to their line.
  char* keep(const char* text);
  void runStages(int32_t n, bool readoutOnly);
  // `needed` as processNeeded takes it, or UNSET for the whole transform.
  static void runBackward(ZR_Fourier_Transform* backward, int32_t needed);
  // The points of a backward transform's output that a run with `needed`
  // gives, from `from` to `to`; false (nothing copied) unless both hold N.
  bool copyPoints(const ZR_Buffer* from, ZR_Buffer* to, int32_t needed);
  std::deque<std::string> lines_;
};
