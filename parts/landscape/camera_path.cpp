// Reading the camera path record by record from the container.
#include "parts/landscape/camera_path.h"

#include "machine/machine.h"
#include "partlib/entries.h"
#include "partlib/io.h"

namespace landscape {

namespace {
// Streams camera offsets from an entry inside the container. Opening seeks once; after that each
// read relies on the file position left by the one before, so nothing else may move this handle.
constexpr std::string_view kWho = "camera path";
}  // namespace

CameraPath OpenCameraPath(std::string_view containerName, std::string_view entryName) {
    CameraPath path;
    std::int32_t offset = -1;
    std::int32_t size = -1;
    const bool found = partlib::FindEntry(containerName, entryName, offset, size);
    path.file = partlib::io::OpenOrStop(containerName, kWho);
    // Without an entry the size stays 0, so the first read already returns false.
    if (found) {
        partlib::io::SeekOrStop(path.file, offset, kWho);
        path.size = size;
    }
    return path;
}

bool ReadCameraRecord(CameraPath& path, CameraOffset& offset) {
    // The byte count alone marks the entry's end, as the container file may go on: with size 10,
    // two records are read and the last 2 bytes are left.
    if (path.size - path.bytesRead < kCameraRecordSize) return false;
    std::uint8_t record[kCameraRecordSize];
    partlib::io::ReadExactOrStop(path.file, record, sizeof record, kWho);
    path.bytesRead += kCameraRecordSize;
    offset.CamX = static_cast<std::int16_t>(partlib::io::Le16(record));
    offset.CamY = static_cast<std::int16_t>(partlib::io::Le16(record + 2));
    return true;
}

void CloseCameraPath(CameraPath& path) {
    if (path.file >= 0) machine::FileClose(path.file);
    // Resetting to -1 makes a second close do nothing.
    path.file = -1;
}

}  // namespace landscape
