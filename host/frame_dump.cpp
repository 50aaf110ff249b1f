// Writing frame dumps with libpng.
#include "host/frame_dump.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "host/display.h"

namespace host {

namespace {

// Saves the machine's screen as PNG files named after the retrace they show. Capture and
// CaptureNew both lead to Write, which takes a snapshot, collects the text chunks and lays out the
// pixel rows for WritePng. WritePng encodes into a TemporaryFrame beside the target, and only its
// Keep gives the file the final name, so a failure before that leaves no partial frame under it.
// Errors inside libpng jump back into EncodePng, which reports them as false, and WritePng turns
// that into an exception.
struct PngText {
    std::string key, value;
};

// libpng reports an error by calling back and never returning: the message is kept and the
// callback jumps back to the setjmp in EncodePng, whose frame holds nothing to destroy.
struct PngErrorState {
    char message[256];
};

// The error pointer is the PngErrorState given to png_create_write_struct. A longer message is cut
// to fit its 256 bytes, and the jump carries 1 so that setjmp returns nonzero.
void PngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}
// Passed in place of libpng's default handler, which would print warnings to stderr.
void PngWarning(png_structp, png_const_charp) {}

// Only borrowed pointers: the caller keeps the rows, palette and texts alive until EncodePng
// returns.
struct PngImage {
    int width, height;
    bool indexed;
    const png_color* palette;  // 256 entries when indexed
    const std::uint8_t* const* rows;
    png_text* texts;
    int textCount;
};

// Returns false with *error set on failure.
bool EncodePng(std::FILE* file, const PngImage& image, PngErrorState* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, PngError, PngWarning);
    if (!png) {
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // The null test comes first, so setjmp is reached only with both structures made. It returns 0
    // at first and 1 after an error in any libpng call below, and both failures share this
    // cleanup. png and info are not changed between setjmp and such a jump, so their values can
    // still be used here.
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) std::snprintf(error->message, sizeof error->message, "out of memory");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // With 8 bits per sample a row must hold `width` bytes when indexed and 3 * `width` bytes as
    // RGB.
    png_set_IHDR(png, info, image.width, image.height, 8,
                 image.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette and texts are set before png_write_info, which writes them ahead of the pixels.
    if (image.indexed) png_set_PLTE(png, info, image.palette, 256);
    png_set_text(png, info, image.texts, image.textCount);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.rows[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Describes errno as it is at the moment of the call, so nothing that may change it should run in
// between.
std::string ErrnoText() {
    return std::error_code(errno, std::generic_category()).message();
}

// A temporary file beside a frame, removed unless Keep() renamed it into place.
class TemporaryFrame {
  public:
    // For DIR/000123.png the template is DIR/.000123.png.XXXXXX, whose X's mkstemp replaces. Being
    // in the same directory keeps the later link or rename within one file system, and IsFrameName
    // does not take such a name for a frame.
    explicit TemporaryFrame(const std::filesystem::path& path) : target_(path) {
        std::string name = path.parent_path().string();
        name += "/.";
        name += path.filename().string();
        name += ".XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + ErrnoText());
        name_ = name;
        file_.reset(fdopen(fd, "wb"));
        // A constructor that throws gets no destructor call, so the descriptor and the file are
        // cleaned up here. The reason is saved first because close and unlink may overwrite errno.
        if (!file_) {
            const std::string why = ErrnoText();
            close(fd);
            unlink(name_.c_str());
            throw std::runtime_error("cannot write " + path.string() + ": " + why);
        }
    }
    // After Keep made a hard link, this removes only the temporary name and the frame stays. After
    // a rename name_ is empty and there is nothing to remove.
    ~TemporaryFrame() {
        file_.reset();
        if (!name_.empty()) unlink(name_.c_str());
    }
    TemporaryFrame(const TemporaryFrame&) = delete;
    TemporaryFrame& operator=(const TemporaryFrame&) = delete;

    std::FILE* File() const { return file_.get(); }
    // Closes the file and gives it the frame's name; with `keepOthers`, the first of NAME.png,
    // NAME-2.png, NAME-3.png... that no file has yet (the name it got is returned).
    std::filesystem::path Keep(bool keepOthers) {
        // mkstemp makes the file private; a frame is as readable as any file the user writes.
        // The mask is read once (reading it means setting it), on the thread that captures.
        static const mode_t mask = [] {
            const mode_t m = umask(0);
            umask(m);
            return m;
        }();
        // Done before closing, while there is still a descriptor. A mask of 022 gives 0644.
        fchmod(fileno(file_.get()), 0666 & ~mask);
        // release() gives up ownership so that the destructor does not close the file again. The
        // result is checked because closing can still report a failed write; the throw then leaves
        // name_ set, and the file is removed.
        const int closed = std::fclose(file_.release());
        if (closed != 0)
            throw std::runtime_error("cannot write " + target_.string() + ": " + ErrnoText());
        if (!keepOthers) {
            // rename replaces an existing file of that name in one step, so a reader finds either
            // the old frame or the whole new one.
            if (std::rename(name_.c_str(), target_.c_str()) != 0)
                throw std::runtime_error("cannot write " + target_.string() + ": " + ErrnoText());
            name_.clear();
            return target_;
        }
        // A hard link takes a name only when no file has it, so that nothing is ever replaced;
        // where the file system has no hard links, a name seen free is taken by renaming.
        for (int n = 1;; ++n) {
            // Rebuilt from target_ on each round, so suffixes do not pile up: 000123.png, then
            // 000123-2.png, then 000123-3.png.
            std::filesystem::path name = target_;
            if (n > 1)
                name.replace_filename(target_.stem().string() + "-" + std::to_string(n) +
                                      target_.extension().string());
            if (link(name_.c_str(), name.c_str()) == 0) return name;  // the destructor unlinks
            if (errno == EEXIST) continue;
            // These errors are taken to mean that a hard link cannot be had here, and the rename
            // below is tried instead. Any other error, such as a missing directory, ends the
            // search.
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK &&
                errno != ENOSYS)
                throw std::runtime_error("cannot write " + name.string() + ": " + ErrnoText());
            std::error_code ec;
            // symlink_status looks at the link itself, so a symlink that points nowhere also
            // counts as a taken name.
            if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) continue;
            if (std::rename(name_.c_str(), name.c_str()) != 0)
                throw std::runtime_error("cannot write " + name.string() + ": " + ErrnoText());
            name_.clear();
            return name;
        }
    }

  private:
    struct FileCloser {
        // Runs only for a file that Keep has not closed, one about to be deleted, so the result of
        // fclose does not matter.
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::filesystem::path target_;
    // Empty once the file was renamed into place, which tells the destructor to leave it alone.
    std::string name_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

std::filesystem::path WritePng(const std::filesystem::path& path, int width, int height,
                               bool indexed, const png_color* palette,
                               const std::vector<const std::uint8_t*>& rows,
                               const std::vector<PngText>& texts, bool keepOthers) {
    // Made before any encoding, so each throw below removes the temporary file on the way out.
    TemporaryFrame temporary(path);
    std::FILE* const file = temporary.File();
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // png_text has non-const pointers, hence the casts. The strings belong to `texts`, which
        // outlives the call to EncodePng.
        chunks[i].key = const_cast<char*>(texts[i].key.c_str());
        chunks[i].text = const_cast<char*>(texts[i].value.c_str());
        chunks[i].text_length = texts[i].value.size();
    }
    const PngImage image{width,
                         height,
                         indexed,
                         palette,
                         rows.data(),
                         chunks.data(),
                         static_cast<int>(chunks.size())};
    PngErrorState error{};
    if (!EncodePng(file, image, &error)) {
        // libpng says "Write Error" for what the file refused: the system's reason is better.
        const int why = std::ferror(file) ? errno : 0;
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 (why ? std::error_code(why, std::generic_category()).message()
                                      : std::string(error.message)));
    }
    // Pushes the buffered bytes out while a failure, such as a full disk, can still keep the frame
    // from getting its name.
    if (std::fflush(file) != 0 || std::ferror(file))
        throw std::runtime_error("cannot write " + path.string() + ": " + ErrnoText());
    return temporary.Keep(keepOthers);
}

// The text screen's 25 lines, trailing blanks removed; control characters shown as blanks.
std::string TextLines(const DisplaySnapshot& snapshot) {
    std::string text;
    for (int row = 0; row < machine::kTextRows; ++row) {
        std::string line;
        for (int column = 0; column < machine::kTextColumns; ++column) {
            auto ch = static_cast<unsigned char>(
                snapshot.textCells[row * machine::kTextColumns + column] & 0xFF);
            line += ch < 0x20 ? ' ' : static_cast<char>(ch);
        }
        // On a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line;
        // Newlines separate the rows and none follows the last, so blank rows still keep their
        // place.
        if (row + 1 < machine::kTextRows) text += '\n';
    }
    return text;
}

}  // namespace

