/*
 * Drives wave device 0 for input and output through a single instance created by classInit. init
 * probes formats by opening and closing the devices. mode opens both devices, lays every buffer
 * into one allocation, queues the eight input buffers and starts recording. Each buffer the input
 * device returns reaches inputCallback, which under lock, while a mode runs, hands it to serve:
 * the buffer is queued again, the channels point into it and an output buffer, the processing
 * function runs and the output is queued as ZR_rtsWavePlan decides. free clears the running mode
 * under that lock, waits for queued inputs to drain, then stops, unprepares and closes.
 */
#include "Rts/ZR_rts_win32.h"

#include <cstdlib>
#include <cstring>
#include <new>

ZR_Chain ZR_Rts_Win32::classList;

namespace {

// Replaced on every classInit call; serve calls it once per returned input buffer, after pointing
// the channels at the current buffers.
void (*processFunction)() = nullptr;
ZR_Rts_Win32* theInstance = nullptr;

const DWORD kOpenFlags = WAVE_MAPPED | WAVE_FORMAT_DIRECT;
const char* const kOutputNames[] = {"Left front", "Right front", "Left back", "Right back"};
const DWORD kDrainTimeout = 10000;  // ms
const int kAttempts = 10;
const DWORD kRetryPause = 500;  // ms

// Runs a device call until it succeeds, at most ten times, 500 ms apart.
template <class Call>
bool withRetries(Call call) {
  for (int attempt = 1;; ++attempt) {
    if (call() == MMSYSERR_NOERROR) return true;
    if (attempt == kAttempts) return false;
    Sleep(kRetryPause);
  }
}

bool isDone(const WAVEHDR& h) {
  DWORD flags;
  __atomic_load(&h.dwFlags, &flags, __ATOMIC_ACQUIRE);  // written by the device's thread
  return flags & WHDR_DONE;
}

}  // namespace

ZR_Rts_Win32::ZR_Rts_Win32()
    : ZR_Rts("Windows"),
      outBuf(),
      inBuf(),
      inHdr(),
      outHdr(),
      wfx(),
      hIn(nullptr),
      hOut(nullptr),
      slots(),
      classLink(this),
      listLink(this),
      drained(nullptr),
      block(nullptr),
      spare(nullptr),
      inQueued(0),
      started(false) {
  InitializeCriticalSection(&lock);
  // Each header's dwUser points at its slot, which is how the static callbacks find the instance
  // and the buffer index.
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) slots[i] = {this, i};
}

ZR_error ZR_Rts_Win32::classInit(void (*process)()) {
  processFunction = process;
  if (theInstance) return ZR_OK;  // one instance, however often this runs
  theInstance = new (std::nothrow) ZR_Rts_Win32();
  if (!theInstance) return ZR_ERROR_MEMORY_CANNOT_ALLOCATE;
  classList.insert(&theInstance->classLink);
  ZR_Rts_instances.insert(&theInstance->listLink);
  return ZR_OK;
}

void ZR_Rts_Win32::setFormat(int32_t rate, int32_t bits, int32_t channels) {
  wfx = WAVEFORMATEX();
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<WORD>(channels);
  wfx.nSamplesPerSec = static_cast<DWORD>(rate);
  wfx.wBitsPerSample = static_cast<WORD>(bits);
  // Bytes per frame: e.g. stereo 16 bit gives 4, and at 48000 Hz that is 192000 bytes per second.
  wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wfx.nAvgBytesPerSec = static_cast<DWORD>(rate) * wfx.nBlockAlign;
  wfx.cbSize = 0;
}

