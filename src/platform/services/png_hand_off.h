// PNG bytes passed from whoever encodes a picture (the gallery's writer
// thread) to whoever needs them later on the frame loop (the share), so a
// picture is encoded once. Set once; read when ready, or waited for.
//
//   auto encoded = std::make_shared<PngHandOff>();
//   device.saveImageToGallery(photo, album, name, done, encoded);
//   ...
//   share(text, encoded->wait());   // the gallery's very bytes
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class PngHandOff {
public:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Null when the encoding failed. Only the first call counts.
    void set(Bytes bytes) {
        {
            std::lock_guard lock(mutex_);
            if (ready_) return;
            bytes_ = std::move(bytes);
            ready_ = true;
        }
        readyNow_.notify_all();
    }
    bool ready() const {
        std::lock_guard lock(mutex_);
        return ready_;
    }
    // Where nothing else makes progress while we wait (no threads: the
    // browser's writer works in slices after frames), the encoder gives a way
    // to finish the work now; wait() calls it.
    void finishWith(std::function<void()> finish) {
        std::lock_guard lock(mutex_);
        finish_ = std::move(finish);
    }
    // Blocks until set; null when the encoding failed.
    Bytes wait() const {
        std::function<void()> finish;
        {
            std::lock_guard lock(mutex_);
            if (!ready_) finish = finish_;
        }
        if (finish) finish();
        std::unique_lock lock(mutex_);
        readyNow_.wait(lock, [this] { return ready_; });
        return bytes_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable readyNow_;
    bool ready_ = false;
    Bytes bytes_;
    std::function<void()> finish_;
};

}  // namespace engine
