#pragma once

#include "platform/storage/atomicfile.h"

// Faults of the file system that saves meet while the object lives (a full disk, a folder that
// refuses new files), for tests that cannot always cause them for real.
class InjectedFaults final {
public:
    explicit InjectedFaults(const atomicfile_faults::Faults &faults) { atomicfile_faults::set(faults); }
    ~InjectedFaults() { atomicfile_faults::set({}); }
    InjectedFaults(const InjectedFaults &) = delete;
    InjectedFaults &operator=(const InjectedFaults &) = delete;
};
