#include "tests/ui/descriptor_limit.h"

descriptor_limit::descriptor_limit(int limit) {
    // Fill the holes below the limit, so that none is left for the next socket.
    for (;;) {
        auto filler = std::make_unique<CFile>();
        if (!filler->Open("/dev/null", CFile::modeRead)) break;
        if (filler->handle() >= limit) break;  // closed as it goes
        fillers_.push_back(std::move(filler));
    }
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(limit);
    lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

void descriptor_limit::restore() {
    if (lowered_) setrlimit(RLIMIT_NOFILE, &saved_);
    lowered_ = false;
    fillers_.clear();
}

int descriptor_limit::lowest_free() {
    CFile probe;
    return probe.Open("/dev/null", CFile::modeRead) ? probe.handle() : -1;
}
