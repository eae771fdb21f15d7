// Ogg Vorbis encoding of rendered sound with libvorbisenc, in memory or to a file.
#include "tools/soundtrack/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>

namespace hovetra::soundtrack {
namespace {

constexpr int STREAM_SERIAL = 0x48565452; // fixed, so that builds are byte-identical
constexpr long CHUNK = 4096;              // frames handed to the encoder at a time

void append_page(const ogg_page &page, std::vector<uint8_t> *out) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Moves every finished packet into the Ogg stream and every full page into `out`.
void drain(vorbis_dsp_state *dsp, vorbis_block *block, ogg_stream_state *os, std::vector<uint8_t> *out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(dsp, block) == 1) {
        vorbis_analysis(block, nullptr);
        vorbis_bitrate_addblock(block);
        while (vorbis_bitrate_flushpacket(dsp, &packet)) {
            ogg_stream_packetin(os, &packet);
            while (ogg_stream_pageout(os, &page)) append_page(page, out);
        }
    }
}

} // namespace

bool encode_ogg_vorbis(const float *samples, long frames, int channels, int rate, float quality,
                       std::vector<uint8_t> *out) {
    out->clear();
    vorbis_info info;
    vorbis_info_init(&info);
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
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comment);
    ogg_stream_packetin(&os, &header_code);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) append_page(page, out); // audio starts on a fresh page

    for (long start = 0; start < frames; start += CHUNK) {
        long n = frames - start < CHUNK ? frames - start : CHUNK;
        float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        const float *in = samples + start * channels;
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) buffer[c][i] = in[i * channels + c];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain(&dsp, &block, &os, out);
    }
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
    if (!encode_ogg_vorbis(samples, frames, channels, rate, quality, &bytes)) return false;
    std::FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace hovetra::soundtrack
