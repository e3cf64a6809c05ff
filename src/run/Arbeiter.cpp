#include "run/Arbeiter.h"

namespace parzella {

TArbeiter::TArbeiter(std::vector<std::unique_ptr<TStufen>> Stufen) : stufen_(std::move(Stufen)) {
  threads_.reserve(stufen_.size());
  for (auto& s : stufen_) threads_.emplace_back([this, st = s.get()] { Arbeite(*st); });
}

TArbeiter::~TArbeiter() {
  {
    std::lock_guard<std::mutex> l(sperre_);
    ende_ = true;
    auftraege_.clear();
  }
  signal_.notify_all();
  for (auto& t : threads_) t.join();
}

std::future<void> TArbeiter::Gib(std::function<void(TStufen&)> Auftrag) {
  std::packaged_task<void(TStufen&)> aufgabe(std::move(Auftrag));
  std::future<void> fertig = aufgabe.get_future();
  {
    std::lock_guard<std::mutex> l(sperre_);
    auftraege_.push_back(std::move(aufgabe));
  }
  signal_.notify_one();
  return fertig;
}

void TArbeiter::Arbeite(TStufen& Stufen) {
  for (;;) {
    std::packaged_task<void(TStufen&)> aufgabe;
    {
      std::unique_lock<std::mutex> l(sperre_);
      signal_.wait(l, [this] { return ende_ || !auftraege_.empty(); });
      if (ende_) return;
      aufgabe = std::move(auftraege_.front());
      auftraege_.pop_front();
    }
    aufgabe(Stufen);
  }
}

}  // namespace parzella
