#include "graph/ZR_effect.h"

#include <algorithm>
#include <cstring>

ZR_Soundpipe* ZR_currentpipe = nullptr;

ZR_Soundpipe* ZR_openPipe() { return ZR_currentpipe; }
int32_t ZR_pipeBlockLength(const ZR_Soundpipe* pipe) { return pipe->blockLength; }
ZR_Chain& ZR_pipeBuffers(ZR_Soundpipe* pipe) { return pipe->buffers; }

const char* const ZR_modeNames[ZR_MODE_COUNT] = {"set", "add", "sub", "stn", "adn", "sbn"};

namespace {
template <int M>
struct CombineBlock {
  static void run(int32_t* out, const int32_t* r, int n) {
    for (int j = 0; j < n; ++j) out[j] = ZR_combineSample<M>(out[j], r[j]);
  }
};
}  // namespace

const ZR_combineKernel ZR_combineKernels[ZR_MODE_COUNT] = {
    &CombineBlock<0>::run, &CombineBlock<1>::run, &CombineBlock<2>::run,
    &CombineBlock<3>::run, &CombineBlock<4>::run, &CombineBlock<5>::run};

// ---------------------------------------------------------------- pipe

ZR_Soundpipe::ZR_Soundpipe() : blockLength(0), insertBefore(nullptr) { ZR_currentpipe = this; }

ZR_Soundpipe::~ZR_Soundpipe() {
  // Stages and buffers should go first; any still here are detached so that
  // deleting them later does not touch the freed pipe.
  while (stages.count) {
    ZR_Chain_Item* item = stages.first();
    static_cast<ZR_Effect*>(item->data)->pipe = nullptr;
    stages.remove(item);
  }
  while (buffers.count) {
    ZR_Chain_Item* item = buffers.first();
    ZR_Buffer* buffer = static_cast<ZR_Buffer*>(item->data);
    if (buffer->pipe == this) buffer->pipe = nullptr;
    buffers.remove(item);
  }
  if (ZR_currentpipe == this) ZR_currentpipe = nullptr;
}

int ZR_Soundpipe::process() {
  try {
    ZR_CHAIN_FOR(ZR_Buffer, buffer, buffers) buffer->fade = 0;
    ZR_CHAIN_FOR(ZR_Effect, stage, stages) {
      uint8_t on = ZR_relaxedLoad(stage->on);  // read once: the switch may flip during the block
      if (on || stage->wasOn) {
        if (!stage->ready) stage->prepare();
        if (stage->ready) stage->process();
      }
      if (on != stage->wasOn) {
        if (!on) stage->reset();
        stage->wasOn = on;
      }
    }
  } catch (...) {
    // A failing stage ends this block; the next block starts afresh.
  }
  return 0;
}

void ZR_Soundpipe::clear() {
  ZR_CHAIN_FOR(ZR_Buffer, buffer, buffers) buffer->clear();
  ZR_CHAIN_FOR(ZR_Effect, stage, stages) stage->reset();
}

ZR_Object* ZR_Soundpipe::construct() {
  if (ZR_specialobject && std::strcmp(ZR_specialobject, "current") == 0) return ZR_currentpipe;
  return new ZR_Soundpipe;
}

bool ZR_Soundpipe::setBlockLength(int32_t n) {
  if (n < 0 || n > MAX_BLOCK) return false;
  blockLength = n;
  return true;
}

ZR_value ZR_Soundpipe::m_bl(ZR_Soundpipe* self, ZR_value v) {
  if (v.given()) self->setBlockLength(v.asInt());
  return ZR_value::ofInt(self->blockLength);
}

ZR_value ZR_Soundpipe::m_be(ZR_Soundpipe* self, ZR_value v) {
  if (v.given()) {
    // Only a stage of this pipe, or none, can be the insertion point.
    ZR_Effect* stage = ZR_liveAs<ZR_Effect>(v);
    if (!v.data || (stage && stage->pipe == self)) self->insertBefore = stage;
  }
  return ZR_value::ofObject(self->insertBefore);
}

ZR_value ZR_Soundpipe::m_b(ZR_Soundpipe* self, ZR_value) {
  if (ZR_currentpipe) return ZR_value::ofInt(0);
  ZR_currentpipe = self;
  return ZR_value::ofInt(1);
}

ZR_value ZR_Soundpipe::m_e(ZR_Soundpipe* self, ZR_value) {
  if (ZR_currentpipe != self) return ZR_value::ofInt(0);
  ZR_currentpipe = nullptr;
  return ZR_value::ofInt(1);
}

const ZR_param ZR_Soundpipe::paramTable[] = {
    // a new pipe, or with "current" the open one; opens it
    {"", &ZR_Soundpipe::construct},
    // block length in samples, 0 .. 65535
    {"bl", ZR_handler_of<ZR_Soundpipe, &ZR_Soundpipe::m_bl>},
    // the stage new stages are inserted before, or none (end)
    {"be", ZR_handler_of<ZR_Soundpipe, &ZR_Soundpipe::m_be>},
    // opens the pipe for new buffers and stages; 1 if it could
    {"b", ZR_handler_of<ZR_Soundpipe, &ZR_Soundpipe::m_b>},
    // closes the pipe again; 1 if it was the open one
    {"e", ZR_handler_of<ZR_Soundpipe, &ZR_Soundpipe::m_e>},
    // then the object's parameters
    {nullptr, ZR_Object::paramTable},
};

