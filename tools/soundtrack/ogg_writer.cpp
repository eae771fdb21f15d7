// Ogg Vorbis encoding of rendered sound with libvorbisenc, in memory or to a file; decoding with vorbisfile.
#include "tools/soundtrack/ogg_writer.h"

#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS // only ov_open_callbacks is used
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hovetra::soundtrack {
namespace {

constexpr int STREAM_SERIAL = 0x48565452; // fixed, so that builds are byte-identical
constexpr long CHUNK = 4096;              // frames handed to the encoder at a time

// A page's header and body are separate buffers; written one after the other they form the page as
// stored in the file.
void append_page(const ogg_page &page, std::vector<uint8_t> *out) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Moves every finished packet into the Ogg stream and every full page into `out`.
void drain(vorbis_dsp_state *dsp, vorbis_block *block, ogg_stream_state *os, std::vector<uint8_t> *out) {
    ogg_packet packet;
    ogg_page page;
    // blockout yields 1 while a full block is ready; analysis with a null packet leaves the packet
    // to the bitrate manager, which releases it through flushpacket; pageout emits only full
    // pages, so a partial page waits for a later call or a flush.
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        vorbis_analysis(block, nullptr);
        vorbis_bitrate_addblock(block);
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(os, &packet);
            while (ogg_stream_pageout(os, &page)) append_page(page, out);
        }
    }
}

// A byte buffer read through vorbisfile's callbacks.
struct Reader {
    // Borrowed: the vector must outlive the OggVorbis_File reading it; `at` is the next byte to
    // hand out.
    const std::vector<uint8_t> *bytes;
    size_t at = 0;
};

size_t read_bytes(void *to, size_t size, size_t count, void *source) {
    auto *r = static_cast<Reader *>(source);
    // Copies no more than is left, so a read at the end returns 0, which vorbisfile takes as end
    // of stream.
    size_t n = std::min(size * count, r->bytes->size() - r->at);
    std::memcpy(to, r->bytes->data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}

} // namespace

bool decode_ogg_vorbis(const std::vector<uint8_t> &bytes, std::vector<float> *samples, int *channels,
                       int *rate) {
    samples->clear();
    Reader reader{&bytes};
    // With no close callback, clearing the file leaves the caller's buffer untouched.
    ov_callbacks callbacks = {read_bytes, nullptr, nullptr, nullptr}; // not seekable: read once, in order
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) return false;
    const vorbis_info *info = ov_info(&file, -1);
    *channels = info->channels;
    *rate = static_cast<int>(info->rate);
    bool ok = true;
    for (;;) {
        float **pcm = nullptr;
        int section = 0;
        // n is frames per channel, at most 4096, in planar buffers pcm[channel][frame]; 0 ends the
        // stream, a negative value is an error, and a section other than 0 (a second chained
        // stream) fails the decode.
        long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0 || section != 0) {
            ok = false;
            break;
        }
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < *channels; ++c) samples->push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return ok;
}

bool encode_ogg_vorbis(const float *samples, long frames, int channels, int rate, float quality,
                       std::vector<uint8_t> *out) {
    out->clear();
    vorbis_info info;
    vorbis_info_init(&info);
    // The encoder refuses channel, rate and quality combinations it has no mode for; info is
    // cleared before leaving.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Morv-Quintaleb");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state os;
    ogg_stream_init(&os, STREAM_SERIAL);

    ogg_packet header, header_comment, header_code;
    // The identification, comment and codebook headers enter the stream first; decoders need all
    // three before any audio packet.
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comment);
    ogg_stream_packetin(&os, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) append_page(page, out); // audio starts on a fresh page

    // Frames go in CHUNK at a time: 10000 frames give chunks of 4096, 4096 and 1808.
    for (long start = 0; start < frames; start += CHUNK) {
        long n = frames - start < CHUNK ? frames - start : CHUNK;
        // The analysis buffer is planar, one array per channel, so the copy below deinterleaves.
        float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        const float *in = samples + start * channels;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) buffer[c][i] = in[i * channels + c];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain(&dsp, &block, &os, out);
    }
    // Writing 0 frames marks the end; the last drain and the flush after it emit the remaining
    // packets and the final partial page.
    vorbis_analysis_wrote(&dsp, 0); // end of stream
    drain(&dsp, &block, &os, out);
    while (ogg_stream_flush(&os, &page)) append_page(page, out);

    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

bool write_ogg_vorbis(const char *path, const float *samples, long frames, int channels, int rate,
                      float quality) {
    std::vector<uint8_t> bytes;
    // The whole stream is encoded in memory first, so no file is opened when encoding fails.
    if (!encode_ogg_vorbis(samples, frames, channels, rate, quality, &bytes)) return false;
    std::FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose can fail while flushing buffered bytes, so its result counts too; it runs even after
    // a failed fwrite, so the file is closed on every path.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace hovetra::soundtrack
