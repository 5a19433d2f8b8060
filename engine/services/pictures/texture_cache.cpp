// The texture cache: a main-thread map of decoded pictures, one loader thread fed by a request
// queue, completions handed back through the main queue, and per-renderer uploads.
#include "engine/services/pictures/texture_cache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/renderer.h"
#include "engine/core/work_tracker.h"
#include "engine/services/pictures/image_decoder.h"
#include "engine/services/store/files.h"

namespace engine {

// --- pictures in memory ----------------------------------------------------------------------

namespace {
// A picture shown on more renderers than this at once drops its oldest upload.
constexpr std::size_t kMaxUploads = 4;
}  // namespace

PictureData::PictureData(std::string name, Image image)
    : name_(std::move(name)), width_(image.width), height_(image.height), image_(std::move(image)) {}

PictureData::~PictureData() = default;

bool PictureData::pixelsAvailable() const {
    if (!image_.empty()) return true;
    if (!redecode_ || width_ <= 0 || height_ <= 0) return false;
    Image again = redecode_();
    // The file may have changed since: only the same size fits the nodes laid out for it.
    if (again.width != width_ || again.height != height_) {
        logTagged(LogPriority::Warn, "engine", "texture cache: %s cannot be decoded again as it was",
                  name_.c_str());
        return false;
    }
    image_ = std::move(again);
    return true;
}

const Image& PictureData::image() const {
    keepPixels_ = true;
    pixelsAvailable();
    return image_;
}

Texture* PictureData::texture(Renderer& renderer) {
    for (Upload& u : uploads_)
        if (u.renderer == renderer.id()) return u.texture.get();
    if (!pixelsAvailable()) return nullptr;
    if (uploads_.size() >= kMaxUploads) uploads_.erase(uploads_.begin());
    Upload upload;
    upload.renderer = renderer.id();
    upload.texture = renderer.createTexture(image_);
    if (!upload.texture) {
        logTagged(LogPriority::Warn, "engine", "texture cache: the renderer cannot hold %s (%dx%d)",
                  name_.c_str(), image_.width, image_.height);
    } else if (redecode_ && !keepPixels_) {
        // The texture holds the pixels now; a second copy here would double the picture's memory.
        image_ = Image{};
    }
    uploads_.push_back(std::move(upload));
    return uploads_.back().texture.get();
}

// --- the cache -----------------------------------------------------------------------------------

namespace {
struct Waiter {
    std::function<void(std::shared_ptr<PictureData>)> done;
    std::weak_ptr<const void> owner;
    bool hasOwner = false;

    void complete(const std::shared_ptr<PictureData>& picture) const {
        if (hasOwner && owner.expired()) return;
        if (done) done(picture);
    }
};

bool nonEmpty(const std::weak_ptr<const void>& w) {
    std::weak_ptr<const void> empty;
    return w.owner_before(empty) || empty.owner_before(w);
}
}  // namespace

struct TextureCache::State : std::enable_shared_from_this<TextureCache::State> {
    State(const Files& f, const ImageDecoder& d, MainQueue& q, WorkTracker& w)
        : files(f), decoder(d), mainQueue(q), work(w) {}

    const Files& files;
    const ImageDecoder& decoder;
    MainQueue& mainQueue;
    WorkTracker& work;

    // Main thread.
    std::unordered_map<std::string, std::shared_ptr<PictureData>> cache;
    std::unordered_map<std::string, std::vector<Waiter>> inFlight;
    bool alive = true;

    // Shared with the loader thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> requests;
    bool stopping = false;
    std::thread loader;

    std::shared_ptr<PictureData> decode(const std::string& file) const {
        std::string bytes = files.read(file);
        std::string error;
        Image image;
        int width = 0, height = 0;
        if (bytes.empty()) {
            error = "missing or empty file";
        } else if (!decoder.readSize(bytes, width, height)) {
            // A format whose size cannot be read first is not decoded at all: the decoder picks
            // formats by content, and some (PPM, SVG) claim any size in a few bytes.
            error = "unknown picture format or damaged header";
        } else if (width > TextureCache::kMaxSide || height > TextureCache::kMaxSide) {
            // Refused from the header alone: a small file can decode to gigabytes.
            error = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " is larger than " + std::to_string(TextureCache::kMaxSide) + " x " +
                    std::to_string(TextureCache::kMaxSide);
        } else {
            try {
                if (!decoder.decode(bytes, image, error) || image.empty()) {
                    if (error.empty()) error = "not a picture";
                } else if (image.width > TextureCache::kMaxSide || image.height > TextureCache::kMaxSide) {
                    error = "decoded picture is too large";
                } else {
                    auto picture = PictureData::create(file, std::move(image));
                    picture->setRedecode([weak = weak_from_this(), file] {
                        auto state = weak.lock();
                        auto again = state ? state->decode(file) : nullptr;
                        return again ? again->image() : Image{};
                    });
                    return picture;
                }
            } catch (const std::exception& e) {  // out of memory on the loader thread must not end the game
                error = std::string("decode failed: ") + e.what();
            }
        }
        logTagged(LogPriority::Warn, "engine", "texture cache: cannot load %s: %s", file.c_str(),
                  error.c_str());
        return nullptr;
    }