// ---------------------------------------------------------------- stage

ZR_Effect::ZR_Effect() : link(this), ready(0), mode(0), clock(0), wasOn(1), on(1), pipe(nullptr) {
  if (ZR_Soundpipe* p = ZR_currentpipe) {
    pipe = p;
    p->stages.insert(&link, p->insertBefore ? &p->insertBefore->link : nullptr);
  }
}

ZR_Effect::~ZR_Effect() { leavePipe(); }

void ZR_Effect::leavePipe() {
  if (!pipe) return;
  // The pipe must not keep a pointer to a stage it no longer holds: new
  // stages then go to the end, as they did before the point was set.
  if (pipe->insertBefore == this) pipe->insertBefore = nullptr;
  pipe->stages.remove(&link);
  pipe = nullptr;
}

void ZR_Effect::process() {}
void ZR_Effect::prepare() { ready = 1; }
void ZR_Effect::recalc() {}
void ZR_Effect::reset() {}

void ZR_crossfade(int32_t* main, const int32_t* from, const int32_t* to, int n) {
  for (int j = 0; j < n; ++j) {
    int64_t sum = static_cast<int64_t>(to[j]) * j + static_cast<int64_t>(from[j]) * (n - j);
    main[j] = static_cast<int32_t>(sum / n);
  }
}

int32_t* ZR_Effect::samples(ZR_Buffer* buffer) {
  if (!buffer || !buffer->data) return nullptr;
  int n = buffer->blockLength();
  int s = transition();
  if (s != buffer->fade) {
    if (buffer->fade == -1)  // a stage going off wrote the shadow: fade from it to main
      ZR_crossfade(buffer->data, buffer->shadow, buffer->data, n);
    else if (buffer->fade == 1)  // a stage coming on wrote the shadow: fade from main to it
      ZR_crossfade(buffer->data, buffer->data, buffer->shadow, n);
    if (s != 0) std::memcpy(buffer->shadow, buffer->data, sizeof(int32_t) * static_cast<size_t>(n));
  }
  buffer->fade = s;
  return s ? buffer->shadow : buffer->data;
}

ZR_value ZR_Effect::m_before(ZR_Effect* self, ZR_value v) {
  ZR_Soundpipe* current = ZR_currentpipe;
  ZR_Effect* target = v.given() ? ZR_liveAs<ZR_Effect>(v) : nullptr;
  if (current && target && target != self && target->link.list == &current->stages) {
    // Within its own pipe the stage stays the insertion point, if it is one.
    if (self->pipe == current)
      current->stages.remove(&self->link);
    else
      self->leavePipe();
    current->stages.insert(&self->link, &target->link);
    self->pipe = current;
  }
  if (!self->link.list) return ZR_value::ofObject(nullptr);
  ZR_Chain_Item* next = self->link.next;
  return ZR_value::ofObject(self->link.list->isEnd(next) ? nullptr : next->data);
}

ZR_value ZR_Effect::m_mode(ZR_Effect* self, ZR_value v) {
  if (v.type == ZR_TYPE_TEXT && v.asText())
    for (int m = ZR_MODE_COUNT - 1; m >= 0; --m)
      if (std::strcmp(v.asText(), ZR_modeNames[m]) == 0) self->mode = m;
  int m = self->mode;
  return ZR_value::ofText(m >= 0 && m < ZR_MODE_COUNT ? ZR_modeNames[m] : ZR_modeNames[0]);
}

ZR_value ZR_Effect::m_clock(ZR_Effect* self, ZR_value v) {
  if (v.given()) {
    self->clock = v.asIntTruncated();
    self->recalc();
  }
  return ZR_value::ofInt(self->clock);
}

ZR_value ZR_Effect::m_on(ZR_Effect* self, ZR_value v) {
  if (v.given()) ZR_relaxedStore<uint8_t>(self->on, v.data != 0 ? 1 : 0);
  return ZR_value::ofInt(ZR_relaxedLoad(self->on));
}

const ZR_param ZR_Effect::paramTable[] = {
    // no constructor: the stage base is never made on its own
    {"", nullptr},
    // moves the stage before another of the open pipe; reports the next stage
    {"before", ZR_handler_of<ZR_Effect, &ZR_Effect::m_before>},
    // how the result is combined with the output: set, add, sub, stn, adn, sbn
    {"mode", ZR_handler_of<ZR_Effect, &ZR_Effect::m_mode>},
    // sample rate in Hz; the stage recomputes its coefficients
    {"clock", ZR_handler_of<ZR_Effect, &ZR_Effect::m_clock>},
    // 1 runs the stage, 0 stops it, with a crossfade either way
    {"on", ZR_handler_of<ZR_Effect, &ZR_Effect::m_on>},
    // destroys the stage
    {"delete", ZR_handler_of<ZR_Object, &ZR_Object::m_delete>},
    // then the object's parameters
    {nullptr, ZR_Object::paramTable},
};
