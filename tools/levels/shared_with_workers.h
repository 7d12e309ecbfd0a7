// Memory the tool shares with the workers it forks: what one worker writes
// there every other process sees.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>

namespace vimbrel::levels {

/// `count` objects of T made in place in an anonymous shared mapping (of
/// one at least, since none cannot be mapped), unmapped (never destroyed: T holds plain data) when the owner goes.
template <class T>
class SharedWithWorkers final {
  static_assert(std::is_trivially_destructible_v<T>, "shared memory is unmapped, never destroyed");

 public:
  explicit SharedWithWorkers(std::size_t count) : bytes_((count > 0 ? count : 1) * sizeof(T)) {
    memory_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory_ == MAP_FAILED) return;
    items_ = static_cast<T*>(memory_);
    for (std::size_t i = 0; i < count; ++i) new (&items_[i]) T;
  }
  ~SharedWithWorkers() {
    if (memory_ != MAP_FAILED) ::munmap(memory_, bytes_);
  }
  SharedWithWorkers(const SharedWithWorkers&) = delete;
  SharedWithWorkers& operator=(const SharedWithWorkers&) = delete;

  /// False when the memory could not be mapped (errno says why).
  bool ok() const { return memory_ != MAP_FAILED; }
  T& operator[](std::size_t i) { return items_[i]; }

 private:
  std::size_t bytes_ = 0;
  void* memory_ = MAP_FAILED;
  T* items_ = nullptr;
};

/// The number of the next job: each worker takes the next as it finishes
/// one, so that all stay busy to the end however long each job is.
class NextJob final {
 public:
  NextJob() : shared_(1) {}
  bool ok() const { return shared_.ok(); }
  std::size_t take() { return shared_[0].fetch_add(1); }

 private:
  SharedWithWorkers<std::atomic<std::size_t>> shared_;
};

}  // namespace vimbrel::levels
