// Writes the seeds hstool does not make:
//   seed_writer crafted-ogg OUT: the Ogg stream whose decoder cannot be set
//     up (it must fail, never seek);
//   seed_writer display-settings: the display settings a player chose, saved
//     where the game keeps them ($XDG_CONFIG_HOME);
//   seed_writer choice-records OUT: a choice menu open on three entries (a
//     variable, a jump, a script) and a backlog ring with a message and a
//     choice list, as a slot save holds them one after the other;
//   seed_writer pieces OUT PIECE...: an input of the targets that take several
//     files at once, each piece a 32-bit length and its bytes; a PIECE is a
//     file, or hex:BYTES for bytes given here;
//   seed_writer picture OUT yip|msk|yap WxH[@X,Y]...: an image container of
//     banded frames (24-bit picture, 8-bit mask or alpha picture), frames
//     after the first placed at X,Y;
//   seed_writer records OUTDIR ANM: one input of saved_records_fuzz per
//     record (record_kinds.h), the layer animation's made from the ".anm"
//     file ANM;
//   seed_writer effect-block player|ticker OUT: the effect-animation
//     player's block of a slot save (an animation "fz" in two slots,
//     instances playing, delayed, held and fading), or an active ticker's.
//   seed_writer slot-save-patches OUT [plain|choice]: changes to a slot
//     save for its targets: the picture in front, a script offset, a call
//     depth, a balance; or none, to the save as it is or to the save made
//     over an open choice menu with its picture;
//   seed_writer system-file OUT KIND: an input of the system file's target:
//     the start of a system file with its play time, a system variable and a
//     read flag as a short file (KIND short), as the start of a whole file
//     (exact), of one a byte longer (long) or a megabyte longer (longer), as
//     a short file that cannot be put aside (kept); a pipe or a link in the
//     file's place (pipe, link).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/record_kinds.h"
#include "host/bytes.h"
#include "host/paths.h"
#include "platform/display_settings.h"
#include "state/effect_anim_record.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/image_map.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/message_transitions.h"
#include "tests/support/crafted_ogg.h"
#include "text/captions.h"
#include "text/message_pipeline.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "tools/writers/yip_writer.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (hs::WriteFileAtomic(path, bytes, &error)) return true;
    std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
    return false;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    if (hs::ReadWholeFile(path, out)) return true;
    std::fprintf(stderr, "seed_writer: cannot read %s\n", path.c_str());
    return false;
}

int EffectBlock(const std::string& kind, const std::string& out) {
    hs::ByteWriter player;
    for (int slot = 0; slot < hs::kEffectAnimResourceCount; ++slot) {
        hs::EffectAnimResourceEntry entry;
        entry.present = slot != 1;
        if (entry.present) std::strcpy(entry.name, "fz");
        hs::WriteRecord(player, entry);
    }
    for (int i = 0; i < hs::kEffectAnimInstanceCount; ++i) {
        hs::EffectAnimInstance e;
        e.active = i < 4;
        e.resource = i % 2 ? 2 : 0;
        e.x = 100 * i - 20;
        e.y = 40 * i;
        e.delayPending = i == 1;
        e.delayMs = i == 1 ? 300 : 0;
        e.holding = i >= 2;
        e.fadingOut = i == 3;
        e.fadeOutMs = i == 3 ? 250 : 0;
        e.frame = i == 2 ? 1 : 0;
        e.alpha = i == 3 ? 0.5 : 1.0;
        e.elapsed = 30 * i;
        e.loopsLeft = i == 0 ? -1 : 2;
        e.totalMs = 200;
        hs::WriteRecord(player, e);
    }
    hs::Ticker& t = hs::g_captions.ticker;
    t.x = 10;
    t.y = 500;
    t.active = 1;
    t.speed = 3;
    t.once = 0;
    std::strcpy(t.text, "news of the night");
    t.cellWidth = 12;
    t.cellHeight = 24;
    t.colorIndex = 15;
    t.specialFont = 0;
    t.rawWindowWidth = 400;
    hs::ByteWriter ticker;
    hs::SaveTickerState(ticker);
    if (kind != "player" && kind != "ticker") return 2;
    return Write(out, kind == "player" ? player.buffer() : ticker.buffer()) ? 0 : 1;
}

int Pieces(const std::string& out, int count, char** pieces) {
    std::vector<uint8_t> seed;
    for (int i = 0; i < count; ++i) {
        const std::string piece = pieces[i];
        std::vector<uint8_t> bytes;
        if (piece.rfind("hex:", 0) == 0) {
            for (size_t k = 4; k + 1 < piece.size(); k += 2)
                bytes.push_back(uint8_t(std::strtoul(piece.substr(k, 2).c_str(), nullptr, 16)));
        } else if (!ReadWhole(piece, bytes)) {
            return 1;
        }
        hs::ByteWriter w;
        w.u32(uint32_t(bytes.size()));
        seed.insert(seed.end(), w.buffer().begin(), w.buffer().end());
        seed.insert(seed.end(), bytes.begin(), bytes.end());
    }
    return Write(out, seed) ? 0 : 1;
}

