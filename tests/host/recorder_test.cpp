// Recordings read back with libav: the lossless master pixel for pixel against the upscaling
// rule, the shared video's colours and chroma edges, stream facts, and the failures that come
// before any file is made.
#include "host/recorder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path TempFile(const std::string& name) {
    return fs::path(testing::TempDir()) / ("recorder-" + std::to_string(getpid()) + "-" + name);
}

struct Stream {
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVPixelFormat pixels = AV_PIX_FMT_NONE;
    int width = 0, height = 0, frames = 0;
    double frameRate = 0;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

// Decodes every frame of the file's video stream, handing each to `look` in order.
Stream Decode(const fs::path& path, const std::function<void(int, const AVFrame&)>& look) {
    Stream s;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libav cannot open " << path;
        return s;
    }
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) {
        ADD_FAILURE() << "no video stream in " << path;
        avformat_close_input(&format);
        return s;
    }
    const AVStream* stream = format->streams[index];
    s.codec = stream->codecpar->codec_id;
    s.frameRate = av_q2d(stream->avg_frame_rate);
    s.primaries = stream->codecpar->color_primaries;
    s.matrix = stream->codecpar->color_space;
    s.range = stream->codecpar->color_range;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            s.width = frame->width;
            s.height = frame->height;
            s.pixels = static_cast<AVPixelFormat>(frame->format);
            look(s.frames++, *frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(codec, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return s;
}

std::uint8_t Dac8(int v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

struct Picture {
    std::unique_ptr<host::DisplaySnapshot> snapshot = std::make_unique<host::DisplaySnapshot>();
    Picture() {
        std::memset(snapshot.get(), 0, sizeof *snapshot);
        snapshot->videoMode = machine::kModeGraphics;
        snapshot->displayEnabled = true;
        snapshot->crtcMaxScanLine = 0x41;  // mode 13h: each pixel row two scan lines
    }
    host::DisplaySnapshot& operator*() { return *snapshot; }
};

// ---- The lossless master ----

// A picture that tells frames, rows and columns apart: index (x + 3y + 17k) mod 256 over the
// whole 64 KiB, a DAC where every register differs.
void Pattern(host::DisplaySnapshot& s, int k) {
    for (int i = 0; i < 65536; ++i)
        s.video[i] = static_cast<std::uint8_t>(i % 320 + 3 * (i / 320) + 17 * k);
    for (int i = 0; i < 256; ++i) {
        s.dac[i][0] = static_cast<std::uint8_t>(i & 63);
        s.dac[i][1] = static_cast<std::uint8_t>(i >> 2);
        s.dac[i][2] = static_cast<std::uint8_t>((i * 5 + k) & 63);
    }
}

// What the screen shows at output pixel (x, y) of a 1600 x 1200 picture: 1200 rows are three
// for each of the 400 scan lines, register 9 + 1 scan lines a pixel row, 5 columns a pixel.
std::uint32_t Expected1600(const host::DisplaySnapshot& s, int x, int y) {
    if (!s.displayEnabled) return 0;
    const int row = (y / 3) / ((s.crtcMaxScanLine & 0x1F) + 1);
    const std::uint8_t* c = s.dac[s.video[(row * 320 + x / 5) & 0xFFFF]];
    return std::uint32_t{Dac8(c[0])} << 16 | std::uint32_t{Dac8(c[1])} << 8 | Dac8(c[2]);
}

TEST(Recorder, MkvIsTheUpscaledDisplayPixelForPixel) {
    // The frames: a pattern, the same three times (repeats are not drawn again), its DAC alone
    // changed, register 9's zoom (four scan lines a row), the display off, a new pattern.
    std::vector<Picture> frames(8);
    Pattern(*frames[0], 0);
    Pattern(*frames[1], 1);
    Pattern(*frames[2], 1);
    Pattern(*frames[3], 1);
    Pattern(*frames[4], 1);
    for (int i = 0; i < 256; ++i)
        (*frames[4]).dac[i][2] = static_cast<std::uint8_t>(63 - (*frames[4]).dac[i][2]);
    Pattern(*frames[5], 2);
    (*frames[5]).crtcMaxScanLine = 0x43;
    Pattern(*frames[6], 2);
    (*frames[6]).displayEnabled = false;
    Pattern(*frames[7], 3);

    const fs::path path = TempFile("master.mkv");
    host::Recorder recorder(path, {1600, 1200, "high"});
    EXPECT_EQ(recorder.CodecName(), "ffv1");
    for (Picture& f : frames) recorder.Capture(*f);
    recorder.Finish();
    EXPECT_EQ(recorder.FrameCount(), 8);
    EXPECT_EQ(recorder.RepeatedFrames(), 2);
    EXPECT_EQ(recorder.FileBytes(), fs::file_size(path));
    EXPECT_DOUBLE_EQ(recorder.DurationSeconds(), 8.0 / 70);

    const Stream s = Decode(path, [&](int k, const AVFrame& frame) {
        if (k >= 8 || frame.format != AV_PIX_FMT_0RGB32) return;
        int wrong = 0;
        for (int y = 0; y < 1200; ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(frame.data[0] + y * frame.linesize[0]);
            for (int x = 0; x < 1600; ++x)
                if ((row[x] & 0xFFFFFF) != Expected1600(*frames[k], x, y) && wrong++ < 3)
                    ADD_FAILURE() << "frame " << k << " (" << x << ", " << y << "): " << std::hex
                                  << row[x] << " not " << Expected1600(*frames[k], x, y);
        }
        EXPECT_EQ(wrong, 0) << "frame " << k;
    });
    EXPECT_EQ(s.codec, AV_CODEC_ID_FFV1);
    EXPECT_EQ(s.pixels, AV_PIX_FMT_0RGB32) << av_get_pix_fmt_name(s.pixels);
    EXPECT_EQ(s.frames, 8);
    EXPECT_EQ(s.width, 1600);
    EXPECT_EQ(s.height, 1200);
    EXPECT_NEAR(s.frameRate, 70.0, 1e-9);
    fs::remove(path);
}

// ---- The shared video ----

struct Bt709 {
    double y, cb, cr;
};

// BT.709 in the limited range, from 8-bit RGB.
Bt709 ToBt709(double r, double g, double b) {
    const double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    const double luma = (kr * r + kg * g + kb * b) / 255;
    return {16 + 219 * luma, 128 + 224 * (b / 255 - luma) / (2 * (1 - kb)),
            128 + 224 * (r / 255 - luma) / (2 * (1 - kr))};
}

TEST(Recorder, Mp4IsBt709WithTheChromaOfTheUpscaledPicture) {
    // Red on the left, blue on the right of pixel column 161 (output column 805): the chroma
    // sample of columns 804 and 805 is the mean of both, its neighbours are pure.
    Picture picture;
    (*picture).dac[1][0] = 63;
    (*picture).dac[2][2] = 63;
    for (int i = 0; i < 64000; ++i) (*picture).video[i] = i % 320 < 161 ? 1 : 2;

    const fs::path path = TempFile("shared.mp4");
    constexpr int kFrames = 30;
    {
        host::Recorder recorder(path);  // 1600 x 1200, high
        EXPECT_EQ(recorder.CodecName(), "libx264");
        for (int k = 0; k < kFrames; ++k) recorder.Capture(*picture);
        recorder.Finish();
        EXPECT_EQ(recorder.FrameCount(), kFrames);
        EXPECT_GT(recorder.FileBytes(), 0u);
    }
    const Bt709 red = ToBt709(255, 0, 0), blue = ToBt709(0, 0, 255);
    const Bt709 mean = ToBt709(127.5, 0, 127.5);
    // Lossy coding at the default quality moves a value by a few steps beside a sharp edge;
    // chroma filtered before or across the upscaling would move the samples beside this one
    // by a quarter of the step between red and blue or more (30 and up).
    constexpr double kTolerance = 5;
    const Stream s = Decode(path, [&](int k, const AVFrame& frame) {
        if (frame.format != AV_PIX_FMT_YUV420P) return;
        const std::string where = "frame " + std::to_string(k);
        for (int y : {0, 601, 1199}) {
            const std::uint8_t* luma = frame.data[0] + y * frame.linesize[0];
            EXPECT_NEAR(luma[400], red.y, kTolerance) << where;
            EXPECT_NEAR(luma[804], red.y, kTolerance) << where;
            EXPECT_NEAR(luma[805], blue.y, kTolerance) << where;
            EXPECT_NEAR(luma[1200], blue.y, kTolerance) << where;
            const std::uint8_t* cb = frame.data[1] + (y / 2) * frame.linesize[1];
            const std::uint8_t* cr = frame.data[2] + (y / 2) * frame.linesize[2];
            for (auto [x, want] :
                 {std::pair{200, red}, {401, red}, {402, mean}, {403, blue}, {600, blue}}) {
                EXPECT_NEAR(cb[x], want.cb, kTolerance) << where << " chroma column " << x;
                EXPECT_NEAR(cr[x], want.cr, kTolerance) << where << " chroma column " << x;
            }
        }
    });
    EXPECT_EQ(s.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(s.pixels, AV_PIX_FMT_YUV420P) << av_get_pix_fmt_name(s.pixels);
    EXPECT_EQ(s.frames, kFrames);
    EXPECT_EQ(s.width, 1600);
    EXPECT_EQ(s.height, 1200);
    EXPECT_NEAR(s.frameRate, 70.0, 1e-9);
    EXPECT_EQ(s.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(s.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(s.range, AVCOL_RANGE_MPEG);
    fs::remove(path);
}

TEST(Recorder, EverySizeAndQualityWritesEveryFrame) {
    struct Case {
        const char* name;
        host::RecordSettings settings;
        AVCodecID codec;
    } cases[] = {
        {"small.mp4", {640, 480, "high"}, AV_CODEC_ID_H264},
        {"wide.mp4", {1920, 1080, "fast"}, AV_CODEC_ID_H264},
        {"least.mp4", {320, 240, "small"}, AV_CODEC_ID_H264},
        {"best.mp4", {800, 600, "best"}, AV_CODEC_ID_H264},
        {"odd.mkv", {801, 601, "high"}, AV_CODEC_ID_FFV1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = TempFile(c.name);
        Picture picture;
        for (int i = 0; i < 64000; ++i) (*picture).video[i] = static_cast<std::uint8_t>(i);
        for (int i = 0; i < 256; ++i) (*picture).dac[i][1] = static_cast<std::uint8_t>(i & 63);
        {
            host::Recorder recorder(path, c.settings);
            for (int k = 0; k < 9; ++k) {
                (*picture).video[k] = 0xFF;
                // The text screen in the same size as the pictures.
                (*picture).videoMode = k < 6 ? machine::kModeGraphics : machine::kModeText;
                recorder.Capture(*picture);
            }
            recorder.Finish();
        }
        const Stream s = Decode(path, [](int, const AVFrame&) {});
        EXPECT_EQ(s.codec, c.codec);
        EXPECT_EQ(s.frames, 9);
        EXPECT_EQ(s.width, c.settings.width);
        EXPECT_EQ(s.height, c.settings.height);
        EXPECT_NEAR(s.frameRate, 70.0, 1e-9);
        fs::remove(path);
    }
}

TEST(Recorder, AFileCutShortPlaysToItsLastFrame) {
    // The launcher ends a capture early by calling Finish (Ctrl+C): the file is whole.
    for (const char* name : {"cut.mp4", "cut.mkv"}) {
        SCOPED_TRACE(name);
        const fs::path path = TempFile(name);
        auto recorder = std::make_unique<host::Recorder>(path);
        Picture picture;
        for (int k = 0; k < 5; ++k) {
            (*picture).video[k * 1000] = 9;
            (*picture).dac[9][0] = 63;
            recorder->Capture(*picture);
        }
        recorder.reset();  // the destructor finishes, as after an exception in the launcher
        const Stream s = Decode(path, [](int, const AVFrame&) {});
        EXPECT_EQ(s.frames, 5);
        fs::remove(path);
    }
}

// A recording ended without warning (SIGKILL here; a full disk or a power cut is the same to the
// file) plays every frame up to within a second (70 frames) of the last one captured: the
// pieces the file is written in are at most half a second long and reach the file whole, and
// the frames still on their way to the encoder are few.
TEST(Recorder, AFileKilledMidwayPlaysToWithinASecondOfTheLastFrameCaptured) {
    constexpr int kCaptured = 600;
    for (const char* name : {"killed.mp4", "killed.mkv"}) {
        SCOPED_TRACE(name);
        const fs::path path = TempFile(name);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            host::Recorder recorder(path, {320, 240, "high"});
            Picture picture;
            for (int k = 0; k < kCaptured; ++k) {
                // A new picture each frame: none is a repeat of the one before.
                (*picture).video[k % 64000] = static_cast<std::uint8_t>(k | 1);
                recorder.Capture(*picture);
            }
            const char done = 1;
            [[maybe_unused]] ssize_t n = write(ready[1], &done, 1);
            for (;;) pause();  // killed while the file is open
        }
        close(ready[1]);
        char done = 0;
        ASSERT_EQ(read(ready[0], &done, 1), 1) << "the recording did not get to its last frame";
        close(ready[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const Stream s = Decode(path, [](int, const AVFrame&) {});
        EXPECT_GE(s.frames, kCaptured - 70);
        EXPECT_LE(s.frames, kCaptured);
        EXPECT_EQ(s.width, 320);
        EXPECT_EQ(s.height, 240);
        fs::remove(path);
    }
}

TEST(Recorder, EachFormatTakesTheSizesAndQualitiesItsRowSays) {
    // The extension in capitals: it is compared without regard to case. An odd size is taken
    // unless the row asks for even ones; a quality that does not exist is refused only where
    // the row takes a quality.
    Picture picture;
    for (int i = 0; i < 64000; ++i) (*picture).video[i] = static_cast<std::uint8_t>(i / 7);
    for (int i = 0; i < 256; ++i) (*picture).dac[i][0] = static_cast<std::uint8_t>(i & 63);
    std::string refusal;
    try {
        host::Recorder recorder(TempFile("video.avi"));
    } catch (const std::runtime_error& e) {
        refusal = e.what();
    }
    for (const host::VideoFormatInfo& format : host::VideoFormats()) {
        std::string upper(format.extension);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        SCOPED_TRACE(upper);
        EXPECT_NE(refusal.find(std::string(format.extension) + " ("), std::string::npos) << refusal;
        struct Case {
            host::RecordSettings settings;
            bool taken;
        };
        for (const Case& c :
             {Case{{640, 480, "high"}, true}, Case{{641, 481, "high"}, !format.evenSize},
              Case{{640, 480, "ultra"}, !format.takesQuality}}) {
            SCOPED_TRACE(std::to_string(c.settings.width) + "x" +
                         std::to_string(c.settings.height) + " " + c.settings.quality);
            const fs::path path = TempFile("format" + upper);
            try {
                host::Recorder recorder(path, c.settings);
                EXPECT_TRUE(c.taken) << "accepted";
                EXPECT_EQ(recorder.CodecName(), format.codec);
                for (int k = 0; k < 2; ++k) {
                    (*picture).video[k] = 0xFF;
                    recorder.Capture(*picture);
                }
                recorder.Finish();
            } catch (const std::runtime_error& e) {
                EXPECT_FALSE(c.taken) << e.what();
            }
            if (!c.taken) {
                EXPECT_FALSE(fs::exists(path));
                continue;
            }
            const Stream s = Decode(path, [](int, const AVFrame&) {});
            EXPECT_EQ(s.frames, 2);
            EXPECT_EQ(s.width, c.settings.width);
            EXPECT_EQ(s.height, c.settings.height);
            fs::remove(path);
        }
    }
}

TEST(Recorder, RefusesBeforeMakingAFile) {
    const fs::path file = TempFile("plain-file");
    { std::ofstream(file) << "x"; }
    struct Case {
        fs::path path;
        host::RecordSettings settings;
        const char* reason;
    } cases[] = {
        {TempFile("video.avi"),
         {},
         "must end in .mp4 (H.264, to share) or .mkv (FFV1, lossless), not '.avi'"},
        {TempFile("video"), {}, "must end in .mp4"},
        {TempFile("no-such-folder") / "video.mp4", {}, "cannot create the file"},
        {file / "video.mkv", {}, "cannot create the file"},
        {TempFile("odd.mp4"), {1601, 1200, "high"}, "only even widths and heights, not 1601x1200"},
        {TempFile("odd-height.mp4"),
         {1600, 1199, "high"},
         "only even widths and heights, not 1600x1199"},
        {TempFile("tiny.mkv"), {320, 200, "high"}, "the smallest video is 320x240, not 320x200"},
        {TempFile("huge.mkv"),
         {16000, 12000, "high"},
         "the largest video is 7680x5760, not 16000x12000"},
        {TempFile("q.mp4"),
         {1600, 1200, "ultra"},
         "no video quality 'ultra' (high, best, small or fast)"},
    };
    for (const Case& c : cases) {
        try {
            host::Recorder recorder(c.path, c.settings);
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find("cannot record " + c.path.string() + ": "), 0u) << message;
        }
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
    fs::remove(file);
}

// While a recording is open its file is taken: a second recorder of it, here or in another
// run, is refused and leaves it alone; the first finishes a whole file. A path that is no
// regular file is refused as it is.
TEST(Recorder, AFileBeingRecordedOrNoRegularFileIsRefused) {
    const fs::path path = TempFile("taken.mkv");
    Picture picture;
    auto first = std::make_unique<host::Recorder>(path, host::RecordSettings{320, 240, "high"});
    first->Capture(*picture);
    try {
        host::Recorder second(path, {320, 240, "high"});
        ADD_FAILURE() << "a second recorder of the same file was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot record " + path.string() + ": another run is recording to this file");
    }
    first->Capture(*picture);
    first->Finish();
    EXPECT_EQ(Decode(path, [](int, const AVFrame&) {}).frames, 2);
    fs::remove(path);

    const fs::path fifo = TempFile("fifo.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const fs::path folder = TempFile("folder.mkv");
    fs::create_directories(folder);
    for (const fs::path& p : {fifo, folder}) {
        try {
            host::Recorder recorder(p);
            ADD_FAILURE() << p << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot record " + p.string() + ": not a regular file");
        }
        EXPECT_TRUE(fs::exists(p)) << p << " was removed";
    }
    struct stat st {};
    EXPECT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    fs::remove(fifo);
    fs::remove(folder);
}

}  // namespace
