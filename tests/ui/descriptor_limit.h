#pragma once

#include <sys/resource.h>

#include <memory>
#include <vector>

#include "platform/file.h"

// Makes every descriptor number below `limit` taken and the limit of open descriptors
// `limit`, so the next descriptor the process asks for fails with EMFILE; restore() (or the
// destructor) puts the old limit back and frees what it took.
class descriptor_limit {
  public:
    explicit descriptor_limit(int limit);
    ~descriptor_limit() { restore(); }
    descriptor_limit(const descriptor_limit&) = delete;
    descriptor_limit& operator=(const descriptor_limit&) = delete;

    void restore();

    // The lowest descriptor number that is free now.
    static int lowest_free();

  private:
    rlimit saved_{};
    bool lowered_ = false;
    std::vector<std::unique_ptr<CFile>> fillers_;
};
