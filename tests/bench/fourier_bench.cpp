// Spectral processing throughput: one 1024-point transform (kernel alone,
// and the whole stage with gathering, forward and backward), and one block
// of the noise gate, the product's hot path.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spectral/ZR_noisegate_graph.h"
#include "spectral/ZR_noisegate_loops.h"

namespace {

constexpr int kBlock = 512;

// The plug-in's graph: input -> forward transform -> gate -> two backward
// transforms, with noise in the input and thresholds learnt on it.  Every
// chunk brings new noise (a stretch of 64 chunks goes round), so that the
// gains change from block to block as they do in use, and no filter is kept.
// `silent`: digital silence instead, after the learning.
struct Graph {
  ZR_Noisegate_Graph graph;
  std::vector<int32_t> noise;
  size_t next = 0;
  bool silent = false;

  Graph() : noise(64 * kBlock) {
    static char tag[] = "zrFTi";
    graph.build(tag);
    std::mt19937 rng(1);
    for (int32_t& v : noise) v = static_cast<int32_t>(rng()) >> 3;
    graph.setLearning(1);
    for (int b = 0; b < 8; ++b) run();
    graph.setLearning(0);
    graph.gate->setLevel(0.5);
  }
  ~Graph() { ZR_Object::deleteAll(); }

