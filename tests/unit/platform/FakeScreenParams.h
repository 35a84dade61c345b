#pragma once

// The parameters of a stream that plays a monitor for the portal tests, built in C: the
// builder's macros are C.
#include <spa/pod/pod.h>

#ifdef __cplusplus
extern "C" {
#endif

// A 32-bit blue-first picture of `width` x `height` pixels at a rate that follows the frames.
const struct spa_pod* FakeScreenFormat(void* storage, unsigned size, int width, int height);
// Buffers in shared memory of `stride` x `height` bytes each.
const struct spa_pod* FakeScreenBuffers(void* storage, unsigned size, int stride, int height);

#ifdef __cplusplus
}
#endif
