#pragma once

// The stream parameters the program offers PipeWire, built in C: the builder's macros are C.
#include <spa/pod/pod.h>

#ifdef __cplusplus
extern "C" {
#endif

// Each builds its parameter into `storage` (of `size` bytes) and returns it there.
// The raw video formats the program reads (32-bit, blue-first or red-first), at any size and
// rate.
const struct spa_pod* TabrovoVideoFormats(void* storage, unsigned size);
// Buffers in memory the program can map (no DMA-BUF), at least `count` of them, so that one
// can stay with the program as the newest frame while the stream goes on.
const struct spa_pod* TabrovoMappableBuffers(void* storage, unsigned size, int count);
// Whether `param` is a raw video format, and then its size and format (SPA_VIDEO_FORMAT_*).
int TabrovoParseVideoFormat(const struct spa_pod* param, unsigned* width, unsigned* height,
                            unsigned* format);

#ifdef __cplusplus
}
#endif
