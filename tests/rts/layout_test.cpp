// The records as zrrt, a program outside the module, declares them
// (tools/zrrt/zrrt_view.h) lie exactly over the framework's own objects.
#include <gtest/gtest.h>

#include "Rts/Asio/ZR_rts_asio_win32.h"
#include "Rts/ZR_rts.h"
#include "zrrt_view.h"

namespace {

template <class A, class B>
ptrdiff_t offset(const A* base, const B* field) {
  return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(base);
}

class Probe : public ZR_Rts {
 public:
  Probe() : ZR_Rts("probe") {}
};

TEST(OutsideView, RecordsLieOverTheFrameworksObjects) {
  Probe rts;
  const zrrt::Rts* view = reinterpret_cast<const zrrt::Rts*>(static_cast<const ZR_Rts*>(&rts));
  EXPECT_EQ(sizeof(zrrt::Rts), sizeof(ZR_Rts));
  EXPECT_EQ(offset(view, &view->current), offset(&rts, &rts.current));
  EXPECT_EQ(offset(view, &view->modes), offset(&rts, &rts.modes));
  EXPECT_EQ(offset(view, &view->flag), offset(&rts, &rts.flag));
  EXPECT_EQ(offset(view, view->name), offset(&rts, rts.name));
  EXPECT_EQ(offset(view, &view->inputs), offset(&rts, &rts.inputs));
  EXPECT_EQ(offset(view, &view->outputs), offset(&rts, &rts.outputs));
  EXPECT_EQ(offset(view, &view->modes.count), offset(&rts, &rts.modes.count));
  EXPECT_STREQ(view->name, "probe");

  ZR_Rts::Mode mode(48000, 16, 480, 2);
  const zrrt::Mode* m = reinterpret_cast<const zrrt::Mode*>(&mode);
  EXPECT_EQ(sizeof(zrrt::Mode), sizeof(ZR_Rts::Mode));
  EXPECT_EQ(m->rate, 48000);
  EXPECT_EQ(m->frames, 480);
  EXPECT_EQ(m->bits, 16);
  EXPECT_EQ(m->channels, 2);
  EXPECT_STREQ(m->description, " 48.0 kHz, 16 bit, stereo");

  ZR_Rts::Chan chan("Left", 0x1004, 480);
  unsigned char sample[4];
  chan.data = sample;
  const zrrt::Chan* c = reinterpret_cast<const zrrt::Chan*>(&chan);
  EXPECT_EQ(sizeof(zrrt::Chan), sizeof(ZR_Rts::Chan));
  EXPECT_STREQ(c->name, "Left");
  EXPECT_EQ(c->data, sample);
  EXPECT_EQ(c->count, 480);
  EXPECT_EQ(c->format, 0x1004u);
  // An ASIO channel is a channel with the driver's number behind it.
  ZR_Rts_Asio::Chan asio("In 1", 0x2004, 64, 7);
  EXPECT_EQ(offset(&asio, &asio.number), static_cast<ptrdiff_t>(sizeof(ZR_Rts::Chan)));
  EXPECT_EQ(static_cast<ZR_Rts::Chan*>(&asio), reinterpret_cast<ZR_Rts::Chan*>(&asio));
}

// The operations' table: zrrt's calls reach the framework's overrides.
TEST(OutsideView, OperationsTableInSlotOrder) {
  struct Counting : ZR_Rts {
    Counting() : ZR_Rts("count") {}
    std::string calls;
    ZR_error init() override { return calls += "i", ZR_OK; }
    ZR_error exit() override { return calls += "e", ZR_OK; }
    ZR_error mode(Mode* m) override { return calls += m ? "M" : "m", ZR_OK; }
    ZR_error free() override { return calls += "f", ZR_OK; }
    ZR_error setFlag() override { return calls += "s", ZR_OK; }
    ZR_error clearFlag() override { return calls += "c", ZR_OK; }
    ZR_error idle() override { return calls += "d", ZR_OK; }
  } rts;
  // Handed over through a volatile slot, as zrrt gets its systems from the
  // module: the compiler must call through the object's own table.
  static void* volatile handedOver;
  handedOver = static_cast<ZR_Rts*>(&rts);
  zrrt::Rts* view = static_cast<zrrt::Rts*>(handedOver);
  EXPECT_EQ(view->init(), ZR_OK);
  view->exit();
  view->mode(nullptr);
  view->free();
  view->setFlag();
  view->clearFlag();
  view->idle();
  EXPECT_EQ(rts.calls, "iemfscd");
}

}  // namespace
