// A full disk inside a test process: while a FullDisk lives, every write to
// a regular file fails (EFBIG) as on a disk with no room left, through a
// file-size limit of 0. Its hard limit is kept, so it is raised back when the
// object goes. Header only, like scratch_dir.h.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace test_support {

class FullDisk {
public:
    FullDisk()
    {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit none = old_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    struct rlimit old_ {};
    void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace test_support
