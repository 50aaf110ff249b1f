// Encoding the display to a video file: libavformat for the container, libavcodec for the
// codecs, the shared scaler for the picture, our own conversion to yuv420p.
#include "host/recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "host/scaler.h"
#include "host/video_frame.h"

namespace host {

namespace {

// A key frame every second: a player seeking in the file, or starting a file cut short, finds
// one within a second; a still picture between them costs little.
constexpr int kX264KeyFrameInterval = kRecordFramesPerSecond;
// x264's frame threads for the cores there are, at most twelve: more threads than free cores
// leave threads waiting on each other's rows (fifteen took twice as long as twelve here).
constexpr int kMostX264Threads = 12;
// FFV1's slices: coded apart, in parallel; more slices balance the threads better and cost
// some size.
constexpr int kFfv1Slices = 16;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// libav's own log lines ("[mp4 @ 0x...] ...") would land in the middle of the launcher's
// output and say again, in libav's words, what our message says. They are kept off the
// terminal: the last error line is kept to name the cause in our own message. ZORVEN_LIBAV_LOG
// in the environment lets libav print its lines after all, at the level it names (quiet, panic,
// fatal, error, warning, info, verbose, debug, trace; any other value: info).
std::mutex gLogMutex;
std::string gLastLogError;     // the last error line libav logged, without its prefix
std::uint64_t gLogErrors = 0;  // error lines logged so far, for "since" questions

void KeepLastError(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    int printPrefix = 0;  // "[mp4 @ 0x55...]" names nothing a user can act on
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    std::string text = line;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty()) return;
    std::lock_guard lock(gLogMutex);
    gLastLogError = text;
    ++gLogErrors;
}

void RouteLibavLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        const char* asked = std::getenv("ZORVEN_LIBAV_LOG");
        if (asked && *asked) {
            struct Level {
                const char* name;
                int level;
            };
            int level = AV_LOG_INFO;
            for (const Level& l : {Level{"quiet", AV_LOG_QUIET}, Level{"panic", AV_LOG_PANIC},
                                   Level{"fatal", AV_LOG_FATAL}, Level{"error", AV_LOG_ERROR},
                                   Level{"warning", AV_LOG_WARNING}, Level{"info", AV_LOG_INFO},
                                   Level{"verbose", AV_LOG_VERBOSE}, Level{"debug", AV_LOG_DEBUG},
                                   Level{"trace", AV_LOG_TRACE}})
                if (std::strcmp(asked, l.name) == 0) level = l.level;
            av_log_set_level(level);
            return;
        }
        // Error lines reach the callback; statistics and progress lines are not even formatted.
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(KeepLastError);
    });
}

// The count of error lines so far, and the last one logged after `since` such lines (empty
// when none came since).
std::uint64_t LogErrorsSoFar() {
    std::lock_guard lock(gLogMutex);
    return gLogErrors;
}
std::string LastLogErrorSince(std::uint64_t since) {
    std::lock_guard lock(gLogMutex);
    return gLogErrors > since ? gLastLogError : std::string();
}

// The note CutRecordingNote() hands out: written before it is published, and one recording
// open at a time.
char gCutNoteText[4200];
std::atomic<const char*> gCutNote{nullptr};

void PublishCutNote(const std::string& path) {
    gCutNote.store(nullptr);
    std::snprintf(gCutNoteText, sizeof gCutNoteText,
                  "ZORVEN: left %s cut short; it plays up to where it stopped\n", path.c_str());
    gCutNote.store(gCutNoteText);
}

// A thread's stack as pthreads gives it: the stack limit, 8 MiB where there is none.
std::size_t StackBytes() {
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        return std::max<std::size_t>(stack.rlim_cur, 1u << 20);
    return 8u << 20;
}

// Whether the address space has no room left for `bytes`: the likely cause when a library fails
// to start without saying why (x264 reports a thread or an allocation it could not get as a
// generic error, after giving back what it had). A reservation that is never touched, given
// back at once.
bool AddressSpaceShort(std::size_t bytes) {
    void* probe =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) return errno == ENOMEM;
    munmap(probe, bytes);
    return false;
}

