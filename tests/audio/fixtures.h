// Test tones on disk (see data/README.md), Ogg page surgery, and temporary files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace hovetra::fixtures {

inline std::string data_path(const char *name) {
    return std::string(HOVETRA_SOURCE_DIR "/tests/audio/data/") + name;
}

inline std::vector<uint8_t> read_bytes(const std::string &path) {
    std::vector<uint8_t> bytes;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return bytes;
}

// A name in the temporary directory that no other test uses: CTest runs the tests side by side.
inline std::string temp_path(const char *name) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string owner = test ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
    return std::string(::testing::TempDir()) + "hovetra." + owner + name;
}

// A file holding `bytes`, removed when the object goes.
struct TempFile {
    std::string path;
    TempFile(std::string where, const std::vector<uint8_t> &bytes) : path(std::move(where)) {
        if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// Ogg page checksum (polynomial 0x04c11db7, no reflection) over a page whose crc field is zero.
inline uint32_t ogg_crc(const uint8_t *page, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint32_t>(page[i]) << 24;
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

struct Page {
    size_t at, length;
};

inline std::vector<Page> ogg_pages(const std::vector<uint8_t> &bytes) {
    std::vector<Page> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size()) {
        size_t segments = bytes[at + 26], body = 0;
        for (size_t s = 0; s < segments && at + 27 + s < bytes.size(); ++s) body += bytes[at + 27 + s];
        pages.push_back({at, 27 + segments + body});
        at += 27 + segments + body;
    }
    return pages;
}

// Recomputes the checksum of the page at `at`, so damage inside it passes the container check.
inline void reseal_page(std::vector<uint8_t> &bytes, const Page &page) {
    for (int i = 22; i < 26; ++i) bytes[page.at + i] = 0;
    uint32_t crc = ogg_crc(bytes.data() + page.at, page.length);
    for (int i = 0; i < 4; ++i) bytes[page.at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

// One Ogg page holding one whole packet.
inline void append_page(std::vector<uint8_t> &out, const std::vector<uint8_t> &packet, uint8_t flags,
                        uint64_t granule, uint32_t serial, uint32_t sequence) {
    std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
    for (int i = 0; i < 8; ++i) page.push_back(static_cast<uint8_t>(granule >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(serial >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(sequence >> (8 * i)));
    for (int i = 0; i < 4; ++i) page.push_back(0);
    size_t size = packet.size();
    page.push_back(static_cast<uint8_t>(size / 255 + 1));
    for (size_t i = 0; i < size / 255; ++i) page.push_back(255);
    page.push_back(static_cast<uint8_t>(size % 255));
    page.insert(page.end(), packet.begin(), packet.end());
    size_t at = out.size();
    out.insert(out.end(), page.begin(), page.end());
    reseal_page(out, {at, page.size()});
}

} // namespace hovetra::fixtures
