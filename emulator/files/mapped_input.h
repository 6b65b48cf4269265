// An open input file mapped read-only, so that its bytes are read where the
// system already keeps them (its cache of the file) instead of being copied
// into memory of the process's own. What points into the mapping holds it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace emu {

class MappedInput {
  public:
    // The first `size` bytes of `fd`, an input checked by openInputFile; the
    // mapping keeps its own descriptor. Null with `error` as "PATH: reason"
    // where the file cannot be mapped (the caller then reads it instead).
    static std::shared_ptr<const MappedInput> map(int fd, uint64_t size, const std::string &path, std::string &error);
    ~MappedInput();
    MappedInput(const MappedInput &) = delete;
    MappedInput &operator=(const MappedInput &) = delete;

    std::string_view bytes() const { return {data_, size_}; }
    const std::string &path() const { return path_; }
    // False once the file was written or cut short since it was mapped:
    // the mapped bytes are then no longer the ones that were read, and
    // reading past a new end would fault.
    bool unchanged() const;

  private:
    MappedInput() = default;
    const char *data_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
    // The file's status when mapped: its size and when it was last written,
    // in nanoseconds.
    uint64_t fileSize_ = 0;
    int64_t modified_ = 0;
    std::string path_;
};

// Reading a mapped file past where another program has since cut it short
// faults (SIGBUS). For a process that maps its inputs: such a fault ends it
// with a message and exit status 1 instead of a crash. Other bus errors are
// left as they are.
void reportCutShortInputs();

} // namespace emu