// " (at most N MB of address space: ulimit -v)" when the process runs under such a limit.
std::string AddressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    return "; this process may use at most " + std::to_string(limit.rlim_cur / 1'000'000) +
           " MB of address space (ulimit -v)";
}

// Whether a failure came from a lack of memory: libav's code says so, or the line the library
// logged does (x264 reports a failed allocation as a generic error of its own, and says
// "malloc of size ... failed").
bool OutOfMemory(int code, const std::string& logged) {
    if (code == AVERROR(ENOMEM)) return true;
    for (const char* sign : {"malloc", "allocate", "out of memory"})
        if (logged.find(sign) != std::string::npos) return true;
    return false;
}

// H.264 for sharing: the qualities' settings, no B-frames at any of them (x264's frame threads
// wait on the B-frame decisions of its look-ahead, which halved the speed here for 1% of the
// size).
void SetUpX264(AVCodecContext* codec, const RecordSettings& settings, int cores) {
    codec->max_b_frames = 0;
    codec->thread_count = std::min(cores, kMostX264Threads);
    const X264Settings& x264 = *FindX264Settings(settings.quality);
    av_opt_set(codec->priv_data, "preset", x264.preset, 0);
    av_opt_set(codec->priv_data, "crf", std::to_string(x264.crf).c_str(), 0);
}

// FFV1 version 3: slices, CRCs, the set-up in the stream header.
void SetUpFfv1(AVCodecContext* codec, const RecordSettings&, int cores) {
    codec->level = 3;
    codec->slices = kFfv1Slices;
    codec->thread_count = cores;
    codec->thread_type = FF_THREAD_SLICE;
    av_opt_set(codec->priv_data, "coder", "range_def", 0);
}

// 0RGB32 is 0x00RRGGBB in native byte order: the scaler's own layout, alpha unused.
void DrawRgb(const DisplaySnapshot& snapshot, AVFrame* frame, std::vector<std::uint32_t>&) {
    ScaleDisplay(snapshot, ScaleMode::Sharp, reinterpret_cast<std::uint32_t*>(frame->data[0]),
                 frame->width, frame->height, frame->linesize[0] / 4);
}

// The picture scaled into `argb`, then its colours and chroma computed from there.
void DrawYuv420(const DisplaySnapshot& snapshot, AVFrame* frame, std::vector<std::uint32_t>& argb) {
    argb.resize(static_cast<std::size_t>(frame->width) * frame->height);
    ScaleDisplay(snapshot, ScaleMode::Sharp, argb.data(), frame->width, frame->height,
                 frame->width);
    ArgbToYuv420(argb.data(), frame->width, frame->height, frame->width, frame->data,
                 frame->linesize);
}

// A format --record writes: everything that follows from the file name's extension. A new
// format is one row (and, for a picture layout of its own, one drawing function).
struct VideoFormat {
    VideoFormatInfo info;  // the extension, the encoder, the size rule, whether quality applies
    const char* purpose;   // for the message that lists the formats: "H.264, to share"
    const char* muxer;     // libavformat's container
    // The muxer's options, as it writes the file's header ("name=value:name=value").
    const char* muxerOptions = nullptr;
    const char* codecTitle;  // the codec in messages
    const char* noEncoder;   // what to say when this libavcodec lacks the encoder
    AVPixelFormat pixels;    // the encoder's pictures
    AVColorTransferCharacteristic transfer;
    AVColorSpace matrix;
    AVColorRange range;
    int keyFrameInterval;
    // Every frame a key frame: a frame that repeats the picture before is the last packet
    // written again instead of a frame encoded again.
    bool repeatsPacket;
    void (*setUp)(AVCodecContext* codec, const RecordSettings& settings, int cores);
    void (*draw)(const DisplaySnapshot& snapshot, AVFrame* frame,
                 std::vector<std::uint32_t>& scratch);
};

