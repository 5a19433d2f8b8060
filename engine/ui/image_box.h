// An image box: a picture shown in a box of its own size. With size adaptation on (the default)
// the box takes the picture's pixel size; with it off the box keeps the size it is given and the
// picture is stretched to fill it exactly, whatever its proportions. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

class PictureData;
class TextureCache;

class ImageBox : public Node {
public:
    // Where the picture comes from: the texture cache (package pictures, decoded once and kept), or
    // the file read afresh without caching (pictures that change on disk, such as downloads).
    enum class Source { Cached, Uncached };

    // A box showing `file`. A file that cannot be read or decoded is logged and leaves the box
    // empty (it draws nothing but keeps its size and place). Never null. The second form takes the
    // cache explicitly (tests).
    static std::shared_ptr<ImageBox> create(const std::string& file, Source source = Source::Cached);
    static std::shared_ptr<ImageBox> create(const std::string& file, Source source, TextureCache& cache);

    ImageBox();
    const char* kind() const override { return "ImageBox"; }

    // Loads `file`; false (and an empty box) when it cannot be loaded.
    bool setFile(const std::string& file, Source source, TextureCache& cache);
    void setPicture(std::shared_ptr<PictureData> picture);
    const std::shared_ptr<PictureData>& picture() const { return picture_; }
    const std::string& file() const { return file_; }

    // On: the content size follows the picture. Off: setSize() decides and the picture stretches.
    void setSizeAdaptation(bool on);
    bool sizeAdaptation() const { return adapt_; }
    // The box size in points; used while size adaptation is off (turns it off).
    void setSize(Size size);

    void draw(Renderer& renderer, const Affine& toCanvas) override;
    std::optional<std::string> dumpPicture() const override;

private:
    void fit();

    std::shared_ptr<PictureData> picture_;
    std::string file_;
    bool adapt_ = true;
    Size fixed_{};
};

}  // namespace engine
