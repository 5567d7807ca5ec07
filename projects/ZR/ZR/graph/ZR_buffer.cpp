#include "graph/ZR_buffer.h"

#include <algorithm>
#include <new>

ZR_Buffer::ZR_Buffer()
    : length(0), count(0), tag(nullptr), data(nullptr), shadow(nullptr), position(0), limit(1073741823),
      pipe(nullptr), fade(0), link(this), spare(this), tagType(ZR_TYPE_TEXT) {
  resize(FOLLOW_PIPE);
  if (ZR_Soundpipe* open = ZR_openPipe()) ZR_pipeBuffers(open).insert(&link);
}

ZR_Buffer::~ZR_Buffer() {
  release();
  if (link.list) link.list->remove(&link);
}

void ZR_Buffer::release() {
  delete[] data;
  data = shadow = nullptr;
  count = 0;
}

int32_t ZR_Buffer::blockLength() const {
  // An owner may shorten a fixed buffer's length for a block without
  // reallocating; it never reads past the allocation.
  int32_t n = length == FOLLOW_PIPE ? (pipe ? ZR_pipeBlockLength(pipe) : 0) : length;
  return std::max(0, std::min(n, count));
}

void ZR_Buffer::clear() {
  if (data) std::fill(data, data + count, 0);
}

void ZR_Buffer::resize(int32_t newLength) {
  release();
  length = newLength;
  pipe = nullptr;
  if (newLength == 0) return;
  int32_t n = newLength;
  if (newLength == FOLLOW_PIPE) {
    pipe = ZR_openPipe();
    n = pipe ? ZR_pipeBlockLength(pipe) : 0;
  }
  if (n <= 0) {
    length = 0;
    pipe = nullptr;
    return;
  }
  // A failed allocation leaves the buffer without samples.
  int32_t* block = new (std::nothrow) int32_t[2 * static_cast<size_t>(n)];
  if (!block) {
    length = 0;
    pipe = nullptr;
    return;
  }
  data = block;
  shadow = block + n;
  count = n;
  position %= n;
  if (position < 0) position += n;
  clear();
}

ZR_value ZR_Buffer::m_l(ZR_Buffer* self, ZR_value v) {
  if (v.given()) {
    int32_t n = v.asInt();
    // Anything but "follow", "none" or a sane sample count keeps the old size.
    if (n >= FOLLOW_PIPE && n <= MAX_LENGTH) self->resize(n);
  }
  return ZR_value::ofInt(self->length == FOLLOW_PIPE ? self->blockLength() : self->length);
}

namespace {
// A tag is text when it was written as text or passed by the caller as a
// text pointer; a number written in the line (decimal, float or hexadecimal)
// or a framework object is kept as such, so no query reads it as characters.
int32_t tagTypeOf(const ZR_value& v) {
  if (v.type != ZR_TYPE_OBJECT) return v.type;
  bool callersText = ZR_valueFromCaller() && !ZR_Object::isLive(v.asPointer<void>());
  return callersText ? ZR_TYPE_TEXT : ZR_TYPE_OBJECT;
}
}  // namespace

ZR_value ZR_Buffer::m_t(ZR_Buffer* self, ZR_value v) {
  if (v.given()) {
    self->tag = v.asText();
    self->tagType = tagTypeOf(v);
  }
  return ZR_value(reinterpret_cast<ZR_word>(self->tag), self->tag ? self->tagType : ZR_TYPE_TEXT);
}

ZR_value ZR_Buffer::m_limit(ZR_Buffer* self, ZR_value v) {
  if (v.given()) self->limit = v.asIntTruncated();
  return ZR_value::ofInt(self->limit);
}

const ZR_param ZR_Buffer::paramTable[] = {
    // a buffer following the open pipe's block length
    {"", ZR_ctor_of<ZR_Buffer>},
    // length in samples: -1 follows the pipe, 0 none; reallocates
    {"l", ZR_handler_of<ZR_Buffer, &ZR_Buffer::m_l>},
    // tag: a label kept as given (text, number or object), not copied
    {"t", ZR_handler_of<ZR_Buffer, &ZR_Buffer::m_t>},
    // largest magnitude the samples are meant to carry
    {"limit", ZR_handler_of<ZR_Buffer, &ZR_Buffer::m_limit>},
    // destroys the buffer
    {"delete", ZR_handler_of<ZR_Object, &ZR_Object::m_delete>},
    // then the object's parameters
    {nullptr, ZR_Object::paramTable},
};