constexpr VideoFormat kVideoFormats[] = {
    // For sharing: BT.709 limited range, the chroma averaged from the upscaled picture
    // (host/video_frame.h). Fragmented: the index of the stream at the front, then fragments of
    // at most half a second, each written whole as it ends, so that a file cut at any moment
    // (SIGKILL, a full disk) plays up to its last fragment; there is nothing to rewrite at the
    // end.
    {.info = {.extension = ".mp4", .codec = "libx264", .evenSize = true, .takesQuality = true},
     .purpose = "H.264, to share",
     .muxer = "mp4",
     .muxerOptions = "movflags=+frag_keyframe+empty_moov+default_base_moof:frag_duration=500000",
     .codecTitle = "H.264",
     .noEncoder = "this libavcodec has no libx264 encoder for .mp4 (.mkv may do)",
     .pixels = AV_PIX_FMT_YUV420P,
     .transfer = AVCOL_TRC_BT709,
     .matrix = AVCOL_SPC_BT709,
     .range = AVCOL_RANGE_MPEG,
     .keyFrameInterval = kX264KeyFrameInterval,
     .repeatsPacket = false,
     .setUp = SetUpX264,
     .draw = DrawYuv420},
    // A master: lossless RGB in sRGB, decoding gives back exactly the upscaled display.
    // Clusters of at most half a second, each written whole as it ends, so that a file cut at
    // any moment plays up to its last cluster.
    {.info = {.extension = ".mkv", .codec = "ffv1", .evenSize = false, .takesQuality = false},
     .purpose = "FFV1, lossless",
     .muxer = "matroska",
     .muxerOptions = "cluster_time_limit=500",
     .codecTitle = "FFV1",
     .noEncoder = "this libavcodec has no FFV1 encoder for .mkv",
     .pixels = AV_PIX_FMT_0RGB32,
     .transfer = AVCOL_TRC_IEC61966_2_1,
     .matrix = AVCOL_SPC_RGB,
     .range = AVCOL_RANGE_JPEG,
     .keyFrameInterval = 1,
     .repeatsPacket = true,
     .setUp = SetUpFfv1,
     .draw = DrawRgb},
};

// "a, b or c".
std::string ListOf(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The threads the recorder starts, and the encoders' own threads that libav starts while a
// codec opens, leave SIGINT, SIGTERM and SIGHUP to the launcher's thread, which finishes the file.
class SignalsBlocked {
  public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  private:
    sigset_t saved_;
};

// One captured retrace on its way to the file.
struct Job {
    enum class State { Free, Waiting, Ready };
    State state = State::Free;
    std::int64_t index = 0;
    bool repeat = false;  // shows the picture of the frame before: nothing to draw or encode
    std::unique_ptr<DisplaySnapshot> snapshot = std::make_unique<DisplaySnapshot>();
    AVFrame* frame = nullptr;  // the picture drawn, in the encoder's pixel format
};

}  // namespace

const char* CutRecordingNote() {
    return gCutNote.load();
}

std::vector<VideoFormatInfo> VideoFormats() {
    std::vector<VideoFormatInfo> formats;
    for (const VideoFormat& f : kVideoFormats) formats.push_back(f.info);
    return formats;
}

struct Recorder::Encoder {
    std::string path;
    std::uint64_t logMark = LogErrorsSoFar();  // libav's error lines before this recording
    const VideoFormat* kind = nullptr;         // the row of kVideoFormats that the extension chose
    int width = 0, height = 0;
    std::string codecName;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;  // used by the writer thread only
    AVPixelFormat pixels = AV_PIX_FMT_NONE;
    // The pictures: all planes in one pooled buffer, rows padded to 64 bytes.
    AVBufferPool* framePool = nullptr;
    int planes = 0;
    int lineSizes[4] = {};
    std::size_t planeOffsets[4] = {};
    bool fileOpen = false;
    // The target, held open with an exclusive lock for the whole recording, so that a second
    // run recording to the same file is refused instead of both writing into it.
    int lockFd = -1;
    bool createdFile = false;  // the file did not exist before this recording
    bool headerWritten = false;
    bool finished = false;
    std::uintmax_t fileBytes = 0;

    // The pipeline. Capture fills jobs in frame order; painters draw the waiting ones in any
    // order; the writer takes them in frame order, encodes, writes and frees them.
    std::mutex mutex;
    std::condition_variable slotFreed, workWaiting, jobReady;
    std::vector<Job> ring;
    std::deque<Job*> toDraw;
    std::int64_t captured = 0;  // frames handed to Capture (the next frame's index)
    std::int64_t written = 0;   // frames the writer is done with
    std::int64_t repeated = 0;
    bool closing = false;   // no more frames are coming
    bool stopping = false;  // a thread failed: everyone stops
    std::exception_ptr failure;
    std::vector<std::thread> painters;
    std::thread writer;