    // Main thread, from the main queue.
    void complete(const std::string& file, std::shared_ptr<PictureData> picture) {
        if (!alive) return;
        if (picture) {
            auto [it, inserted] = cache.emplace(file, picture);
            if (!inserted) picture = it->second;  // a synchronous get() got there first
        }
        auto waiting = inFlight.find(file);
        if (waiting == inFlight.end()) return;
        std::vector<Waiter> waiters = std::move(waiting->second);
        inFlight.erase(waiting);
        for (const Waiter& w : waiters) w.complete(picture);
    }
};

TextureCache::TextureCache(const Files& files, const ImageDecoder& decoder, MainQueue& mainQueue,
                           WorkTracker& work)
    : state_(std::make_shared<State>(files, decoder, mainQueue, work)) {
    State* raw = state_.get();
    std::weak_ptr<State> weak = state_;
    raw->loader = std::thread([raw, weak] {
        struct ThreadEnd {
            const ImageDecoder& decoder;
            ~ThreadEnd() { decoder.releaseThread(); }
        } threadEnd{raw->decoder};
        for (;;) {
            std::string file;
            {
                std::unique_lock<std::mutex> lock(raw->mutex);
                raw->wake.wait(lock, [raw] { return raw->stopping || !raw->requests.empty(); });
                if (raw->stopping) return;
                file = std::move(raw->requests.front());
                raw->requests.pop_front();
            }
            std::shared_ptr<PictureData> picture = raw->decode(file);
            raw->mainQueue.post([weak, file, picture]() mutable {
                if (auto state = weak.lock()) state->complete(file, std::move(picture));
            });
            // The result is in the main queue now: a fixed-step host that waits for idle work
            // before a frame will see it run in that frame.
            raw->work.end();
        }
    });
}

TextureCache::~TextureCache() {
    State& s = *state_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    if (s.loader.joinable()) s.loader.join();
    // Requests that never reached the loader will not complete: release their work count.
    for (std::size_t i = 0; i < s.requests.size(); ++i) s.work.end();
    s.requests.clear();
    s.alive = false;
    s.inFlight.clear();
}

std::shared_ptr<PictureData> TextureCache::get(const std::string& file) {
    if (auto found = find(file)) return found;
    std::shared_ptr<PictureData> picture = state_->decode(file);
    if (picture) state_->cache.emplace(file, picture);
    return picture;
}

std::shared_ptr<PictureData> TextureCache::readUncached(const std::string& file) const {
    return state_->decode(file);
}

std::shared_ptr<PictureData> TextureCache::find(const std::string& file) const {
    auto it = state_->cache.find(file);
    return it == state_->cache.end() ? nullptr : it->second;
}

void TextureCache::loadAsync(const std::string& file, std::function<void(std::shared_ptr<PictureData>)> done,
                             std::weak_ptr<const void> owner) {
    State& s = *state_;
    Waiter waiter{std::move(done), owner, nonEmpty(owner)};
    if (auto cached = find(file)) {
        std::weak_ptr<State> weak = state_;
        s.mainQueue.post([weak, waiter = std::move(waiter), cached] {
            if (auto state = weak.lock(); state && state->alive) waiter.complete(cached);
        });
        return;
    }
    auto [it, first] = s.inFlight.try_emplace(file);
    it->second.push_back(std::move(waiter));
    if (!first) return;  // already on its way: this waiter rides along
    s.work.begin();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.requests.push_back(file);
    }
    s.wake.notify_one();
}

void TextureCache::add(const std::string& file, std::shared_ptr<PictureData> picture) {
    if (picture) state_->cache[file] = std::move(picture);
}

void TextureCache::clear() {
    state_->cache.clear();
}

const Files& TextureCache::files() const {
    return state_->files;
}

}  // namespace engine
