// A crafted Ogg Vorbis stream, written bit by bit: its headers parse, but its
// one codebook holds three one-bit codes (more than a code tree can hold), so
// the decoder set-up fails at the first read. libvorbis 1.3.7 keeps the
// half-made codebooks after that failure; a seek asked of the stream then
// sets the decoder up again from them, and decoding (in the seek or the read
// after it) divides by zero.
// The engine must never seek in a stream that has failed a read.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <vector>

namespace hs::testing {

inline std::vector<uint8_t> CraftedOggWithBrokenCodebook(int audioPackets = 200) {
    oggpack_buffer b;
    auto text = [&](const char* s) {
        while (*s) oggpack_write(&b, static_cast<unsigned char>(*s++), 8);
    };
    auto finish = [&] {
        std::vector<uint8_t> v(oggpack_get_buffer(&b), oggpack_get_buffer(&b) + oggpack_bytes(&b));
        oggpack_writeclear(&b);
        return v;
    };
    // Identification: mono, 44.1 kHz, both block sizes 256.
    oggpack_writeinit(&b);
    oggpack_write(&b, 1, 8);
    text("vorbis");
    oggpack_write(&b, 0, 32);
    oggpack_write(&b, 1, 8);
    oggpack_write(&b, 44100, 32);
    for (int i = 0; i < 3; ++i) oggpack_write(&b, 0, 32);
    oggpack_write(&b, 8, 4);
    oggpack_write(&b, 8, 4);
    oggpack_write(&b, 1, 1);
    std::vector<uint8_t> id = finish();
    // Comments: a vendor and an endless loop over the whole file.
    oggpack_writeinit(&b);
    oggpack_write(&b, 3, 8);
    text("vorbis");
    oggpack_write(&b, 4, 32);
    text("hs-t");
    oggpack_write(&b, 1, 32);
    oggpack_write(&b, 11, 32);
    text("LOOPSTART=0");
    oggpack_write(&b, 1, 1);
    std::vector<uint8_t> comment = finish();
    // Set-up: one codebook (dimension 1, three entries, every code one bit
    // long, no values), one floor of type 1 without partitions, one residue
    // of type 0 over samples 0..127 whose classes come from that codebook,
    // one mapping, one short-block mode.
    oggpack_writeinit(&b);
    oggpack_write(&b, 5, 8);
    text("vorbis");
    oggpack_write(&b, 0, 8);
    oggpack_write(&b, 0x564342, 24);
    oggpack_write(&b, 1, 16);
    oggpack_write(&b, 3, 24);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, 0, 1);
    for (int i = 0; i < 3; ++i) oggpack_write(&b, 0, 5);
    oggpack_write(&b, 0, 4);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 1, 16);
    oggpack_write(&b, 0, 5);
    oggpack_write(&b, 0, 2);
    oggpack_write(&b, 8, 4);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 24);
    oggpack_write(&b, 128, 24);
    oggpack_write(&b, 31, 24);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 0, 8);
    oggpack_write(&b, 0, 3);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, 0, 2);
    for (int i = 0; i < 3; ++i) oggpack_write(&b, 0, 8);
    oggpack_write(&b, 0, 6);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 8);
    oggpack_write(&b, 1, 1);
    std::vector<uint8_t> setup = finish();

    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::vector<uint8_t> out;
    auto flush = [&] {
        ogg_page og;
        while (ogg_stream_flush(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    long packetNo = 0;
    auto put = [&](std::vector<uint8_t>& data, bool bos, bool eos, ogg_int64_t granule) {
        ogg_packet p{};
        p.packet = data.data();
        p.bytes = long(data.size());
        p.b_o_s = bos;
        p.e_o_s = eos;
        p.granulepos = granule;
        p.packetno = packetNo++;
        ogg_stream_packetin(&os, &p);
    };
    put(id, true, false, 0);
    flush();
    put(comment, false, false, 0);
    put(setup, false, false, 0);
    flush();
    // Audio packets: mode 0, a floor that is not zero (two 8-bit values), then
    // residue bits. Each short block after the first gives 128 samples.
    for (int i = 0; i < audioPackets; ++i) {
        oggpack_writeinit(&b);
        oggpack_write(&b, 0, 1);
        oggpack_write(&b, 1, 1);
        oggpack_write(&b, 100, 8);
        oggpack_write(&b, 100, 8);
        for (int k = 0; k < 8; ++k) oggpack_write(&b, 0, 8);
        std::vector<uint8_t> audio = finish();
        put(audio, false, i == audioPackets - 1, ogg_int64_t(i) * 128);
        if (i % 20 == 19) flush();
    }
    flush();
    ogg_stream_clear(&os);
    return out;
}

}  // namespace hs::testing
