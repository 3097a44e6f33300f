// A FIFO that nothing writes to, for tests that a reader never waits on one.
// So that a read that does wait cannot hang the test, a writer stands by that
// only opens the FIFO and closes it again: an open that waits for a writer
// then goes on and reads an empty file, which the test sees. Going, the
// object lets a writer still waiting go (a reader that does not wait opens
// the FIFO) and removes the FIFO. Header only, like scratch_dir.h.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace test_support {

class StandbyFifo {
public:
    // Makes the FIFO in place of what `path` names.
    explicit StandbyFifo(std::string path) : path_(std::move(path))
    {
        ::unlink(path_.c_str());
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_)
            writer_ = std::thread([this] {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            });
    }
    ~StandbyFifo()
    {
        if (!made_)
            return;
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (reader >= 0)
            ::close(reader);
        ::unlink(path_.c_str());
    }
    StandbyFifo(const StandbyFifo&) = delete;
    StandbyFifo& operator=(const StandbyFifo&) = delete;

    bool made() const { return made_; }

private:
    std::string path_;
    bool made_ = false;
    std::thread writer_;
};

}  // namespace test_support
