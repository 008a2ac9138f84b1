#include "gallery_writer.h"

#include "gallery_album.h"
#include "platform/render/image.h"
#include "png_hand_off.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string lastError() { return std::strerror(errno); }

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<std::uint8_t>& bytes, std::string& error,
                         std::string* savedAs) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        error = "cannot create folder " + folder.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    const std::filesystem::path temporary =
        folder / temporaryPhotoName(name, ::getpid(), temporaryCounter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary.string() + ": " + lastError();
        return false;
    }
    bool ok = writeAll(fd, bytes);
    if (!ok) error = "cannot write " + temporary.string() + ": " + lastError();
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + temporary.string() + ": " + lastError();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + temporary.string() + ": " + lastError();
    }
    // Never over another photo: a taken name moves on to the next number.
    std::string placed;
    if (ok) {
        placed = placeWithoutReplacing(temporary, folder, name, error);
        ok = !placed.empty();
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts once the folder is flushed too.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (savedAs) *savedAs = placed;
    return true;
}

GalleryWriter::~GalleryWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void GalleryWriter::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

std::vector<GalleryWriter::Result> GalleryWriter::takeResults() {
    std::lock_guard lock(mutex_);
    std::vector<Result> out;
    out.swap(results_);
    return out;
}

void GalleryWriter::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void GalleryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything accepted is written
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        Result result;
        // A photo becomes a PNG here, off the frame loop.
        if (!job.bytes && job.image) {
            auto png = std::make_shared<std::vector<std::uint8_t>>(encodePng(*job.image));
            if (!png->empty()) job.bytes = std::move(png);
            if (job.encoded) job.encoded->set(job.bytes);
        }
        result.ok = job.bytes &&
                    writeFileAtomically(job.folder, job.name, *job.bytes, result.error, &result.savedAs);
        if (!job.bytes) result.error = job.image ? "the PNG encoding failed" : "no image";
        result.job = std::move(job);
        lock.lock();
        results_.push_back(std::move(result));
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace engine