FrameDumper::FrameDumper(std::filesystem::path directory, std::int64_t firstRetrace,
                         std::int64_t lastRetrace, bool refuseFrames)
    : directory_(std::move(directory)), first_(firstRetrace), last_(lastRetrace) {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    // The directory is tested as well as the error, so that a plain file at this path is refused
    // even if no error was reported.
    if (error || !std::filesystem::is_directory(directory_)) {
        throw std::runtime_error("cannot create the frame directory " + directory_.string() + ": " +
                                 (error ? error.message() : "a file of that name is in the way"));
    }
    if (!refuseFrames) return;
    std::string frame;
    // Uses the overloads that set `error` instead of throwing. The loop stops at the first
    // failure, which is checked before the result is trusted.
    for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Directory order is unspecified, so the name that sorts first is kept to make the message
        // the same each time.
        if (IsFrameName(name) && (frame.empty() || name < frame)) frame = name;
    }
    if (error)
        throw std::runtime_error("cannot read the frame directory " + directory_.string() + ": " +
                                 error.message());
    if (!frame.empty())
        throw std::runtime_error("the frame directory " + directory_.string() +
                                 " already holds frames (" + frame +
                                 "...): choose an empty folder, or --frames-replace to write over "
                                 "them");
}

// The shortest match has 10 characters, such as 000123.png. A name from CaptureNew like
// 000123-2.png fails on its dash and so does not block a later run.
bool FrameDumper::IsFrameName(const std::string& name) {
    constexpr std::string_view kExtension = ".png";
    if (name.size() < 6 + kExtension.size() || !name.ends_with(kExtension)) return false;
    const std::size_t digits = name.size() - kExtension.size();
    for (std::size_t i = 0; i < digits; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

std::filesystem::path FrameDumper::FramePath(std::int64_t retraceIndex) const {
    char name[32];
    // Pads to six digits but never cuts: 42 gives 000042.png and 1234567 gives 1234567.png. Any
    // 64-bit number fits in the 32 bytes.
    std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(retraceIndex));
    return directory_ / name;
}

void FrameDumper::Capture(std::int64_t retraceIndex, const machine::SharedState& state) {
    if (retraceIndex < first_ || retraceIndex > last_) return;
    Write(retraceIndex, state, false);
}

// Skips the range test that Capture makes and asks Keep for a free name.
std::filesystem::path FrameDumper::CaptureNew(std::int64_t retraceIndex,
                                              const machine::SharedState& state) {
    return Write(retraceIndex, state, true);
}

std::filesystem::path FrameDumper::Write(std::int64_t retraceIndex,
                                         const machine::SharedState& state, bool keepOthers) {
    // The texts and the pixels both come from this one copy, so they describe the same moment.
    auto snapshot = std::make_unique<DisplaySnapshot>();
    TakeSnapshot(state, snapshot.get());

    const bool textMode = snapshot->videoMode == machine::kModeText;
    char mode[8];
    // Used only for a mode that is neither graphics nor text: 0x12 becomes "12h".
    std::snprintf(mode, sizeof mode, "%02Xh", snapshot->videoMode);
    // strnlen stops at the array's size, so a name that fills it without a terminating zero is not
    // read past its end.
    std::vector<PngText> texts = {
        {"part",
         std::string(state.runningName, strnlen(state.runningName, sizeof state.runningName))},
        {"mode", snapshot->videoMode == machine::kModeGraphics ? "13h"
                 : textMode                                    ? "text"
                                                               : mode},
        {"crtc9", std::to_string(snapshot->crtcMaxScanLine)},
        {"display", snapshot->displayEnabled ? "on" : "off"},
    };
    if (textMode) texts.push_back({"text", TextLines(*snapshot)});

    const std::filesystem::path path = FramePath(retraceIndex);
    // Text goes through Render, so with the display off its pixels are black and only the "text"
    // chunk keeps the screen's content. Every other mode takes the branch below, which saves video
    // memory whether the display is on or not.
    if (textMode) {
        std::vector<std::uint32_t> argb(kDisplayPixels);
        Render(*snapshot, std::span<std::uint32_t, kDisplayPixels>(argb.data(), kDisplayPixels));
        std::vector<std::uint8_t> rgb(kDisplayPixels * 3);
        for (std::size_t i = 0; i < kDisplayPixels; ++i) {
            // Unpacks 0xAARRGGBB and drops the alpha: 0xFFAA5500 gives the bytes AA, 55, 00.
            rgb[3 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
            rgb[3 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
            rgb[3 * i + 2] = static_cast<std::uint8_t>(argb[i]);
        }
        std::vector<const std::uint8_t*> rows(kDisplayHeight);
        for (int y = 0; y < kDisplayHeight; ++y)
            rows[y] = rgb.data() + static_cast<std::size_t>(y) * kDisplayWidth * 3;
        return WritePng(path, kDisplayWidth, kDisplayHeight, false, nullptr, rows, texts,
                        keepOthers);
    } else {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) {
            palette[i].red = DacTo8(snapshot->dac[i][0]);
            palette[i].green = DacTo8(snapshot->dac[i][1]);
            palette[i].blue = DacTo8(snapshot->dac[i][2]);
        }
        // Takes the rows straight from the start of video memory, one per PNG row whatever
        // register 9 says; that value is kept in the "crtc9" chunk. The pointers lead into the
        // snapshot, which lives until WritePng has returned.
        std::vector<const std::uint8_t*> rows(machine::kScreenHeight);
        for (int y = 0; y < machine::kScreenHeight; ++y)
            rows[y] = snapshot->video + static_cast<std::size_t>(y) * machine::kScreenWidth;
        return WritePng(path, machine::kScreenWidth, machine::kScreenHeight, true, palette, rows,
                        texts, keepOthers);
    }
}

}  // namespace host
