/*
 * Exercises the sound pipe through the command interpreter spcpp and through direct calls. Buffers
 * take their length from the current pipe, and stages join that pipe's chain when they are
 * constructed. A block runs the stages in chain order, combining into buffers by mode and
 * crossfading when a stage switches on or off. The test stages Writer, Reader and Thrower count or
 * record what the pipe calls on them. TearDown deletes all objects through ZR_Object::deleteAll
 * and then expects no pipe to be current.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graph/ZR_effect.h"

namespace {

// A stage that combines a constant into its output by its mode and counts
// the base operations the pipe calls.
struct Writer : ZR_Effect {
  // Null until a test sets it; samples then answers null, and process returns after counting.
  ZR_Buffer* out = nullptr;
  int32_t value = 0;
  int prepares = 0, processes = 0, resets = 0, recalcs = 0;
  void prepare() override {
    ++prepares;
    // Setting ready is what lets the pipe process this stage. The Never stage below, which only
    // counts, is prepared every block but never processed.
    ready = 1;
  }
  void process() override {
    ++processes;
    int32_t* o = samples(out);
    if (!o) return;
    // A block-long run of value is combined into the output by ZR_combineKernels[mode], so mode
    // selects set, add and the others exactly as in CombineModesWrap.
    std::vector<int32_t> r(static_cast<size_t>(out->blockLength()), value);
    ZR_combineKernels[mode](o, r.data(), out->blockLength());
  }
  void reset() override { ++resets; }
  void recalc() override { ++recalcs; }
};

// A stage that copies what it reads from a buffer.
struct Reader : ZR_Effect {
  ZR_Buffer* in = nullptr;
  std::vector<int32_t> seen;
  void process() override {
    const int32_t* s = samples(in);
    // Copies blockLength samples at the moment it runs, so seen shows what later stages read,
    // including any crossfade.
    seen.assign(s, s + in->blockLength());
  }
};

struct Thrower : ZR_Effect {
  // Throws out of process; the fault test shows the pipe ends the block here and returns 0.
  void process() override { throw 1; }
};

class Pipe : public ::testing::Test {
 protected:
  void TearDown() override {
    ZR_Object::deleteAll();
    EXPECT_EQ(ZR_currentpipe, nullptr);
  }
  ZR_Soundpipe* makePipe(int blockLength) {
    ZR_Soundpipe* pipe = nullptr;
    int32_t began = -1;
    char line[] = "ZR_Soundpipe -bl %i -b";
    // The %i argument fills -bl's block length, and began receives the result of -b.
    EXPECT_EQ(spcpp(line, &pipe, blockLength, &began), ZR_OK);
    EXPECT_EQ(began, 0);  // the constructor already made it current
    return pipe;
  }
  ZR_Buffer* makeBuffer() {
    ZR_Buffer* buffer = nullptr;
    char line[] = "ZR_Buffer";
    EXPECT_EQ(spcpp(line, &buffer), ZR_OK);
    return buffer;
  }
  int32_t query(const char* command, void* object) {
    std::string line = command;
    int32_t result = 0;
    // The command is copied into a writable string, as every line handed to spcpp here is a
    // mutable char buffer; the result comes back through the pointer passed after object.
    EXPECT_EQ(spcpp(&line[0], object, &result), ZR_OK);
    return result;
  }
  const char* queryText(const char* command, void* object) {
    std::string line = command;
    ZR_word result = 0;
    EXPECT_EQ(spcpp(&line[0], object, &result), ZR_OK);
    // The result word holds a pointer, which is read back as the text it points to.
    return reinterpret_cast<const char*>(result);
  }
  void set(const char* command, void* object, ...) {
    std::string line = command;
    va_list args;
    va_start(args, object);
    // Commands with one "%o" and one more argument.
    void* arg = va_arg(args, void*);
    va_end(args);
    EXPECT_EQ(spcpp(&line[0], object, arg), ZR_OK);
  }
};

TEST_F(Pipe, BufferFollowsThePipe) {
  ZR_Soundpipe* pipe = makePipe(512);
  ZR_Buffer* buffer = makeBuffer();
  // A buffer made while a pipe is current gets the pipe's 512 samples, length -1 to follow the
  // pipe's block, and a zero-filled shadow half right behind the main half.
  EXPECT_EQ(buffer->count, 512);
  EXPECT_EQ(buffer->length, -1);
  EXPECT_EQ(buffer->shadow, buffer->data + 512);
  EXPECT_EQ(query("%o -l", buffer), 512);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(buffer->data[i], 0);
  EXPECT_EQ(pipe->buffers.count, 1);
  EXPECT_EQ(buffer->link.list, &pipe->buffers);

  char bl[] = "%o -bl %i";
  EXPECT_EQ(spcpp(bl, pipe, 256), ZR_OK);
  EXPECT_EQ(query("%o -l", buffer), 256);
  // Shortening the pipe's block changes only the reported length; the 512-sample allocation stays.
  EXPECT_EQ(buffer->count, 512);
  // A pipe block longer than the buffer never reads past it.
  EXPECT_EQ(spcpp(bl, pipe, 4096), ZR_OK);
  // With a 4096-sample block over a 512-sample buffer, blockLength is capped at count, so stages
  // read only within the allocation.
  EXPECT_EQ(buffer->blockLength(), 512);
  EXPECT_EQ(query("%o -e", pipe), 1);
}

TEST_F(Pipe, BufferWithoutPipeAndResizing) {
  ZR_Buffer* buffer = makeBuffer();
  // Without a current pipe the buffer starts empty, and -l sets its size directly.
  EXPECT_EQ(buffer->length, 0);
  EXPECT_EQ(buffer->data, nullptr);
  char l[] = "%o -l %i";
  EXPECT_EQ(spcpp(l, buffer, 256), ZR_OK);
  EXPECT_EQ(buffer->count, 256);
  EXPECT_EQ(buffer->pipe, nullptr);
  EXPECT_EQ(query("%o -l", buffer), 256);

  buffer->position = 700;
  EXPECT_EQ(spcpp(l, buffer, 1024), ZR_OK);
  // Growing to 1024 keeps position 700; shrinking to 512 moves it to 188, that is, 700 less one
  // length of 512.
  EXPECT_EQ(buffer->position, 700);
  EXPECT_EQ(spcpp(l, buffer, 512), ZR_OK);
  EXPECT_EQ(buffer->position, 188);

  // Nonsense lengths keep the old size.
  for (int bad : {-2, -1000, ZR_Buffer::MAX_LENGTH + 1, INT_MAX}) {
    // -2, -1000, MAX_LENGTH + 1 and INT_MAX are all ignored and count stays 512; -1 is not in the
    // list.
    EXPECT_EQ(spcpp(l, buffer, bad), ZR_OK);
    EXPECT_EQ(buffer->count, 512) << bad;
  }
  // An owner shortening the length for one block: stages see the shorter
  // length, never more than the allocation.
  buffer->length = 100;
  EXPECT_EQ(buffer->blockLength(), 100);
  EXPECT_EQ(query("%o -l", buffer), 100);
  buffer->length = 5000;
  EXPECT_EQ(buffer->blockLength(), 512);
  buffer->length = 512;

  // Length 0 frees the samples and leaves data null.
  EXPECT_EQ(spcpp(l, buffer, 0), ZR_OK);
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(query("%o -l", buffer), 0);
}

TEST_F(Pipe, BufferTagAndLimit) {
  ZR_Buffer* buffer = makeBuffer();
  // Static, so the pointer stored as the tag stays valid after the command.
  static char tag[] = "t_noise";
  char t[] = "%o -t %o";
  EXPECT_EQ(spcpp(t, buffer, tag), ZR_OK);
  EXPECT_EQ(buffer->tag, tag);
  EXPECT_EQ(queryText("%o -t", buffer), tag);
  // Before any setting, the limit reads 1073741823.
  EXPECT_EQ(query("%o -limit", buffer), 1073741823);
  const struct {
    double value;
    int32_t stored;
  } limits[] = {{1.9, 1}, {-1.9, -1}, {1e12, INT32_MAX}};
  char lim[] = "%o -limit %f";
  // Floating limits are truncated toward zero, 1.9 to 1 and -1.9 to -1, and 1e12 is held at
  // INT32_MAX.
  for (auto c : limits) {
    EXPECT_EQ(spcpp(lim, buffer, c.value), ZR_OK);
    EXPECT_EQ(buffer->limit, c.stored);
  }
  // Options also work in the line that creates the buffer, and a word given as the tag there is
  // read back as its text.
  char text[] = "ZR_Buffer -limit 7 -t label";
  ZR_Buffer* labelled = nullptr;
  EXPECT_EQ(spcpp(text, &labelled), ZR_OK);
  EXPECT_EQ(labelled->limit, 7);
  EXPECT_STREQ(labelled->tag, "label");
}

TEST_F(Pipe, CurrentPipeBeginEnd) {
  ZR_Soundpipe* first = makePipe(64);
  ZR_Soundpipe* again = nullptr;
  char current[] = "ZR_Soundpipe current";
  // current returns the pipe that its constructor made current.
  EXPECT_EQ(spcpp(current, &again), ZR_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(query("%o -e", first), 1);
  // -e answers 1 once and 0 when asked again.
  EXPECT_EQ(query("%o -e", first), 0);

  testing::internal::CaptureStdout();
  again = first;
  // With no pipe current, current fails with command-not-found, clears the result pointer, and
  // prints a message starting with spcpp: to stdout, which is captured here.
  EXPECT_EQ(spcpp(current, &again), ZR_ERROR_COMMAND_NOT_FOUND);
  EXPECT_EQ(again, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("spcpp:"), std::string::npos);

  // -b on first answers 1; once a second pipe takes its place, first answers 0 to both -b and -e,
  // and only the new pipe ends.
  EXPECT_EQ(query("%o -b", first), 1);
  ZR_Soundpipe* second = makePipe(32);  // a new pipe replaces the current one
  EXPECT_EQ(ZR_currentpipe, second);
  EXPECT_EQ(query("%o -b", first), 0);
  EXPECT_EQ(query("%o -e", first), 0);
  EXPECT_EQ(query("%o -e", second), 1);
}

TEST_F(Pipe, StagesJoinInOrderAndBeforeInsertionPoint) {
  ZR_Soundpipe* pipe = makePipe(8);
  Writer* a = new Writer;
  Writer* b = new Writer;
  // A new stage joins the current pipe switched on, with wasOn also 1, but not yet ready.
  EXPECT_EQ(a->pipe, pipe);
  EXPECT_EQ(a->wasOn, 1);
  EXPECT_EQ(a->on, 1);
  EXPECT_EQ(a->ready, 0);
  char be[] = "%o -be %o";
  // -be makes b the pipe's insertion point, so c and d, made afterwards, go in front of b, giving
  // a, c, d, b.
  EXPECT_EQ(spcpp(be, pipe, b), ZR_OK);
  Writer* c = new Writer;
  Writer* d = new Writer;
  std::vector<void*> order;
  ZR_CHAIN_FOR(void, s, pipe->stages) order.push_back(s);
  EXPECT_EQ(order, (std::vector<void*>{a, c, d, b}));

  // "before" moves a stage; its result is the new successor.
  ZR_word next = 0;
  char before[] = "ZR_Effect %o -before %o";
  // b moves before a, and the query then returns a, its new successor.
  EXPECT_EQ(spcpp(before, b, a), ZR_OK);
  char q[] = "ZR_Effect %o -before";
  EXPECT_EQ(spcpp(q, b, &next), ZR_OK);
  EXPECT_EQ(next, reinterpret_cast<ZR_word>(a));
  // Itself, a dead address or a stage of no pipe: nothing changes.
  EXPECT_EQ(spcpp(before, c, c), ZR_OK);
  EXPECT_EQ(spcpp(before, c, reinterpret_cast<void*>(0x10)), ZR_OK);
  order.clear();
  ZR_CHAIN_FOR(void, s, pipe->stages) order.push_back(s);
  EXPECT_EQ(order, (std::vector<void*>{b, a, c, d}));
  EXPECT_EQ(pipe->stages.count, 4);
  // The last stage's successor is 0.
  EXPECT_EQ(spcpp(q, d, &next), ZR_OK);
  EXPECT_EQ(next, 0);

  // Deleting the stage that was the insertion point clears that point and drops the stage from the
  // count.
  delete b;  // the insertion point leaves with its stage
  EXPECT_EQ(pipe->insertBefore, nullptr);
  EXPECT_EQ(pipe->stages.count, 3);
  EXPECT_EQ(query("%o -e", pipe), 1);
}

TEST_F(Pipe, ModeClockOnParameters) {
  makePipe(4);
  Writer* w = new Writer;
  // With paramTable as its descriptor, the stage looks up -mode by name.
  w->descriptor = ZR_Effect::paramTable;
  char mode[] = "%o -mode %s";
  // adn is mode 4. An unknown name or a bare number leaves it at 4, and the query answers with the
  // name.
  EXPECT_EQ(spcpp(mode, w, "adn"), ZR_OK);
  EXPECT_EQ(w->mode, 4);
  EXPECT_EQ(spcpp(mode, w, "xyz"), ZR_OK);
  EXPECT_EQ(w->mode, 4);
  char modeInt[] = "%o -mode 3";
  EXPECT_EQ(spcpp(modeInt, w), ZR_OK);
  EXPECT_EQ(w->mode, 4);
  EXPECT_STREQ(queryText("%o -mode", w), "adn");

  char clock[] = "%o -clock %f";
  // The clock is truncated to 44100, and recalc runs once for the setting; the query does not
  // recalc.
  EXPECT_EQ(spcpp(clock, w, 44100.7), ZR_OK);
  EXPECT_EQ(w->clock, 44100);
  EXPECT_EQ(w->recalcs, 1);
  EXPECT_EQ(query("%o -clock", w), 44100);
  EXPECT_EQ(w->recalcs, 1);

  char on[] = "%o -on %i";
  EXPECT_EQ(spcpp(on, w, 0), ZR_OK);
  EXPECT_EQ(query("%o -on", w), 0);
  // Any non-zero on is stored as 1.
  EXPECT_EQ(spcpp(on, w, 7), ZR_OK);
  EXPECT_EQ(w->on, 1);
  char e[] = "ZR_Soundpipe current -e";
  ZR_Soundpipe* current = nullptr;
  int32_t ended = 0;
  // One line gives both answers: current fills the first argument and -e the second.
  EXPECT_EQ(spcpp(e, &current, &ended), ZR_OK);
  EXPECT_EQ(ended, 1);
}

TEST_F(Pipe, CombineModesWrap) {
  const int32_t o[] = {10, INT32_MAX, INT32_MIN, -7};
  const int32_t r[] = {3, 1, 1, INT32_MIN};
  // Each row works on o and r lane by lane with 32-bit wrap: add o + r, sub o - r, stn -r, adn -(o
  // + r), sbn r - o. For example, add turns INT32_MAX + 1 into INT32_MIN, and sub turns -7 -
  // INT32_MIN into INT32_MAX - 6.
  const int32_t want[ZR_MODE_COUNT][4] = {
      {3, 1, 1, INT32_MIN},                              // set
      {13, INT32_MIN, INT32_MIN + 1, INT32_MAX - 6},     // add
      {7, INT32_MAX - 1, INT32_MAX, INT32_MAX - 6},      // sub
      {-3, -1, -1, INT32_MIN},                           // stn
      {-13, INT32_MIN, INT32_MAX, -(INT32_MAX - 6)},     // adn
      {-7, INT32_MIN + 2, INT32_MIN + 1, INT32_MIN + 7}, // sbn
  };
  for (int m = 0; m < ZR_MODE_COUNT; ++m) {
    std::vector<int32_t> out(o, o + 4);
    ZR_combineKernels[m](out.data(), r, 4);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[static_cast<size_t>(j)], want[m][j]) << ZR_modeNames[m] << " " << j;
  }
}

// The expected reader view of a block in which the writer switches: sample
// j weighs the new signal by j/n with 64-bit products and truncation.
std::vector<int32_t> fade(int32_t from, int32_t to, int n) {
  std::vector<int32_t> v;
  for (int j = 0; j < n; ++j)
    v.push_back(static_cast<int32_t>((static_cast<int64_t>(to) * j + static_cast<int64_t>(from) * (n - j)) / n));
  return v;
}

TEST_F(Pipe, SwitchingCrossfadesOverTheBlock) {
  for (int n : {1, 3, 1000}) {
    SCOPED_TRACE(n);
    ZR_Soundpipe* pipe = makePipe(n);
    ZR_Buffer* buffer = makeBuffer();
    Writer* writer = new Writer;
    Reader* reader = new Reader;
    writer->out = buffer;
    // Values near the 32-bit ends would overflow a 32-bit weighting, so only 64-bit arithmetic
    // matches fade.
    writer->value = -2000000000;
    reader->in = buffer;
    query("%o -e", pipe);
    const int32_t old = 1500000000;
    // The writer combines into whatever it finds, so each block starts again from old.
    auto refill = [&] { std::fill(buffer->data, buffer->data + n, old); };

    refill();
    pipe->process();  // steady on
    // In the default mode the writer's value replaces the buffer, and no fade is left over.
    EXPECT_EQ(reader->seen, std::vector<int32_t>(static_cast<size_t>(n), writer->value));
    EXPECT_EQ(buffer->fade, 0);

    writer->on = 0;
    refill();
    pipe->process();  // switching off: written into the shadow, then reset
    // Switching off fades from the written value back to the old signal; reset then runs once and
    // wasOn follows on.
    EXPECT_EQ(reader->seen, fade(writer->value, old, n));
    EXPECT_EQ(writer->resets, 1);
    EXPECT_EQ(writer->wasOn, 0);
    EXPECT_EQ(writer->processes, 2);

    refill();
    pipe->process();  // off and was off: neither prepared nor processed
    EXPECT_EQ(writer->processes, 2);
    EXPECT_EQ(reader->seen, std::vector<int32_t>(static_cast<size_t>(n), old));

    writer->on = 1;
    refill();
    pipe->process();  // switching on
    // Switching on fades the other way, and reset is not called again; for n = 1 the single sample
    // keeps the old value.
    EXPECT_EQ(reader->seen, fade(old, writer->value, n));
    EXPECT_EQ(writer->resets, 1);
    if (n == 1) {
      EXPECT_EQ(reader->seen[0], old);
    }
    ZR_Object::deleteAll();
  }
}

TEST_F(Pipe, ModesWorkOnTheShadowCopyWhileSwitching) {
  const int n = 16;
  ZR_Soundpipe* pipe = makePipe(n);
  ZR_Buffer* buffer = makeBuffer();
  Writer* writer = new Writer;
  Reader* reader = new Reader;
  writer->out = buffer;
  writer->value = 100;
  writer->mode = ZR_MODE_ADD;
  reader->in = buffer;
  query("%o -e", pipe);
  writer->on = 0;
  // Forcing wasOn to 0 makes the next block a switch-on.
  writer->wasOn = 0;
  std::fill(buffer->data, buffer->data + n, 1000);
  writer->on = 1;
  pipe->process();
  // In add mode the writer produces 1000 + 100 = 1100, and the reader sees the fade from 1000 to
  // 1100.
  EXPECT_EQ(reader->seen, fade(1000, 1100, n));
}

TEST_F(Pipe, UnpreparedStageIsNotProcessedAndFaultsEndTheBlock) {
  ZR_Soundpipe* pipe = makePipe(4);
  struct Never : Writer {
    void prepare() override { ++prepares; }
  };
  Never* never = new Never;
  new Thrower;
  Writer* after = new Writer;
  query("%o -e", pipe);
  // Both blocks return 0. Never, which is never ready, is prepared each block but not processed,
  // and Thrower ends the block before after runs.
  EXPECT_EQ(pipe->process(), 0);
  EXPECT_EQ(pipe->process(), 0);
  EXPECT_EQ(never->prepares, 2);
  EXPECT_EQ(never->processes, 0);
  EXPECT_EQ(after->processes, 0);  // the block ended at the fault
}

TEST_F(Pipe, ClearZeroesMainHalvesAndResetsStages) {
  ZR_Soundpipe* pipe = makePipe(4);
  ZR_Buffer* buffer = makeBuffer();
  Writer* w = new Writer;
  query("%o -e", pipe);
  // Eight samples: the four main ones and the four of the shadow behind them.
  std::fill(buffer->data, buffer->data + 8, 9);
  pipe->clear();
  // clear zeroes only the main half; the shadow keeps its 9s.
  EXPECT_EQ(std::vector<int32_t>(buffer->data, buffer->data + 4), std::vector<int32_t>(4, 0));
  EXPECT_EQ(std::vector<int32_t>(buffer->shadow, buffer->shadow + 4), std::vector<int32_t>(4, 9));
  EXPECT_EQ(w->resets, 1);
}

TEST_F(Pipe, DeletingThePipeFirstLeavesStagesAndBuffersSafe) {
  ZR_Soundpipe* pipe = makePipe(4);
  ZR_Buffer* buffer = makeBuffer();
  Writer* w = new Writer;
  char del[] = "%o -delete";
  // Once the pipe is deleted, it is no longer current, the stage loses its pipe and the buffer's
  // block length falls to 0. Both can still be deleted by command.
  EXPECT_EQ(spcpp(del, pipe), ZR_OK);
  EXPECT_EQ(ZR_currentpipe, nullptr);
  EXPECT_EQ(w->pipe, nullptr);
  EXPECT_EQ(buffer->blockLength(), 0);
  EXPECT_EQ(spcpp(del, w), ZR_OK);
  EXPECT_EQ(spcpp(del, buffer), ZR_OK);
}

TEST_F(Pipe, SamplesOfMissingBuffers) {
  Writer w;
  // samples answers null for a missing buffer and for a buffer with no storage.
  EXPECT_EQ(w.samples(nullptr), nullptr);
  ZR_Buffer empty;
  EXPECT_EQ(w.samples(&empty), nullptr);
}

}  // namespace

namespace {
// The result text of a command run in text mode.
std::string textResult(const char* command, ...) {
  std::string line = command;
  // size goes in as text's 128-byte capacity and comes back as the result's length; on an error
  // the returned string is empty.
  char text[128];
  int size = sizeof text;
  va_list args;
  va_start(args, command);
  ZR_error e = spcpp_exec(ZR_EXEC_TEXT, &line[0], text, &size, &args);
  va_end(args);
  EXPECT_EQ(e, ZR_OK) << command;
  return std::string(text, static_cast<size_t>(e == ZR_OK ? size : 0));
}
}  // namespace

// A tag holds whatever it was set to, but only text is read as characters:
// a number written in the line, or an object, is reported as that number.
TEST_F(Pipe, BufferTagReportsNumbersAsNumbers) {
  ZR_Buffer* buffer = makeBuffer();
  ZR_Buffer* other = makeBuffer();
  static char callersText[] = "t_noise";
  char hex[64];
  // An object tag is shown as its address in capital hex, prefixed with 0x.
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(other)));
  const struct {
    const char* line;
    void* argument;
    int32_t type;
    std::string shown;
  } cases[] = {
      {"%o -t 5", nullptr, ZR_TYPE_INT, "5"},
      {"%o -t -7", nullptr, ZR_TYPE_INT, "-7"},
      {"%o -t 0x5", nullptr, ZR_TYPE_OBJECT, "0x5"},
      {"%o -t 1.5", nullptr, ZR_TYPE_FLOAT, "1.500000"},
      {"%o -t label", nullptr, ZR_TYPE_TEXT, "label"},
      {"%o -t %o", callersText, ZR_TYPE_TEXT, "t_noise"},
      {"%o -t %s", callersText, ZR_TYPE_TEXT, "t_noise"},
      {"%o -t %o", other, ZR_TYPE_OBJECT, hex},
  };
  // 0x5 is taken as an object and 1.5 as a float shown with six decimals; a bare word, or a text
  // pointer given through %o or %s, is taken as text.
  for (const auto& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(spcpp(&line[0], buffer, c.argument), ZR_OK) << c.line;
    // Reads the tag back directly with its type, apart from the text form checked next.
    ZR_value tag = ZR_Buffer::m_t(buffer, ZR_value());
    EXPECT_EQ(tag.type, c.type) << c.line;
    EXPECT_EQ(textResult("%o -t", buffer), c.shown) << c.line;
  }
  // The stored bits are what was given, as before.
  char five[] = "%o -t 5";
  EXPECT_EQ(spcpp(five, buffer), ZR_OK);
  // The numeric tag keeps the value 5 itself in the tag's pointer bits.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->tag), 5u);
}

// A stage moved into another pipe with "before" stops being the insertion
// point of the pipe it left, so deleting it later leaves nothing behind.
TEST_F(Pipe, BeforeIntoAnotherPipeClearsTheOldInsertionPoint) {
  ZR_Soundpipe* first = makePipe(8);
  Writer* moved = new Writer;
  Writer* stays = new Writer;
  char be[] = "%o -be %o";
  EXPECT_EQ(spcpp(be, first, moved), ZR_OK);
  // Within its own pipe the stage keeps the point.
  char before[] = "ZR_Effect %o -before %o";
  EXPECT_EQ(spcpp(before, moved, stays), ZR_OK);
  // Moving a stage within its own pipe leaves it as first's insertion point.
  EXPECT_EQ(first->insertBefore, moved);

  ZR_Soundpipe* second = makePipe(8);
  Writer* target = new Writer;
  // target was made with second current, so moving before it puts moved into second and clears
  // first's insertion point.
  EXPECT_EQ(spcpp(before, moved, target), ZR_OK);
  EXPECT_EQ(moved->pipe, second);
  EXPECT_EQ(first->insertBefore, nullptr);
  EXPECT_EQ(first->stages.count, 1);
  EXPECT_EQ(second->stages.count, 2);
  delete moved;
  // Deleting moved changes only second's count, because first no longer refers to it.
  EXPECT_EQ(second->stages.count, 1);

  EXPECT_EQ(query("%o -e", second), 1);
  EXPECT_EQ(query("%o -b", first), 1);
  Writer* added = new Writer;
  std::vector<void*> order;
  ZR_CHAIN_FOR(void, s, first->stages) order.push_back(s);
  // After -b on first, a new stage goes to the end, behind stays, because no insertion point
  // remains.
  EXPECT_EQ(order, (std::vector<void*>{stays, added}));
  EXPECT_EQ(query("%o -e", first), 1);
}