    // The capturing thread's own: the last picture drawn and a scratch snapshot.
    std::unique_ptr<DisplaySnapshot> last = std::make_unique<DisplaySnapshot>();
    bool haveLast = false;
    std::unique_ptr<DisplaySnapshot> scratch = std::make_unique<DisplaySnapshot>();

    // The failure in our words: what failed, then the cause. A lack of memory is named as such
    // whatever libav's code says; otherwise libav's code, and the line it logged where that adds
    // to the code.
    [[noreturn]] void Fail(const std::string& what, int code = 0) const {
        const std::string logged = LastLogErrorSince(logMark);
        std::string text = "cannot record " + path + ": ";
        if (code != 0 && OutOfMemory(code, logged)) {
            text += "out of memory (" + what + ")" + AddressSpaceLimit();
        } else {
            text += what;
            if (code) text += ": " + AvError(code);
            if (code && !logged.empty() && logged.find(AvError(code)) == std::string::npos)
                text += " (" + logged + ")";
        }
        throw std::runtime_error(text);
    }

    ~Encoder() {
        if (headerWritten) gCutNote.store(nullptr);
        StopThreads();
        for (Job& job : ring) av_frame_free(&job.frame);
        avcodec_free_context(&codec);
        av_buffer_pool_uninit(&framePool);
        if (format) {
            if (fileOpen) avio_closep(&format->pb);
            avformat_free_context(format);
        }
        // A recording refused before its header leaves no file of its own behind.
        if (createdFile && !headerWritten) unlink(path.c_str());
        if (lockFd >= 0) close(lockFd);
    }