// Probes by opening device 0 with no callback and closing it at once; wfx is left holding the
// probed format.
bool ZR_Rts_Win32::opens(bool input, int32_t rate, int32_t bits, int32_t channels) {
  setFormat(rate, bits, channels);
  if (input) {
    HWAVEIN h = nullptr;
    if (waveInOpen(&h, 0, &wfx, 0, 0, kOpenFlags | CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    waveInClose(h);
  } else {
    HWAVEOUT h = nullptr;
    if (waveOutOpen(&h, 0, &wfx, 0, 0, kOpenFlags | CALLBACK_NULL) != MMSYSERR_NOERROR) return false;
    waveOutClose(h);
  }
  return true;
}

// Static adapter so ZR_rtsWaveListModes can reach opens through a plain function pointer, with the
// instance as context.
bool ZR_Rts_Win32::accepts(void* self, bool input, int32_t rate, int32_t bits, int32_t channels) {
  return static_cast<ZR_Rts_Win32*>(self)->opens(input, rate, bits, channels);
}

ZR_error ZR_Rts_Win32::init() {
  ZR_Rts::init();
  ZR_rtsWaveListModes(modes, accepts, this);
  // Both inputs get their format and count only when a mode starts, in layOutBuffers.
  inputs.insert(&(new Chan("Left", 0, 0))->link);
  inputs.insert(&(new Chan("Right", 0, 0))->link);
  return ZR_OK;
}

ZR_error ZR_Rts_Win32::mode(Mode* m) {
  if (!ownsMode(m)) return ZR_ERROR_AUDIO;
  // Anything left from an earlier start, running or failed, is torn down first; if it cannot be,
  // the new mode is not entered.
  if (running() || outputs.count || hIn || hOut || block) {
    ZR_error e = free();
    if (e != ZR_OK) return e;  // the devices are still open
  }
  ZR_Rts::mode(m);
  ZR_error e = openAndStart(m);
  // What failed to start is closed again; `current` stays on the mode.
  if (e != ZR_OK) {
    // Running is cleared around stopAndClose so the input callback does not serve a half-open
    // device; outputs are deleted only once the devices really closed.
    setRunning(nullptr);
    if (stopAndClose() == ZR_OK) ZR_Rts_deleteAll<Chan>(outputs);
    setRunning(m);
  }
  return e;
}

ZR_error ZR_Rts_Win32::openAndStart(Mode* m) {
  // Manual-reset event, created once and kept across starts; free waits on it for queued input to
  // drain.
  if (!drained) drained = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!drained) return ZR_ERROR_MEMORY_CANNOT_ALLOCATE;
  // Input always opens stereo and output with the mode's channel count; wfx is rebuilt between the
  // two opens.
  setFormat(m->rate, m->bits, 2);
  if (waveInOpen(&hIn, 0, &wfx, reinterpret_cast<DWORD_PTR>(inputCallback), 0, kOpenFlags | CALLBACK_FUNCTION) !=
      MMSYSERR_NOERROR) {
    hIn = nullptr;
    return ZR_ERROR_AUDIO_CANNOT_OPEN;
  }
  setFormat(m->rate, m->bits, m->channels);
  if (waveOutOpen(&hOut, 0, &wfx, reinterpret_cast<DWORD_PTR>(outputCallback), 0,
                  kOpenFlags | CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    hOut = nullptr;
    return ZR_ERROR_AUDIO_CANNOT_OPEN;
  }
  // From here on a failure leaves the devices open for mode to close.
  ZR_error e = layOutBuffers(m);
  if (e != ZR_OK) return e;
  // Reset before queuing so that a signal left by an earlier drain cannot end the next wait early.
  ResetEvent(drained);
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) {
    if (waveInAddBuffer(hIn, &inHdr[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return ZR_ERROR_AUDIO;
    inQueued |= 1u << i;
  }
  if (waveInStart(hIn) != MMSYSERR_NOERROR) return ZR_ERROR_AUDIO;
  started = true;
  return ZR_OK;
}

// One block: eight output buffers of `channels` interleaved channels, the
// spare output buffer, eight stereo input buffers.  Every header is
// prepared here once and stays prepared until the devices close.
ZR_error ZR_Rts_Win32::layOutBuffers(Mode* m) {
  // E.g. 16 bit, 480 frames, 4 channels: B is 960, outSize 3840, inSize 1920, and the block is 8 ×
  // 5760 + 3840 = 49920 bytes, with spare last.
  const size_t bytes = static_cast<size_t>(m->bits / 8);
  const size_t B = bytes * static_cast<size_t>(m->frames);  // one channel of one buffer
  const size_t outSize = B * static_cast<size_t>(m->channels), inSize = 2 * B;
  block = static_cast<unsigned char*>(std::calloc(ZR_RTS_WAVE_BUFFERS * (outSize + inSize) + outSize, 1));
  if (!block) return ZR_ERROR_MEMORY_CANNOT_ALLOCATE;
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) {
    outBuf[i] = block + i * outSize;
    inBuf[i] = block + ZR_RTS_WAVE_BUFFERS * outSize + i * inSize;
  }
  spare = block + ZR_RTS_WAVE_BUFFERS * (outSize + inSize);
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) {
    inHdr[i] = WAVEHDR();
    inHdr[i].lpData = reinterpret_cast<LPSTR>(inBuf[i]);
    inHdr[i].dwBufferLength = static_cast<DWORD>(inSize);
    inHdr[i].dwUser = reinterpret_cast<DWORD_PTR>(&slots[i]);
    outHdr[i] = WAVEHDR();
    outHdr[i].lpData = reinterpret_cast<LPSTR>(outBuf[i]);
    outHdr[i].dwBufferLength = static_cast<DWORD>(outSize);
    outHdr[i].dwUser = reinterpret_cast<DWORD_PTR>(&slots[i]);
    outHdr[i].dwLoops = 1;
    if (waveInPrepareHeader(hIn, &inHdr[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveOutPrepareHeader(hOut, &outHdr[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
      return ZR_ERROR_AUDIO;
    outHdr[i].dwFlags |= WHDR_DONE;  // free until written
  }
  // Samples are interleaved, so a channel's stride is one frame: stereo 24 bit input gives stride
  // 6, bits 24.
  const uint32_t inFormat = ZR_rtsFormat(2 * bytes, m->bits), outFormat = ZR_rtsFormat(m->channels * bytes, m->bits);
  ZR_CHAIN_FOR(Chan, in, inputs) {
    in->format = inFormat;
    in->count = m->frames;
  }
  for (int k = 0; k < m->channels; ++k) {
    const char* name = k < 4 ? kOutputNames[k] : "";
    outputs.insert(&(new Chan(name, outFormat, m->frames))->link);
  }
  return ZR_OK;
}

ZR_error ZR_Rts_Win32::free() {
  if (!hIn && !hOut && !block) return ZR_Rts::free();  // nothing open
  // From here on the callback only collects the input buffers coming back.
  EnterCriticalSection(&lock);
  setRunning(nullptr);
  // Only wait while input buffers are still queued; the callback sets drained when the last one
  // comes back with running cleared.
  bool waiting = started && inQueued != 0;
  LeaveCriticalSection(&lock);
  if (waiting) WaitForSingleObject(drained, kDrainTimeout);
  ZR_error e = stopAndClose();
  if (e != ZR_OK) return e;  // the devices may still use the buffers: keep them
  ZR_Rts::free();
  ZR_CHAIN_FOR(Chan, in, inputs) in->data = nullptr;
  return ZR_OK;
}

ZR_error ZR_Rts_Win32::stopAndClose() {
  if (hIn) {
    // Each step returns on failure with the handles it has not closed still set, so a later free
    // can try again.
    if (started && !withRetries([&] { return waveInStop(hIn); })) return ZR_ERROR_AUDIO_CANNOT_INPUT_STOP;
    waveInReset(hIn);  // returns whatever the device still holds
  }
  if (hOut && !withRetries([&] { return waveOutReset(hOut); })) return ZR_ERROR_AUDIO_CANNOT_OUTPUT_RESET;
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) {
    if (hIn && (inHdr[i].dwFlags & WHDR_PREPARED)) waveInUnprepareHeader(hIn, &inHdr[i], sizeof(WAVEHDR));
    if (hOut && (outHdr[i].dwFlags & WHDR_PREPARED)) waveOutUnprepareHeader(hOut, &outHdr[i], sizeof(WAVEHDR));
  }
  if (hIn && !withRetries([&] { return waveInClose(hIn); })) return ZR_ERROR_AUDIO_CANNOT_INPUT_CLOSE;
  hIn = nullptr;
  started = false;
  inQueued = 0;
  if (hOut && !withRetries([&] { return waveOutClose(hOut); })) return ZR_ERROR_AUDIO_CANNOT_OUTPUT_CLOSE;
  hOut = nullptr;
  std::free(block);
  block = spare = nullptr;
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i) inBuf[i] = outBuf[i] = nullptr;
  return ZR_OK;
}

// On the device's callback thread.
void CALLBACK ZR_Rts_Win32::inputCallback(HWAVEIN, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  // Only returned input buffers matter; other input messages are ignored.
  if (message != WIM_DATA || !param1) return;
  const Slot* slot = reinterpret_cast<const Slot*>(reinterpret_cast<WAVEHDR*>(param1)->dwUser);
  if (!slot || !slot->owner) return;
  ZR_Rts_Win32* self = slot->owner;
  EnterCriticalSection(&self->lock);
  self->inQueued &= ~(1u << slot->index);
  if (self->running()) {
    self->serve(slot->index);
  } else if (self->inQueued == 0) {
    SetEvent(self->drained);
  }
  LeaveCriticalSection(&self->lock);
}

void CALLBACK ZR_Rts_Win32::outputCallback(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// Input buffer `index` came back full: queue it again, run the processing
// function over it and queue its output (under `lock`, while running).
void ZR_Rts_Win32::serve(int index) {
  // Queued again first so recording continues while the block is processed; if that fails, its bit
  // stays clear and the drain does not wait for it.
  if (waveInAddBuffer(hIn, &inHdr[index], sizeof(WAVEHDR)) == MMSYSERR_NOERROR) inQueued |= 1u << index;
  const int bytes = current->bits / 8;
  int k = 0;
  // Channel k starts k samples into the interleaved buffer.
  ZR_CHAIN_FOR(Chan, in, inputs) in->data = inBuf[index] + bytes * k++;
  uint32_t doneMask = 0;
  for (int i = 0; i < ZR_RTS_WAVE_BUFFERS; ++i)
    if (isDone(outHdr[i])) doneMask |= 1u << i;
  ZR_RtsWavePlan plan = ZR_rtsWavePlan(doneMask);
  // With fewer than two free output buffers the block goes to spare, which is never queued.
  unsigned char* out = plan.first >= 0 ? outBuf[plan.first] : spare;
  k = 0;
  ZR_CHAIN_FOR(Chan, o, outputs) o->data = out + bytes * k++;
  if (processFunction) processFunction();
  if (plan.first >= 0) queueOutput(plan.first);
  if (plan.second >= 0) queueOutput(plan.second);
}

void ZR_Rts_Win32::queueOutput(int index) {
  WAVEHDR& h = outHdr[index];
  // Overwriting dwFlags drops WHDR_DONE, so isDone reports the buffer busy until the device
  // returns it.
  h.dwFlags = WHDR_PREPARED | WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 1;
  if (waveOutWrite(hOut, &h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) h.dwFlags |= WHDR_DONE;  // still free
}
