// The worker threads of a run: each forms the units handed to it, with stages of its
// own, while the run driver reads the next unit and writes the finished ones in the
// order of the run.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "run/Stufen.h"

namespace parzella {

class TArbeiter {
 public:
  // One thread per stages object; none: Gib is never called.
  explicit TArbeiter(std::vector<std::unique_ptr<TStufen>> Stufen);
  // Jobs not begun are dropped; the ones running are waited for.
  ~TArbeiter();
  TArbeiter(const TArbeiter&) = delete;
  TArbeiter& operator=(const TArbeiter&) = delete;

  std::size_t Anzahl() const { return threads_.size(); }
  // Runs Auftrag on the next free worker with its stages; the future tells when it is
  // done. Auftrag keeps its own errors: it must not throw.
  std::future<void> Gib(std::function<void(TStufen&)> Auftrag);

 private:
  void Arbeite(TStufen& Stufen);

  std::vector<std::unique_ptr<TStufen>> stufen_;
  std::vector<std::thread> threads_;
  std::mutex sperre_;
  std::condition_variable signal_;
  std::deque<std::packaged_task<void(TStufen&)>> auftraege_;
  bool ende_ = false;
};

}  // namespace parzella