    // Refuses a path that is no regular file (a FIFO would hold the start, a device cannot
    // take a seekable video) before anything is opened.
    void CheckTarget() const {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) Fail("not a regular file");
    }

    // Opens the target (creating it when missing) and locks it for this run.
    void LockTarget() {
        struct stat before {};
        const bool existed = stat(path.c_str(), &before) == 0;
        lockFd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
        if (lockFd < 0) Fail("cannot create the file", AVERROR(errno));
        createdFile = !existed;
        struct stat st {};
        if (fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode)) Fail("not a regular file");
        if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            createdFile = false;  // the other run's file, whoever made it
            if (errno == EWOULDBLOCK) Fail("another run is recording to this file");
            Fail("cannot lock the file", AVERROR(errno));
        }
    }

    void StopThreads() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        workWaiting.notify_all();
        jobReady.notify_all();
        for (std::thread& t : painters)
            if (t.joinable()) t.join();
        if (writer.joinable()) writer.join();
    }

    void SetFailure(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (!failure) failure = e;
            stopping = true;
        }
        slotFreed.notify_all();
        workWaiting.notify_all();
        jobReady.notify_all();
    }

    Job& Slot(std::int64_t index) {
        return ring[static_cast<std::size_t>(index % static_cast<std::int64_t>(ring.size()))];
    }

    // --- Setting up ---

    void CheckSettings(const RecordSettings& settings) {
        const std::string ext = LowerExtension(path);
        std::vector<std::string> formats, anySize;
        for (const VideoFormat& f : kVideoFormats) {
            if (ext == f.info.extension) kind = &f;
            formats.push_back(std::string(f.info.extension) + " (" + f.purpose + ")");
            if (!f.info.evenSize) anySize.push_back(std::string(f.info.extension));
        }
        if (!kind) Fail("the file name must end in " + ListOf(formats) + ", not '" + ext + "'");
        width = settings.width;
        height = settings.height;
        const std::string size = SizeText(width, height);
        if (width < kRecordMinWidth || height < kRecordMinHeight)
            Fail("the smallest video is " + SizeText(kRecordMinWidth, kRecordMinHeight) + ", not " +
                 size);
        if (width > kRecordMaxWidth || height > kRecordMaxHeight)
            Fail("the largest video is " + SizeText(kRecordMaxWidth, kRecordMaxHeight) + ", not " +
                 size);
        if (kind->info.evenSize && (width % 2 != 0 || height % 2 != 0))
            Fail(std::string(kind->codecTitle) + " in " + av_get_pix_fmt_name(kind->pixels) +
                 " takes only even widths and heights, not " + size +
                 (anySize.empty() ? "" : " (" + ListOf(anySize) + " takes any size)"));
        if (kind->info.takesQuality && !FindX264Settings(settings.quality)) {
            std::vector<std::string> qualities;
            for (const X264Settings& q : kX264Settings) qualities.push_back(q.quality);
            Fail("no video quality '" + settings.quality + "' (" + ListOf(qualities) + ")");
        }
    }

    void OpenCodec(const RecordSettings& settings, int cores) {
        codecName = kind->info.codec;
        const AVCodec* encoder = avcodec_find_encoder_by_name(codecName.c_str());
        if (!encoder) Fail(kind->noEncoder);
        pixels = kind->pixels;
        codec = avcodec_alloc_context3(encoder);
        if (!codec) Fail("out of memory");
        codec->width = width;
        codec->height = height;
        codec->sample_aspect_ratio = {1, 1};
        codec->time_base = {1, kRecordFramesPerSecond};
        codec->framerate = {kRecordFramesPerSecond, 1};
        codec->pix_fmt = pixels;
        codec->color_primaries = AVCOL_PRI_BT709;
        codec->color_trc = kind->transfer;
        codec->colorspace = kind->matrix;
        codec->color_range = kind->range;
        codec->gop_size = kind->keyFrameInterval;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        kind->setUp(codec, settings, cores);
        const int rc = avcodec_open2(codec, encoder, nullptr);
        // What an encoder needs at the least: its threads' stacks and a few pictures each.
        const std::size_t needs = static_cast<std::size_t>(codec->thread_count + 4) *
                                      (StackBytes() + std::size_t{4} * width * height) +
                                  (std::size_t{64} << 20);
        if (rc < 0 && AddressSpaceShort(needs))
            Fail(codecName + " could not start at " + SizeText(width, height), AVERROR(ENOMEM));
        if (rc < 0) Fail(codecName + " does not take " + SizeText(width, height), rc);

        // The planes of the pixel format, each row padded to 64 bytes, all in one buffer.
        const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(pixels);
        planes = av_pix_fmt_count_planes(pixels);
        if (!layout || planes <= 0 || av_image_fill_linesizes(lineSizes, pixels, width) < 0)
            Fail(std::string("no picture layout for ") + av_get_pix_fmt_name(pixels));
        std::size_t bytes = 0;
        for (int p = 0; p < planes; ++p) {
            lineSizes[p] = (lineSizes[p] + 63) & ~63;
            // Planes 1 and 2 hold the chroma, with fewer rows where it is subsampled (yuv420p).
            const bool chroma = p == 1 || p == 2;
            const int rows = chroma ? AV_CEIL_RSHIFT(height, layout->log2_chroma_h) : height;
            planeOffsets[p] = bytes;
            bytes += static_cast<std::size_t>(lineSizes[p]) * rows;
        }
        framePool = av_buffer_pool_init(bytes, av_buffer_alloc);
        if (!framePool) Fail("out of memory");
    }

    // --- The threads ---

    void Draw(std::vector<std::uint32_t>& scratch, Job& job) {
        AVFrame* f = job.frame;
        av_frame_unref(f);
        f->buf[0] = av_buffer_pool_get(framePool);
        if (!f->buf[0]) Fail("out of memory");
        f->format = pixels;
        f->width = width;
        f->height = height;
        for (int p = 0; p < planes; ++p) {
            f->data[p] = f->buf[0]->data + planeOffsets[p];
            f->linesize[p] = lineSizes[p];
        }
        f->pts = job.index;
        kind->draw(*job.snapshot, f, scratch);
    }

    void PainterLoop() {
        try {
            std::vector<std::uint32_t> scratch;  // the drawing function's own
            for (;;) {
                Job* job;
                {
                    std::unique_lock lock(mutex);
                    workWaiting.wait(lock, [&] { return stopping || closing || !toDraw.empty(); });
                    if (stopping || toDraw.empty()) return;
                    job = toDraw.front();
                    toDraw.pop_front();
                }
                Draw(scratch, *job);
                {
                    std::lock_guard lock(mutex);
                    job->state = Job::State::Ready;
                }
                jobReady.notify_all();
            }
        } catch (...) {
            SetFailure(std::current_exception());
        }
    }

    void WritePacket(AVPacket* packet) {
        av_packet_rescale_ts(packet, AVRational{1, kRecordFramesPerSecond}, stream->time_base);
        packet->stream_index = stream->index;
        const int rc = av_interleaved_write_frame(format, packet);
        if (rc < 0) Fail("writing failed", rc);
    }

    // Sends a frame to the encoder (nullptr to drain) and writes what it hands back; the last
    // packet is kept for repeats where the format repeats packets.
    void Encode(AVFrame* input, AVPacket* packet, AVPacket* lastPacket) {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0) Fail(codecName + " encoding failed", rc);
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) Fail(codecName + " encoding failed", rc);
            if (kind->repeatsPacket) {
                av_packet_unref(lastPacket);
                rc = av_packet_ref(lastPacket, packet);
                if (rc < 0) Fail("out of memory", rc);
            }
            WritePacket(packet);
        }
    }

    // A frame that shows the picture before. H.264 encodes it again (x264 finds nothing moved,
    // at little cost); where every frame is a key frame (FFV1) its packet is the same again.
    void Repeat(std::int64_t index, AVFrame* lastFrame, AVPacket* packet, AVPacket* lastPacket) {
        if (!kind->repeatsPacket) {
            AVFrame* again = av_frame_clone(lastFrame);
            if (!again) Fail("out of memory");
            again->pts = index;
            try {
                Encode(again, packet, lastPacket);
            } catch (...) {
                av_frame_free(&again);
                throw;
            }
            av_frame_free(&again);
        } else {
            const int rc = av_packet_ref(packet, lastPacket);
            if (rc < 0) Fail("out of memory", rc);
            packet->pts = packet->dts = index;
            packet->duration = 1;
            WritePacket(packet);
        }
    }

    void WriterLoop() {
        AVFrame* lastFrame = av_frame_alloc();
        AVPacket* lastPacket = av_packet_alloc();
        AVPacket* packet = av_packet_alloc();
        try {
            if (!lastFrame || !lastPacket || !packet) Fail("out of memory");
            for (;;) {
                Job* job;
                {
                    std::unique_lock lock(mutex);
                    jobReady.wait(lock, [&] {
                        return stopping || (closing && written == captured) ||
                               (written < captured && Slot(written).state == Job::State::Ready);
                    });
                    if (stopping || written == captured) break;
                    job = &Slot(written);
                }
                if (job->repeat) {
                    Repeat(job->index, lastFrame, packet, lastPacket);
                } else {
                    av_frame_unref(lastFrame);
                    av_frame_move_ref(lastFrame, job->frame);
                    Encode(lastFrame, packet, lastPacket);
                }
                {
                    std::lock_guard lock(mutex);
                    job->state = Job::State::Free;
                    ++written;
                }
                slotFreed.notify_one();
            }
            if (!stopping) Encode(nullptr, packet, lastPacket);
        } catch (...) {
            SetFailure(std::current_exception());
        }
        av_packet_free(&packet);
        av_packet_free(&lastPacket);
        av_frame_free(&lastFrame);
    }
};

