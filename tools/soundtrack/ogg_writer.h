// Ogg Vorbis encoding of rendered sound, in memory or to a file, and decoding back to check the result.
#pragma once
#include <cstdint>
#include <vector>

namespace hovetra::soundtrack {

// Encodes `frames` frames of interleaved samples (-1..1) at VBR `quality` (-0.1..1). The same input
// always gives the same bytes: the stream serial number is fixed. False when the encoder refuses.
bool encode_ogg_vorbis(const float *samples, long frames, int channels, int rate, float quality,
                       std::vector<uint8_t> *out);
// The same, written to `path`; false when encoding or writing fails.
bool write_ogg_vorbis(const char *path, const float *samples, long frames, int channels, int rate,
                      float quality);

// Decodes an Ogg Vorbis stream held in memory into interleaved float samples (not clipped, so peaks
// above full scale show). False when it does not decode.
bool decode_ogg_vorbis(const std::vector<uint8_t> &bytes, std::vector<float> *samples, int *channels,
                       int *rate);

} // namespace hovetra::soundtrack
