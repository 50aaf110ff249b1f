// Encoding the display to a video file: libavformat for the container, libavcodec for the
// codec, libswscale for the RGB to yuv420p conversion.
#include "host/recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "host/display.h"

namespace host {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

struct Recorder::Encoder {
    std::string path;
    std::string codecName;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    std::unique_ptr<DisplaySnapshot> snapshot = std::make_unique<DisplaySnapshot>();
    std::vector<std::uint32_t> display = std::vector<std::uint32_t>(kDisplayPixels);
    std::vector<std::uint32_t> scaled = std::vector<std::uint32_t>(std::size_t{kRecordWidth} * kRecordHeight);
    std::int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;

    [[noreturn]] void Fail(const std::string& what, int code) const {
        throw std::runtime_error("cannot record " + path + ": " + what + (code ? ": " + AvError(code) : ""));
    }

    ~Encoder() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (!(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends a frame (nullptr to drain) and writes every packet the encoder hands back.
    void Encode(AVFrame* input) {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0) Fail("encoding failed", rc);
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) Fail("encoding failed", rc);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) Fail("writing failed", rc);
        }
    }
};

Recorder::Recorder(const std::filesystem::path& path, const std::string& codecChoice)
    : encoder_(std::make_unique<Encoder>()) {
    Encoder& e = *encoder_;
    e.path = path.string();
    // libav's statistics and progress lines would mix with the launcher's own output; failures
    // come back as exceptions.
    av_log_set_level(AV_LOG_WARNING);
    int rc = avformat_alloc_output_context2(&e.format, nullptr, nullptr, e.path.c_str());
    if (rc < 0 || !e.format) e.Fail("no container format for this file name (use .mp4 or .mkv)", rc);

    // A container that keeps no list of the codecs it takes answers "unknown" (negative): the
    // header then tells.
    const AVCodec* codec = nullptr;
    if (!codecChoice.empty()) {
        codec = avcodec_find_encoder_by_name(codecChoice.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) e.Fail("no video encoder named " + codecChoice, 0);
        if (avformat_query_codec(e.format->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
            e.Fail(std::string("the ") + e.format->oformat->name + " container does not take " + codecChoice, 0);
        e.codecName = codecChoice;
    } else {
        for (const char* name : {"libx264", "mpeg4"}) {
            const AVCodec* candidate = avcodec_find_encoder_by_name(name);
            if (candidate && avformat_query_codec(e.format->oformat, candidate->id, FF_COMPLIANCE_NORMAL) != 0) {
                codec = candidate;
                e.codecName = name;
                break;
            }
        }
        if (!codec)
            e.Fail(std::string("the ") + e.format->oformat->name + " container takes neither H.264 nor MPEG-4", 0);
    }

    e.stream = avformat_new_stream(e.format, nullptr);
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.stream || !e.codec || !e.frame || !e.packet) e.Fail("out of memory", 0);

    e.codec->width = kRecordWidth;
    e.codec->height = kRecordHeight;
    e.codec->sample_aspect_ratio = {1, 1};
    e.codec->time_base = {1, kRecordFramesPerSecond};
    e.codec->framerate = {kRecordFramesPerSecond, 1};
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->gop_size = kRecordFramesPerSecond;
    // libswscale converts with the BT.601 matrix into the limited range.
    e.codec->colorspace = AVCOL_SPC_SMPTE170M;
    e.codec->color_range = AVCOL_RANGE_MPEG;
    if (e.codecName == "libx264") {
        av_opt_set(e.codec->priv_data, "preset", "fast", 0);
        av_opt_set(e.codec->priv_data, "crf", "18", 0);
    } else if (e.codecName == "mpeg4") {
        e.codec->flags |= AV_CODEC_FLAG_QSCALE;
        e.codec->global_quality = FF_QP2LAMBDA * 2;
        e.codec->max_b_frames = 0;
    } else {
        e.codec->bit_rate = 8'000'000;
    }
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(e.codec, codec, nullptr);
    if (rc < 0) e.Fail("cannot open the " + e.codecName + " encoder", rc);
    rc = avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    if (rc < 0) e.Fail("cannot set up the video stream", rc);
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;

    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = kRecordWidth;
    e.frame->height = kRecordHeight;
    rc = av_frame_get_buffer(e.frame, 0);
    if (rc < 0) e.Fail("cannot allocate a frame", rc);
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native byte order, the display's own layout.
    e.sws = sws_getContext(kRecordWidth, kRecordHeight, AV_PIX_FMT_RGB32, kRecordWidth, kRecordHeight,
                           AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!e.sws) e.Fail("cannot set up the colour conversion", 0);

    if (!(e.format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_open(&e.format->pb, e.path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) e.Fail("cannot create the file", rc);
    }
    rc = avformat_write_header(e.format, nullptr);
    if (rc < 0) e.Fail("cannot write the header", rc);
    e.headerWritten = true;
}

Recorder::~Recorder() {
    try {
        Finish();
    } catch (const std::exception&) {
    }
}

void Recorder::Capture(const machine::SharedState& state) {
    Encoder& e = *encoder_;
    if (e.finished) throw std::logic_error("Recorder::Capture after Finish");
    TakeSnapshot(state, e.snapshot.get());
    Render(*e.snapshot, std::span<std::uint32_t, kDisplayPixels>(e.display.data(), kDisplayPixels));
    // 400 scan lines onto 480 rows: each row shows the scan line under its centre.
    for (int y = 0; y < kRecordHeight; ++y) {
        const int line = (2 * y + 1) * kDisplayHeight / (2 * kRecordHeight);
        std::copy_n(e.display.data() + static_cast<std::size_t>(line) * kDisplayWidth, kRecordWidth,
                    e.scaled.data() + static_cast<std::size_t>(y) * kRecordWidth);
    }
    int rc = av_frame_make_writable(e.frame);
    if (rc < 0) e.Fail("cannot reuse the frame", rc);
    const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(e.scaled.data())};
    const int srcStride[1] = {kRecordWidth * 4};
    sws_scale(e.sws, src, srcStride, 0, kRecordHeight, e.frame->data, e.frame->linesize);
    e.frame->pts = e.frames++;
    e.Encode(e.frame);
}

void Recorder::Finish() {
    Encoder& e = *encoder_;
    if (e.finished || !e.headerWritten) return;
    e.finished = true;
    e.Encode(nullptr);
    int rc = av_write_trailer(e.format);
    if (rc < 0) e.Fail("cannot write the trailer", rc);
    if (!(e.format->oformat->flags & AVFMT_NOFILE)) {
        rc = avio_closep(&e.format->pb);
        if (rc < 0) e.Fail("cannot close the file", rc);
    }
}

const std::string& Recorder::CodecName() const { return encoder_->codecName; }
std::int64_t Recorder::FrameCount() const { return encoder_->frames; }

}  // namespace host