Recorder::Recorder(const std::filesystem::path& path, const RecordSettings& settings)
    : encoder_(std::make_unique<Encoder>()) {
    Encoder& e = *encoder_;
    e.path = path.string();
    e.CheckSettings(settings);
    e.CheckTarget();
    // libav's own lines stay off the terminal; failures come back as exceptions.
    RouteLibavLog();
    const char* container = e.kind->muxer;
    int rc = avformat_alloc_output_context2(&e.format, nullptr, container, e.path.c_str());
    if (rc < 0 || !e.format)
        e.Fail("no " + std::string(container) + " muxer in this libavformat", rc);

    const SignalsBlocked blocked;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    e.OpenCodec(settings, cores);

    e.stream = avformat_new_stream(e.format, nullptr);
    if (!e.stream) e.Fail("out of memory");
    rc = avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    if (rc < 0) e.Fail("cannot set up the video stream", rc);
    e.stream->time_base = {1, kRecordFramesPerSecond};
    e.stream->avg_frame_rate = {kRecordFramesPerSecond, 1};
    e.stream->r_frame_rate = {kRecordFramesPerSecond, 1};

    e.LockTarget();
    rc = avio_open(&e.format->pb, e.path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) e.Fail("cannot create the file", rc);
    e.fileOpen = true;
    AVDictionary* options = nullptr;
    if (e.kind->muxerOptions) av_dict_parse_string(&options, e.kind->muxerOptions, "=", ":", 0);
    // What the muxer has written goes to the file at once, not when libav's buffer fills.
    e.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    e.format->flush_packets = 1;
    rc = avformat_write_header(e.format, &options);
    av_dict_free(&options);
    if (rc < 0) {
        avio_closep(&e.format->pb);
        e.fileOpen = false;
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        e.Fail("cannot write the header", rc);
    }
    e.headerWritten = true;
    PublishCutNote(e.path);

    // Drawing a frame takes a fraction of encoding it: a few painters keep the encoder fed, and
    // a few frames each in flight bound the memory.
    const int painterCount = std::clamp(cores / 5, 1, 3);
    e.ring.resize(static_cast<std::size_t>(2 * painterCount + 2));
    for (Job& job : e.ring) {
        job.frame = av_frame_alloc();
        if (!job.frame) e.Fail("out of memory");
    }
    try {
        for (int i = 0; i < painterCount; ++i) e.painters.emplace_back([&e] { e.PainterLoop(); });
        e.writer = std::thread([&e] { e.WriterLoop(); });
    } catch (const std::system_error& error) {
        if (AddressSpaceShort(StackBytes())) e.Fail("cannot start a thread", AVERROR(ENOMEM));
        e.Fail(std::string("cannot start a thread: ") + error.what());
    }
}