// Bands a few pixels wide, in each plane a little apart: they pack small and
// still differ from frame to frame.
int Picture(const std::string& out, const std::string& kind, int count, char** sizes) {
    const bool mask = kind == "msk", alpha = kind == "yap";
    if (!mask && !alpha && kind != "yip") return 2;
    const int planes = mask ? 1 : alpha ? 4 : 3;
    std::vector<hs::YipSourceFrame> frames;
    for (int i = 0; i < count; ++i) {
        hs::YipSourceFrame f;
        if (std::sscanf(sizes[i], "%dx%d@%d,%d", &f.width, &f.height, &f.x, &f.y) < 2) return 2;
        f.planes.resize(size_t(f.width) * size_t(f.height) * size_t(planes));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x)
                    f.planes[(size_t(p) * f.height + y) * f.width + x] =
                        uint8_t(((x / 8 + y / 8 + p + i) % 8) * 36);
        if (mask) {
            f.palette.resize(hs::kYipPaletteSize);
            for (int v = 0; v < 256; ++v)
                for (int c = 0; c < 3; ++c) f.palette[size_t(v) * 4 + size_t(c)] = uint8_t(v);
        }
        frames.push_back(std::move(f));
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!hs::BuildYipContainer(alpha ? hs::kYapfTag : hs::kYipfTag, mask ? 8 : 24, frames, &bytes, &error)) {
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    return Write(out, bytes) ? 0 : 1;
}

