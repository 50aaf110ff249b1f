// The camera path ("land.mov"): headerless 4-byte records (CamX, CamY), signed 16-bit
// little-endian, one per frame of the flight, read straight from the open container.
#pragma once

#include <cstdint>
#include <string_view>

namespace landscape {

constexpr int kCameraRecordSize = 4;

struct CameraPath {
    int file = -1;               // the container, open for the whole flight
    std::int32_t size = 0;       // bytes of the entry; only whole records are read
    std::int32_t bytesRead = 0;  // bytes of the entry read so far
};

// The camera offset: the map position of grid point (0, 0). (0, 0) until the first record.
struct CameraOffset {
    std::int16_t CamX = 0;
    std::int16_t CamY = 0;
};

// Looks the entry up, opens the container by name and seeks to the entry's first byte. The
// file stays open (CloseCameraPath closes it). A missing entry gives a path of no records.
// A container that cannot be opened ends the part with run-time error 2, a failed seek with 100.
CameraPath OpenCameraPath(std::string_view containerName, std::string_view entryName);

// Reads the next record into the offset; false, with the offset unchanged, when no whole
// record is left (a trailing part of a record is never read). A failed read is run-time error 100.
bool ReadCameraRecord(CameraPath& path, CameraOffset& offset);

void CloseCameraPath(CameraPath& path);

// The flight: a frame for the offset as it stands, then one more after every record read, until
// the path is exhausted. N whole records give N + 1 frames, the first at (0, 0).
template <typename DrawFrame>
int FlyAlongPath(CameraPath& path, CameraOffset& offset, DrawFrame drawFrame) {
    int frames = 0;
    do {
        drawFrame(offset);
        ++frames;
    } while (ReadCameraRecord(path, offset));
    return frames;
}

}  // namespace landscape
