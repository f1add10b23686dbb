// A pipe (FIFO) standing in a file's place, nobody writing to it: a plain
// open for reading waits there for a writer for ever. The guard watches for
// such a wait: past its deadline it opens the pipe for writing now and then,
// which lets a reader stuck in the open go on (it then reads an empty file),
// and it remembers that it had to. A test that would hang fails instead.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace hs::testing {

class StuckPipeGuard {
public:
    // Makes the pipe at `path`; `made()` tells whether that worked.
    explicit StuckPipeGuard(std::string path, std::chrono::seconds deadline = std::chrono::seconds(120))
        : path_(std::move(path)), made_(mkfifo(path_.c_str(), 0644) == 0) {
        if (!made_) return;
        watcher_ = std::thread([this, deadline] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_.wait_for(lock, deadline, [this] { return stopped_; })) return;
            while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopped_; })) {
                // Opens only while a reader holds the pipe open or waits in
                // its open: past the deadline, that is a reader stuck.
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    stuck_ = true;
                    close(fd);
                }
            }
        });
    }
    ~StuckPipeGuard() { Stop(); }
    StuckPipeGuard(const StuckPipeGuard&) = delete;
    StuckPipeGuard& operator=(const StuckPipeGuard&) = delete;

    bool made() const { return made_; }
    // Ends the watch; whether a reader was found stuck in the pipe.
    bool Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        if (watcher_.joinable()) watcher_.join();
        return stuck_;
    }
    bool readerWasStuck() const { return stuck_; }

private:
    std::string path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::atomic<bool> stuck_{false};
    std::thread watcher_;
};

}  // namespace hs::testing