Recorder::~Recorder() {
    try {
        Finish();
    } catch (const std::exception&) {
    }
}

void Recorder::Capture(const DisplaySnapshot& snapshot) {
    Encoder& e = *encoder_;
    if (e.finished) throw std::logic_error("Recorder::Capture after Finish");
    const bool repeat = e.haveLast && SamePicture(snapshot, *e.last);
    Job* job;
    {
        std::unique_lock lock(e.mutex);
        job = &e.Slot(e.captured);
        e.slotFreed.wait(lock, [&] { return e.stopping || job->state == Job::State::Free; });
        if (e.failure) std::rethrow_exception(e.failure);
    }
    job->index = e.captured;
    job->repeat = repeat;
    if (!repeat) {
        *job->snapshot = snapshot;
        *e.last = snapshot;
        e.haveLast = true;
    }
    {
        std::lock_guard lock(e.mutex);
        ++e.captured;
        if (repeat) {
            ++e.repeated;
            job->state = Job::State::Ready;
        } else {
            job->state = Job::State::Waiting;
            e.toDraw.push_back(job);
        }
    }
    if (repeat) {
        e.jobReady.notify_all();
    } else {
        e.workWaiting.notify_one();
    }
}

void Recorder::Capture(const machine::SharedState& state) {
    TakeSnapshot(state, encoder_->scratch.get());
    Capture(*encoder_->scratch);
}

void Recorder::Finish() {
    Encoder& e = *encoder_;
    if (e.finished || !e.headerWritten) return;
    e.finished = true;
    e.StopThreads();
    // What was written before a failure is still closed off properly where the file allows.
    const int trailer = av_write_trailer(e.format);
    const int close = avio_closep(&e.format->pb);
    e.fileOpen = false;
    gCutNote.store(nullptr);  // whole, or as whole as a failure left it, and said
    if (e.failure) std::rethrow_exception(e.failure);
    if (trailer < 0) e.Fail("cannot write the trailer", trailer);
    if (close < 0) e.Fail("cannot close the file", close);
    std::error_code error;
    e.fileBytes = std::filesystem::file_size(e.path, error);
}

const std::string& Recorder::CodecName() const {
    return encoder_->codecName;
}
std::int64_t Recorder::FrameCount() const {
    return encoder_->captured;
}
std::int64_t Recorder::RepeatedFrames() const {
    return encoder_->repeated;
}
std::uintmax_t Recorder::FileBytes() const {
    return encoder_->fileBytes;
}

}  // namespace host
