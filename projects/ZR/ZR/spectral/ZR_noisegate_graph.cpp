// The noise gate's processing graph: built and torn down by commands, run
// chunk by chunk in the order forward transform, gate, first and second
// backward transform.
#include "spectral/ZR_noisegate_graph.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs a command that creates nothing, so no object keeps its line: a
// writable copy on the stack will do.
void run(const char* command, ...) {
  char line[96];
  std::snprintf(line, sizeof line, "%s", command);
  va_list args;
  va_start(args, command);
  spcpp_exec(ZR_EXEC_STORE, line, nullptr, nullptr, &args);
  va_end(args);
}

}  // namespace

char* ZR_Noisegate_Graph::keep(const char* text) {
  lines_.emplace_back(text);
  return &lines_.back()[0];
}

void ZR_Noisegate_Graph::build(char* inputTag) {
  ZR_GraphBuildLock lock;
  int32_t began = 0;
  spcpp(keep("ZR_Soundpipe -bl %i -b"), &pipe, static_cast<int32_t>(BLOCK), &began);
  spcpp(keep("ZR_Buffer -t %o"), &input, inputTag);
  spcpp(keep("ZR_Fourier_Transform -i %o -s 9"), &forward, input);
  run("ZR_Fourier_Transform %o -w", forward, &spectrum);
  spcpp(keep("ZR_Fourier_Noisegate -i %o -s %o"), &gate, spectrum, input);
  spcpp(keep("ZR_Fourier_Noisegate %o -o1"), gate, &output1);
  spcpp(keep("ZR_Fourier_Noisegate %o -o2"), gate, &output2);
  spcpp(keep("ZR_Fourier_Transform -i %o -s 9 -d backward"), &backward1, output1);
  spcpp(keep("ZR_Fourier_Transform -i %o -s 9 -d backward"), &backward2, output2);
  run("ZR_Soundpipe %o -e", pipe, &began);
  run("ZR_Fourier_Transform %o -w", backward1, &filtered1);
  run("ZR_Fourier_Transform %o -w", backward2, &filtered2);
  run("ZR_Fourier_Noisegate %o -w", gate, &thresholds);
}

void ZR_Noisegate_Graph::teardown() {
  ZR_GraphBuildLock lock;
  ZR_Object** objects[] = {reinterpret_cast<ZR_Object**>(&backward2), reinterpret_cast<ZR_Object**>(&backward1),
                           reinterpret_cast<ZR_Object**>(&gate),      reinterpret_cast<ZR_Object**>(&forward),
                           reinterpret_cast<ZR_Object**>(&input),     reinterpret_cast<ZR_Object**>(&pipe)};
  for (ZR_Object** object : objects) {
    if (*object)
      run("%o -delete", *object);
    else
      std::puts("NULL OBJECT");
    *object = nullptr;
  }
  // The gate deleted its own outputs and the transforms theirs.
  output1 = output2 = nullptr;
  spectrum = filtered1 = filtered2 = thresholds = nullptr;
}

void ZR_Noisegate_Graph::runChunk(int32_t n) { runStages(n, false); }
void ZR_Noisegate_Graph::runChunkForReadout(int32_t n) { runStages(n, true); }

void ZR_Noisegate_Graph::runStages(int32_t n, bool readoutOnly) {
  pipe->setBlockLength(n);  // the input buffer follows it
  input->markSteady();      // written by the owner, the pipe's block run is not used
  gate->beginBlock(n);
  forward->process();
  gate->process();
  // chunkSample reads points N/2 .. N/2 + n - 1.
  const int32_t needed = readoutOnly ? n : ZR_Fourier_Transform::UNSET;
  runBackward(backward1, needed);
  // The same spectrum in both outputs has the same transform: the second
  // backward transform's bits are the first one's.
  if (gate->outputsEqual() && copyPoints(filtered1, filtered2, needed)) return;
  runBackward(backward2, needed);
}

void ZR_Noisegate_Graph::runBackward(ZR_Fourier_Transform* backward, int32_t needed) {
  if (needed == ZR_Fourier_Transform::UNSET)
    backward->process();
  else
    backward->processNeeded(needed);
}

bool ZR_Noisegate_Graph::copyPoints(const ZR_Buffer* from, ZR_Buffer* to, int32_t needed) {
  // Only for the graph as built: each backward transform reads its own
  // output of the gate, steadily (no on/off crossfade in between).
  if (backward1->input != output1 || backward2->input != output2) return false;
  if (backward1->transition() != 0 || backward2->transition() != 0) return false;
  const int32_t n = backward1->points();
  if (n == 0 || backward2->points() != n || from->count < 2 * n || to->count < 2 * n) return false;
  // All N points, or the points i with i mod (N/2) < needed the pruned run gave.
  const int32_t run = needed == ZR_Fourier_Transform::UNSET ? 2 * n : 2 * std::min(std::max(needed, 1), n / 2);
  for (int32_t start = 0; start < 2 * n; start += run == 2 * n ? 2 * n : n)
    std::copy(from->data + start, from->data + start + run, to->data + start);
  return true;
}

void ZR_Noisegate_Graph::clear() {
  if (pipe) pipe->clear();
}

void ZR_Noisegate_Graph::setClock(int32_t clock) {
  if (!pipe) return;
  ZR_CHAIN_FOR(ZR_Effect, stage, pipe->stages) run("ZR_Effect %o -clock %i", stage, clock);
}

void ZR_Noisegate_Graph::switchStages(int32_t on) {
  ZR_Effect* stages[] = {forward, gate, backward1, backward2};
  for (ZR_Effect* stage : stages)
    if (stage) run("ZR_Effect %o -on %i", stage, on);
}

void ZR_Noisegate_Graph::setLearning(int32_t on) {
  if (gate) run("ZR_Fourier_Noisegate %o -a %i", gate, on);
}
