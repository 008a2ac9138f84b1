/*
 * Takes photos, as PNG bytes or as images still to be encoded, and other tasks through one queue,
 * and works them off in the order they were queued. With threads, run() drains the queue on the
 * shared worker pool; without, runFor() does the same work in slices on the frame loop. Both end
 * in write(), whose outcome waits in results_ until takeResults() collects it. mutex_ guards the
 * queue, the results and the busy_ and draining_ flags, and is let go while a photo is encoded or
 * written. Destroying the writer first finishes what is queued.
 */
#include "gallery_writer.h"

#include "gallery_album.h"
#include "platform/render/image.h"
#include "platform/core/safe_file.h"
#include "platform/core/worker_pool.h"
#include "png_hand_off.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

// Shared by all writers in the process: together with the process id it keeps two temporary names
// for the same photo apart.
std::atomic<unsigned> temporaryCounter{0};

std::string lastError() { return std::strerror(errno); }

}  // namespace

// Returns true only once the photo stands under its final name, which goes to savedAs. Failures up
// to creating the temporary file return at once; later ones set ok to false and fall through to
// the one place that removes it.
bool writeFileAtomically(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<std::uint8_t>& bytes, std::string& error,
                         std::string* savedAs, std::string* note, const FileFault& fault) {
    // The errno a stood-in file system fails this step with (0: none).
    const auto faultAt = [&fault](WriteStep step) {
        const int e = fault ? fault(step) : 0;
        if (e != 0) errno = e;
        return e != 0;
    };
    std::error_code ec;
    if (faultAt(WriteStep::makeFolder)) {
        error = "cannot create folder " + folder.string() + ": " + lastError();
        return false;
    }
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        error = "cannot create folder " + folder.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    // Kept in the album folder itself, since a rename cannot cross file systems. "Vestalo12.png"
    // from process 4321 starts as ".Vestalo12.png.part4321-0".
    const std::filesystem::path temporary =
        folder / temporaryPhotoName(name, ::getpid(), temporaryCounter.fetch_add(1));
    if (faultAt(WriteStep::create)) {
        error = "cannot create " + temporary.string() + ": " + lastError();
        return false;
    }
    files::Opened opened = files::createNew(temporary, files::Kind::photoPart);
    if (!opened.ok()) {
        error = "cannot create " + temporary.string() + ": " + opened.problem;
        return false;
    }
    bool ok = bytes.size() <= files::maxBytes(files::Kind::photoPart);
    if (!ok) error = "the photo is larger than any photo of this game";
    if (ok && (faultAt(WriteStep::write) || !opened.file.writeAll(bytes.data(), bytes.size()))) {
        ok = false;
        error = "cannot write " + temporary.string() + ": " + lastError();
    }
    if (ok && (faultAt(WriteStep::flush) || !opened.file.sync())) {
        ok = false;
        error = "cannot flush " + temporary.string() + ": " + lastError();
    }
    // Closed even after a failed step, but then the earlier error is kept, being the real cause.
    if (!opened.file.close() && ok) {
        ok = false;
        error = "cannot close " + temporary.string() + ": " + lastError();
    }
    // Never over another photo: a taken name moves on to the next number.
    std::string placed;
    if (ok && faultAt(WriteStep::place)) {
        ok = false;
        error = "cannot move it into place in " + folder.string() + ": " + lastError();
    }
    if (ok) {
        placed = placeWithoutReplacing(temporary, folder, name, error, note);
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

// An image part-way through its encoding, kept between calls of runFor(). job must stay declared
// before encoder, which is built from the image job holds.
struct GalleryWriter::Encoding {
    Job job;
    PngRowEncoder encoder;
    explicit Encoding(Job j) : job(std::move(j)), encoder(*job.image) {}
};

GalleryWriter::GalleryWriter(Threading threading, FileFault fault)
    : threading_(threading), fault_(std::move(fault)) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threading_ = Threading::slicedOnFrameLoop;  // a browser build without threads
#endif
}

GalleryWriter::~GalleryWriter() {
    if (threading_ == Threading::slicedOnFrameLoop) {
        waitIdle();
        return;
    }
    std::unique_lock lock(mutex_);
    // Waits for draining_, not busy_: between two jobs busy_ is false while run() still uses this
    // object.
    stopping_ = true;
    // Every accepted write is finished, and the pool's job has let go.
    idle_.wait(lock, [this] { return queue_.empty() && !draining_; });
}

void GalleryWriter::enqueue(Job job) {
    {
        std::lock_guard lock(mutex_);
        // Sliced, someone waiting for the PNG finishes the queue there and then.
        if (threading_ == Threading::slicedOnFrameLoop && job.encoded)
            job.encoded->finishWith([this, token = std::weak_ptr<char>(alive_)] {
                // The hand-off may outlive the writer; the expired token then keeps the callback
                // off a destroyed object.
                if (!token.expired()) waitIdle();
            });
        queue_.push_back(std::move(job));
        // At most one run() is posted at a time, which keeps the photos in order. run() clears
        // draining_ under the same lock under which it saw the queue empty, so no job is left
        // behind.
        if (threading_ == Threading::backgroundThread && !draining_) {
            draining_ = true;
            WorkerPool::shared().post([this] { run(); });
        }
    }
}

void GalleryWriter::enqueueTask(std::function<std::vector<std::string>()> task) {
    Job job;
    job.task = std::move(task);
    enqueue(std::move(job));
}

std::vector<GalleryWriter::Result> GalleryWriter::takeResults() {
    std::lock_guard lock(mutex_);
    std::vector<Result> out;
    out.swap(results_);
    return out;
}

// Sliced, the caller does the remaining work itself. Otherwise it sleeps until the queue is empty
// and no job is in hand; by then the last result is already in results_.
void GalleryWriter::waitIdle() {
    if (threading_ == Threading::slicedOnFrameLoop) {
        while (runFor(1.0)) {
        }
        return;
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void GalleryWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty()) {
            draining_ = false;
            idle_.notify_all();
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // A photo becomes a PNG here, off the frame loop.
        if (!job.bytes && job.image) {
            auto png = std::make_shared<std::vector<std::uint8_t>>(encodePng(*job.image));
            if (!png->empty()) job.bytes = std::move(png);
            // Handed over before the write, so a share need not wait for the disk; null when the
            // encoding failed.
            if (job.encoded) job.encoded->set(job.bytes);
        }
        Result result = write(std::move(job));
        lock.lock();
        results_.push_back(std::move(result));
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

GalleryWriter::Result GalleryWriter::write(Job job) {
    Result result;
    if (job.task) {
        result.lines = job.task();
        result.ok = true;
        result.job = std::move(job);
        return result;
    }
    result.ok = job.bytes && writeFileAtomically(job.folder, job.name, *job.bytes, result.error, &result.savedAs,
                                                 &result.note, fault_);
    // Without bytes the write above was skipped and left no error, so the reason is given here.
    if (!job.bytes) result.error = job.image ? "the PNG encoding failed" : "no image";
    result.job = std::move(job);
    return result;
}

bool GalleryWriter::idle() {
    std::lock_guard lock(mutex_);
    // encoding_ counts too: a sliced image has left the queue long before its file is written.
    return queue_.empty() && !busy_ && !encoding_;
}

bool GalleryWriter::hasResults() {
    std::lock_guard lock(mutex_);
    return !results_.empty();
}

// Returns whether work is left. At least one step is done even for zero seconds, and the time is
// checked only between steps, so a file write, which is not sliced, can run past it.
bool GalleryWriter::runFor(double seconds) {
    if (threading_ != Threading::slicedOnFrameLoop) return !idle();
    using Clock = std::chrono::steady_clock;
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Rows per slice: small enough that a slice never holds the frame long.
    constexpr int kRowsPerSlice = 8;
    do {
        if (!encoding_) {
            std::optional<Job> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return false;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!next->bytes && next->image) {
                encoding_ = std::make_unique<Encoding>(std::move(*next));
            } else {
                Result result = write(std::move(*next));
                std::lock_guard lock(mutex_);
                results_.push_back(std::move(result));
            }
            // In a do-while this jumps to the time check, not straight to the next step.
            continue;
        }
        // Not finished yet: encoding_ stays for the next step or the next frame. At 8 rows a step,
        // 1080 rows take about 135 steps.
        if (!encoding_->encoder.encodeRows(kRowsPerSlice)) continue;
        Job job = std::move(encoding_->job);
        if (!encoding_->encoder.failed())
            job.bytes = std::make_shared<std::vector<std::uint8_t>>(encoding_->encoder.take());
        encoding_.reset();
        if (job.encoded) job.encoded->set(job.bytes);
        Result result = write(std::move(job));
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
    } while (Clock::now() < due);
    return !idle();
}

}  // namespace engine