  // The next chunk's samples into the input buffer, as the plug-in writes them.
  void feed() {
    int32_t* in = graph.inputSamples();
    if (silent) {
      std::fill(in, in + kBlock, 0);
      return;
    }
    std::copy(noise.begin() + static_cast<std::ptrdiff_t>(next), noise.begin() + static_cast<std::ptrdiff_t>(next + kBlock), in);
    next = (next + kBlock) % noise.size();
  }
  void run() {
    feed();
    graph.runChunk(kBlock);
  }
};

// The forward kernel alone on 1024 points in bit-reversed order.
void BM_FourierKernel(benchmark::State& state) {
  const bool backward = state.range(0) != 0;
  std::mt19937 rng(2);
  std::vector<int32_t> source(2048), data(2048);
  for (int32_t& v : source) v = static_cast<int32_t>(rng()) >> (backward ? 12 : 1);
  for (auto _ : state) {
    std::memcpy(data.data(), source.data(), sizeof(int32_t) * data.size());
    if (backward)
      ZR_Fourier_Kernel::backward(data.data(), 9);
    else
      ZR_Fourier_Kernel::forward(data.data(), 9);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FourierKernel)->ArgName("backward")->Arg(0)->Arg(1);

// Each kernel variant this processor runs, forward, on 1024 points.
void BM_FourierKernelVariant(benchmark::State& state) {
  const ZR_Fourier_Kernel::Variant& variant = ZR_Fourier_Kernel::variant(static_cast<int32_t>(state.range(0)));
  if (!variant.usable()) {
    state.SkipWithError("not on this processor");
    return;
  }
  ZR_Fourier_Kernel::setup(9);
  std::mt19937 rng(2);
  std::vector<int32_t> source(2048), data(2048);
  for (int32_t& v : source) v = static_cast<int32_t>(rng()) >> 1;
  for (auto _ : state) {
    std::memcpy(data.data(), source.data(), sizeof(int32_t) * data.size());
    variant.forward(data.data(), 9);
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(variant.name);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FourierKernelVariant)->ArgName("variant")->DenseRange(0, ZR_Fourier_Kernel::variantCount() - 1);

// One stage call: gathering (history ring, window, bit reversal) and kernel.
void BM_FourierStage(benchmark::State& state) {
  Graph graph;
  static const char* const kinds[] = {"forward", "analysis (sin window)", "backward"};
  const ZR_Noisegate_Graph& g = graph.graph;
  ZR_Fourier_Transform* t = state.range(0) == 0   ? g.forward
                            : state.range(0) == 1 ? g.gate->analysis
                                                  : g.backward1;
  state.SetLabel(kinds[state.range(0)]);
  for (auto _ : state) {
    t->process();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FourierStage)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2);

// One gate block of 512 samples: delay line, five transforms, the gains
// and the two filtered spectra.
void BM_NoisegateBlock(benchmark::State& state) {
  Graph graph;
  for (auto _ : state) {
    graph.graph.gate->process();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoisegateBlock);

// The plug-in's whole chain for one block: forward, gate, two backward.
void BM_NoisegateChain(benchmark::State& state) {
  Graph graph;
  for (auto _ : state) {
    graph.run();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoisegateChain);

// The steps of one 512-sample chunk as the plug-in runs it, each alone on
// a graph that has run: their times give each step's share of a chunk
// (scripts/bench.sh prints them).  The steps inside the gate are its own
// stages and loops, called the way its `process` calls them.
struct ChunkStep {
  const char* name;
  void (*run)(ZR_Noisegate_Graph& g);
};

int32_t* spectrumOf(ZR_Fourier_Transform* t) { return t->output->data; }

void filterStep(ZR_Noisegate_Graph& g) {
  ZR_Fourier_Noisegate* gate = g.gate;
  ZR_noisegateFilter(g.output2->data, g.spectrum->data, spectrumOf(gate->delayedTransform), spectrumOf(gate->head),
                     spectrumOf(gate->tail), 1024);
}

const ChunkStep kChunkSteps[] = {
    {"forward transform", [](ZR_Noisegate_Graph& g) { g.forward->process(); }},
    {"gate: delay line", [](ZR_Noisegate_Graph& g) { g.gate->delay->process(); }},
    {"gate: delayed transform", [](ZR_Noisegate_Graph& g) { g.gate->delayedTransform->process(); }},
    {"gate: filtering (x2)", [](ZR_Noisegate_Graph& g) { filterStep(g), filterStep(g); }},
    {"gate: analysis transform", [](ZR_Noisegate_Graph& g) { g.gate->analysis->process(); }},
    {"gate: gains",
     [](ZR_Noisegate_Graph& g) {
       ZR_Fourier_Noisegate* gate = g.gate;
       ZR_noisegateGains({gate->gains->data, gate->thresholds->data, spectrumOf(gate->analysis), 513, 1024, false,
                          gate->level});
     }},
    {"gate: inverse transform", [](ZR_Noisegate_Graph& g) { g.gate->inverse->process(); }},
    {"gate: head and tail transforms",
     [](ZR_Noisegate_Graph& g) {
       g.gate->head->processRange(0, 1024);
       g.gate->tail->processRange(1024, 1024);
     }},
    {"backward transforms (x2)",
     [](ZR_Noisegate_Graph& g) {
       g.backward1->processNeeded(kBlock);
       g.backward2->processNeeded(kBlock);
     }},
    {"crossfade readout",
     [](ZR_Noisegate_Graph& g) {
       float out[kBlock];
       g.readCrossfadeToFloat(kBlock, out, 4.656612873077393e-10);
       benchmark::DoNotOptimize(out);
     }},
};
const int kChunkStepCount = sizeof kChunkSteps / sizeof kChunkSteps[0];

void BM_ChunkStep(benchmark::State& state) {
  Graph graph;
  const ChunkStep& step = kChunkSteps[state.range(0)];
  for (auto _ : state) {
    step.run(graph.graph);
    benchmark::ClobberMemory();
  }
  state.SetLabel(step.name);
}
BENCHMARK(BM_ChunkStep)->ArgName("step")->DenseRange(0, kChunkStepCount - 1);

// One whole chunk the plug-in's way, for the steps' sum (noise), and the
// same on digital silence after learning ("silence"), where the transforms
// of silence and the kept filter spare most of the work.
void BM_ChunkForReadout(benchmark::State& state) {
  Graph graph;
  graph.silent = state.range(0) != 0;
  for (auto _ : state) {
    graph.feed();
    graph.graph.runChunkForReadout(kBlock);
    benchmark::ClobberMemory();
  }
  state.SetLabel(graph.silent ? "silence" : "noise");
}
BENCHMARK(BM_ChunkForReadout)->ArgName("silence")->Arg(0)->Arg(1);

}  // namespace
