// Recordings read back with libav: frame count, size, rate, codec and colours; failures.
#include "host/recorder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

struct Video {
    int frames = 0, width = 0, height = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    double frameRate = 0;
    std::vector<std::array<Rgb, 2>> samples;  // per frame: the pixels at (320, 100) and (320, 380)
};

Video ReadVideo(const fs::path& path) {
    Video video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "libav cannot open " << path;
        return video;
    }
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) {
        ADD_FAILURE() << "no video stream in " << path;
        avformat_close_input(&format);
        return video;
    }
    AVStream* stream = format->streams[index];
    video.codec = stream->codecpar->codec_id;
    video.frameRate = av_q2d(stream->avg_frame_rate);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<std::uint8_t> rgb;
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            video.width = frame->width;
            video.height = frame->height;
            sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                       nullptr);
            rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
            std::uint8_t* dst[1] = {rgb.data()};
            const int dstStride[1] = {frame->width * 3};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
            auto at = [&](int x, int y) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * frame->width + x) * 3];
                return Rgb{p[0], p[1], p[2]};
            };
            video.samples.push_back({at(320, 100), at(320, 380)});
            ++video.frames;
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
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return video;
}

void ExpectNear(const Rgb& got, const Rgb& want, const std::string& where) {
    constexpr int kTolerance = 16;  // lossy coding and the trip through yuv420p
    EXPECT_NEAR(got.r, want.r, kTolerance) << where;
    EXPECT_NEAR(got.g, want.g, kTolerance) << where;
    EXPECT_NEAR(got.b, want.b, kTolerance) << where;
}

struct Recording {
    const char* extension;
    const char* codec;  // the encoder asked for; empty: the automatic choice
    const char* expectedName;
    AVCodecID expectedId;
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.extension << " " << r.expectedName; }

class RecorderTest : public ::testing::TestWithParam<Recording> {
protected:
    void SetUp() override {
        state->videoMode = machine::kModeGraphics;
        state->displayEnabled = 1;
        state->crtcMaxScanLine = 1;
        const std::uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 3; ++c) state->dac.reg[i + 1][c] = colours[i][c];
    }
    // Even frames: red over green; odd frames: blue over white (rows 0-99 and 100-199).
    void DrawFrame(int k) {
        std::fill_n(state->video, 32000, k % 2 == 0 ? 1 : 3);
        std::fill_n(state->video + 32000, 32000, k % 2 == 0 ? 2 : 4);
    }
    std::unique_ptr<machine::SharedState> state = std::make_unique<machine::SharedState>();
};

TEST_P(RecorderTest, WritesEveryCapturedFrameAt70PerSecond) {
    const Recording setup = GetParam();
    const fs::path path = fs::path(testing::TempDir()) /
                          (std::string("recording-") + setup.expectedName + "-" + std::to_string(getpid()) + setup.extension);
    fs::remove(path);
    constexpr int kFrames = 21;
    {
        host::Recorder recorder(path, setup.codec);
        // Debian's libavcodec comes with libx264, the first choice.
        EXPECT_EQ(recorder.CodecName(), setup.expectedName);
        for (int k = 0; k < kFrames; ++k) {
            DrawFrame(k);
            recorder.Capture(*state);
        }
        EXPECT_EQ(recorder.FrameCount(), kFrames);
        recorder.Finish();
    }
    const Video video = ReadVideo(path);
    EXPECT_EQ(video.codec, setup.expectedId);
    EXPECT_EQ(video.frames, kFrames);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 480);
    EXPECT_NEAR(video.frameRate, 70.0, 0.01);
    ASSERT_EQ(video.samples.size(), std::size_t{kFrames});
    for (int k = 0; k < kFrames; ++k) {
        const std::string where = "frame " + std::to_string(k);
        if (k % 2 == 0) {
            ExpectNear(video.samples[k][0], {255, 0, 0}, where + " top");
            ExpectNear(video.samples[k][1], {0, 255, 0}, where + " bottom");
        } else {
            ExpectNear(video.samples[k][0], {0, 0, 255}, where + " top");
            ExpectNear(video.samples[k][1], {255, 255, 255}, where + " bottom");
        }
    }
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Containers, RecorderTest,
                         ::testing::Values(Recording{".mp4", "", "libx264", AV_CODEC_ID_H264},
                                           Recording{".mkv", "", "libx264", AV_CODEC_ID_H264},
                                           Recording{".mkv", "mpeg4", "mpeg4", AV_CODEC_ID_MPEG4}),
                         [](const auto& info) {
                             return std::string(info.param.extension + 1) + "_" + info.param.expectedName;
                         });

TEST(Recorder, FailuresSayWhatWentWrong) {
    struct Case {
        fs::path path;
        const char* codec;
        const char* reason;
    } cases[] = {
        {fs::path(testing::TempDir()) / "recording.unknownext", "", "no container format"},
        {fs::path(testing::TempDir()) / "no-such-dir" / "x" / "recording.mp4", "", "cannot create the file"},
        {fs::path(testing::TempDir()) / "recording.mkv", "nonesuch", "no video encoder named nonesuch"},
    };
    for (const Case& c : cases) {
        try {
            host::Recorder recorder(c.path, c.codec);
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
        }
    }
}

}  // namespace
