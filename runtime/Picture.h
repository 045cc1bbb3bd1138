#pragma once
// A picture: shared, reference-counted, immutable pixels. Copying a Picture
// shares the one object; nothing copies pixels except painting.
#include <memory>
#include <string>

namespace rt {

// The pixels, seen only by the run time (runtime/PictureImage.h).
struct PictureImage;

class Picture {
public:
    Picture() = default;  // the empty picture
    explicit Picture(const PictureImage& pixels);

    bool IsEmpty() const { return !pixels_; }

    // Size in pixels; 0 for the empty picture.
    int PixelWidth() const;
    int PixelHeight() const;

    // True when both refer to the same picture object (or both are empty).
    bool SameObject(const Picture& other) const { return pixels_ == other.pixels_; }

    // The file it was read from, as LoadPicture was given it; empty for a
    // picture made otherwise (painted, or the empty picture).
    const std::string& File() const;
    // The same picture object, known as read from the file.
    Picture ReadFrom(const std::string& file) const;

    // The pixels (RGB32, or premultiplied ARGB32 when the picture has clear parts).
    // Only the run time looks at them.
    const PictureImage& Pixels() const;

private:
    std::shared_ptr<const PictureImage> pixels_;
    std::shared_ptr<const std::string> file_;
};

}  // namespace rt