// Each record as a game in the demo's first scene would have it.
int Records(const std::string& dir, const std::string& anmPath) {
    using hs::fuzz::RecordKind;
    bool ok = true;
    auto put = [&](RecordKind kind, int which, const std::vector<uint8_t>& record) {
        std::vector<uint8_t> seed{uint8_t(kind), uint8_t(which)};
        seed.insert(seed.end(), record.begin(), record.end());
        ok = Write(dir + "/record-" + std::to_string(int(kind)) + "-" + std::to_string(which), seed) && ok;
    };
    auto written = [](auto write) {
        hs::ByteWriter w;
        write(w);
        return w.buffer();
    };

    {
        auto m = std::make_unique<hs::MessageState>();
        hs::ResetMessageForNewText(*m, 0, 0, 0);
        std::strcpy(m->text, "{night:yoru}%CF00Fred%C0000 line\\nand a %TS001word%TE%K");
        std::strcpy(m->speaker, "guide");
        m->hasSpeaker = 1;
        hs::RunTextPipeline(*m);
        m->messageActive = 1;
        m->waitingForClick = 1;
        std::vector<uint8_t> bytes;
        hs::WriteRecord(bytes, *m);
        put(RecordKind::kMessageState, 0, bytes);
    }
    hs::LayerRecord background;
    background.visible = 1;
    background.frameMask = 1;
    std::strcpy(background.name, "sky");
    background.srcRect = hs::Rect{100, 0, 900, 600};
    background.dstRect = hs::Rect{0, 0, 800, 600};
    put(RecordKind::kLayer, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, background); }));
    hs::LayerRecord chara;
    chara.visible = 1;
    chara.frameMask = 1;
    std::strcpy(chara.name, "chara_a");
    chara.srcRect = hs::Rect{0, 0, 200, 300};
    chara.dstRect = hs::Rect{60, 240, 260, 540};
    chara.zoomed = 1;
    chara.scaleX = chara.scaleY = 1.25;
    chara.angle = 10.0;
    chara.tone = 3;
    put(RecordKind::kLayer, 1, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, chara); }));
    hs::SpriteOverlay overlay;
    overlay.shown = 1;
    overlay.offsetX = 150;
    overlay.offsetY = -20;
    std::strcpy(overlay.name, "mark");
    put(RecordKind::kSpriteOverlay, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, overlay); }));
    hs::FramePicture frame;
    frame.shown = 1;
    frame.layerIndex = 2;
    std::strcpy(frame.name, "chatwnd");
    put(RecordKind::kFramePicture, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, frame); }));
    hs::LayerDefaultTone tones;
    for (int k = 0; k < hs::kPictureLayerCount; ++k) tones.tone[k] = k * 3;
    put(RecordKind::kLayerDefaultTone, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, tones); }));
    hs::LayerZoomAnchors anchors;
    anchors.layerZoomAnchorMode = 1;
    anchors.layerZoomCentre = hs::Point{300, 200};
    put(RecordKind::kLayerZoomAnchors, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, anchors); }));
    hs::LayerTween tween;
    tween.active = 1;
    tween.easing = 1;
    tween.delay = 300;
    tween.start = 100000;
    put(RecordKind::kLayerTween, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, tween); }));
    hs::PictureView view;
    view.shown = 1;
    view.frameMask = 1;
    std::strcpy(view.name, "imap");
    view.pictureRect = view.srcRect = hs::Rect{0, 0, 400, 300};
    view.dstRect = hs::Rect{200, 150, 600, 450};
    view.srcMoving = 1;
    view.srcDx = 40;
    view.srcDuration = 1000;
    view.srcStart = 100000;
    put(RecordKind::kPictureView, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, view); }));
    {
        std::vector<uint8_t> anm;
        auto anim = std::make_unique<hs::LayerAnimation>();
        if (!ReadWhole(anmPath, anm) || !hs::ParseAnmFile(anm.data(), anm.size(), *anim)) {
            std::fprintf(stderr, "seed_writer: %s is no animation\n", anmPath.c_str());
            return 1;
        }
        hs::ComputeStepCounts(*anim);
        anim->states[0].running = 1;
        anim->states[0].step = 1;
        anim->states[0].startTime = 100000;
        put(RecordKind::kLayerAnimation, 4, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, *anim); }));
    }
    hs::TransitionLiveLayers live;
    live.overlayActive = 1;
    live.live[3] = 1;
    put(RecordKind::kTransitionLiveLayers, 0,
        written([&](hs::ByteWriter& w) { hs::WriteRecord(w, live); }));
    hs::RuleImage rule;
    rule.loaded = 1;
    std::strcpy(rule.name, "wipe");
    put(RecordKind::kRuleImage, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, rule); }));
    hs::SoundEffectChannel channel;
    channel.playing = 1;
    channel.loopForever = 1;
    channel.volume = 6;
    channel.pan = -300;
    std::strcpy(channel.name, "se01.ogg");
    put(RecordKind::kSoundEffectChannel, 0,
        written([&](hs::ByteWriter& w) { hs::WriteRecord(w, channel); }));
    hs::MusicRecord music;
    music.playing = 1;
    music.loopCount = -1;
    music.balance = 7;
    std::strcpy(music.name, "bgm01.ogg");
    put(RecordKind::kMusic, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, music); }));
    hs::CallStack stack;
    stack.depth = 1;
    stack.frames[0].readFlagScript = 1;
    stack.frames[0].returnOffset = 0;
    std::strcpy(stack.frames[0].name, "START");
    put(RecordKind::kCallStack, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, stack); }));
    {
        hs::FacePicture face;
        face.loaded = 1;
        std::strcpy(face.name, "face_a");
        std::vector<uint8_t> bytes;
        hs::WriteRecord(bytes, face);
        put(RecordKind::kFacePicture, 0, bytes);
    }
    {
        hs::ImageMapState map;
        map.loaded = 1;
        std::strcpy(map.tblName, "imap.tbl");
        put(RecordKind::kImageMap, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, map); }));
    }
    {
        hs::ChoiceMenuState menu;
        menu.open = 1;
        menu.count = menu.enabledCount = 2;
        for (int i = 0; i < 2; ++i) {
            menu.entries[i].enabled = 1;
            menu.entries[i].actionType = 3;
            menu.entries[i].id = uint16_t(10 + i);
            std::strcpy(menu.entries[i].text, i ? "south" : "north");
        }
        put(RecordKind::kChoiceMenu, 0, written([&](hs::ByteWriter& w) { hs::WriteRecord(w, menu); }));
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "crafted-ogg") == 0) {
        std::string error;
        if (hs::WriteFileAtomic(argv[2], hs::testing::CraftedOggWithBrokenCodebook(), &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "display-settings") == 0) {
        hs::DisplaySettings chosen;
        chosen.DisplayMode_Window = 7;
        hs::WindowSizeForStep(&chosen.Size_Window.Width, &chosen.Size_Window.Height, chosen.DisplayMode_Window);
        chosen.Size_Full = {1920, 1080};
        chosen.BackBuffer = {1024, 1024};
        chosen.KeepAspectRatio = 1;
        chosen.JoyPad = 2;
        return hs::SaveDisplaySettings(chosen) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "choice-records") == 0) {
        hs::ChoiceMenuState menu;
        menu.open = 1;
        menu.count = 3;
        menu.enabledCount = 3;
        const char* texts[3] = {"north", "south", "home"};
        for (int i = 0; i < 3; ++i) {
            hs::ChoiceEntry& e = menu.entries[i];
            e.enabled = 1;
            e.actionType = uint8_t(i == 0 ? 3 : i == 1 ? 6 : 7);
            e.subOperation = 2;
            e.variable = 50;
            e.value = 7;
            e.jumpOffset = 12;
            e.id = uint16_t(100 + i);
            std::strcpy(e.text, texts[i]);
        }
        std::strcpy(menu.entries[2].scriptName, "title");
        auto ring = std::make_unique<hs::BacklogRing>();
        ring->Reset();
        ring->count = 2;
        ring->writeIndex = 2;
        hs::BacklogEntry& message = ring->entries[0];
        std::strcpy(message.text, "line one\\nline two");
        std::strcpy(message.speaker, "guide");
        message.hasSpeaker = 1;
        message.lineCount = 2;
        message.appendedCount = 1;
        message.rubyCount = 1;
        hs::BacklogEntry& choice = ring->entries[1];
        choice.isChoice = 1;
        choice.choiceCount = choice.lineCount = 3;
        choice.pickedChoice = 1;
        for (int i = 0; i < 3; ++i) std::strcpy(choice.text + 61 * i, texts[i]);
        hs::ByteWriter w;
        hs::WriteRecord(w, menu);
        hs::WriteRecord(w, *ring);
        // Only the part a fuzz input reaches in reasonable time: the menu, the
        // ring's head and its first entries.
        const size_t reached = hs::SyncedSize<hs::ChoiceMenuState>() + 12 + 3 * hs::SyncedSize<hs::BacklogEntry>();
        std::vector<uint8_t> seed(w.buffer().begin(), w.buffer().begin() + std::ptrdiff_t(reached));
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "pieces") == 0) return Pieces(argv[2], argc - 3, argv + 3);
    if (argc >= 5 && std::strcmp(argv[1], "picture") == 0) {
        const int status = Picture(argv[2], argv[3], argc - 4, argv + 4);
        if (status != 2) return status;
    }
    if (argc == 4 && std::strcmp(argv[1], "records") == 0) return Records(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "effect-block") == 0) {
        const int status = EffectBlock(argv[2], argv[3]);
        if (status != 2) return status;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "slot-save-patches") == 0) {
        // Flags (1: the picture in front; 8: the save made over an open
        // choice menu, where the target knows it), then patches: 24-bit
        // offset scaled to the file, a length, the bytes. "plain": the save
        // as it is; "choice": over the menu, with its picture.
        const std::string variant = argc == 4 ? argv[3] : "";
        if (!variant.empty() && variant != "plain" && variant != "choice") {
            std::fprintf(stderr, "seed_writer: no such slot save seed: %s\n", variant.c_str());
            return 2;
        }
        const std::vector<uint8_t> seed =
            variant == "plain"    ? std::vector<uint8_t>{0}
            : variant == "choice" ? std::vector<uint8_t>{1 | 8}
                                  : std::vector<uint8_t>{1, 0x00, 0x00, 0x00, 1, 0x42, 0x10, 0x00, 0x00, 2, 0x10, 0x00};
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "system-file") == 0) {
        // The start of a system file: play time, a system variable, a read flag.
        std::vector<uint8_t> start(4 + 4000 + 1000 * 4 + 8, 0);
        hs::StoreU32(start.data(), 3600000);
        hs::StoreU16(start.data() + 4 + 2 * 500, 7);
        start[4004 + 3000 + 1] = 0x02;
        // What stands there (the target's first byte), then what it needs.
        const std::string kind = argv[3];
        std::vector<uint8_t> seed;
        if (kind == "short" || kind == "kept") {
            seed = {uint8_t(kind == "short" ? 0 : 3)};
        } else if (kind == "exact" || kind == "long" || kind == "longer") {
            // The bytes added: none, one, and 65535 times 16.
            seed = {uint8_t(kind == "longer" ? 1 | 4 : 1), uint8_t(kind == "exact" ? 0 : 0xFF),
                    uint8_t(kind == "longer" ? 0xFF : 0)};
            if (kind == "long") seed[1] = 1;
        } else if (kind == "pipe" || kind == "link") {
            seed = {uint8_t(2 | (kind == "pipe" ? 0 : 2 << 2))};
            start.clear();
        } else {
            std::fprintf(stderr, "seed_writer: no such system file seed: %s\n", kind.c_str());
            return 2;
        }
        seed.insert(seed.end(), start.begin(), start.end());
        std::string error;
        if (hs::WriteFileAtomic(argv[2], seed, &error)) return 0;
        std::fprintf(stderr, "seed_writer: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: seed_writer crafted-ogg OUT | seed_writer display-settings | "
                         "seed_writer choice-records OUT | seed_writer pieces OUT PIECE... | "
                         "seed_writer picture OUT yip|msk|yap WxH[@X,Y]... | seed_writer records OUTDIR ANM | "
                         "seed_writer effect-block player|ticker OUT | seed_writer slot-save-patches OUT [plain|choice] | "
                         "seed_writer system-file OUT short|exact|long|longer|kept|pipe|link\n");
    return 2;
}
