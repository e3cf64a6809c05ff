// Storage behind the record arrays: a sequence of records that can be read, replaced,
// inserted and deleted by position in logarithmic time.
//
// The record arrays keep their search indexes sorted by inserting each new entry at
// its place. In one contiguous block that costs a move of half the array per insertion,
// which is quadratic over the hundreds of thousands of vectors of a community. Here the
// records live in chunks of a few kilobytes; a Fenwick tree over the chunk sizes finds
// the chunk of a position, and an insertion moves records only inside its chunk.
// Walking the positions in order hits a cache and costs no search at all. As long as
// records were only appended (the data arrays of the geometry sets), every chunk but the
// last is full and a position is found by one division.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace parzella {

template <class T>
class RecordStore {
 public:
  RecordStore() { clear(); }

  std::size_t size() const { return count_; }

  // Position from 0.
  const T& operator[](std::size_t pos) const {
    auto [c, o] = locate(pos);
    return chunks_[c][o];
  }
  T& operator[](std::size_t pos) {
    auto [c, o] = locate(pos);
    return chunks_[c][o];
  }

  // Inserts before position pos (pos == size() appends).
  void insert(std::size_t pos, T value) {
    if (pos >= count_) {
      if (chunks_.back().size() >= kMaxChunk) appendChunk();
      chunks_.back().push_back(std::move(value));
      addToChunk(chunks_.size() - 1, +1);
    } else {
      auto [c, o] = locate(pos);
      // A full chunk is halved first: both halves keep the room they reserved, and no
      // chunk ever grows beyond it (a chunk that grew would keep twice the room after
      // the split).
      if (chunks_[c].size() >= kMaxChunk) {
        split(c);
        std::tie(c, o) = locate(pos);
      }
      auto& chunk = chunks_[c];
      chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(o), std::move(value));
      addToChunk(c, +1);
      // Only the last chunk may grow without spoiling the fixed chunk size.
      if (c + 1 != chunks_.size()) voll_ = false;
    }
    ++count_;
    cacheValid_ = false;
  }

  void erase(std::size_t pos) {
    auto [c, o] = locate(pos);
    if (c + 1 != chunks_.size()) voll_ = false;
    auto& chunk = chunks_[c];
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(o));
    --count_;
    cacheValid_ = false;
    if (chunk.empty() && chunks_.size() > 1) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      rebuildTree();
    } else {
      addToChunk(c, -1);
    }
  }

  // Empties the sequence but keeps the first chunk's memory for reuse.
  void clear() {
    if (chunks_.empty()) {
      chunks_.emplace_back();
    } else {
      chunks_.resize(1);
      chunks_[0].clear();
    }
    count_ = 0;
    rebuildTree();
    cacheValid_ = false;
    voll_ = true;
  }

  // Number of leading records for which vor(record) holds; the records must be
  // partitioned by vor (every record that satisfies it before every one that does not).
  // A bisection over the chunks' last records, then one inside a chunk: no position
  // has to be located on the way.
  template <class Vor>
  std::size_t partition_point(Vor&& vor) const {
    if (count_ == 0) return 0;
    std::size_t lo = 0;
    std::size_t hi = chunks_.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (vor(chunks_[mid].back()))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo == chunks_.size()) return count_;
    const auto& chunk = chunks_[lo];
    const auto inside = std::partition_point(chunk.begin(), chunk.end(), vor) - chunk.begin();
    return recordsBefore(lo) + static_cast<std::size_t>(inside);
  }

  template <class F>
  void forEach(F&& f) {
    for (auto& chunk : chunks_)
      for (auto& record : chunk) f(record);
  }

 private:
  // Chunks of about 8 KiB; at least 16 records so that tiny records do not make tiny
  // chunks, and large records still move little.
  static constexpr std::size_t kMaxChunk = std::max<std::size_t>(16, 8192 / sizeof(T));

  std::pair<std::size_t, std::size_t> locate(std::size_t pos) const {
    if (voll_) return {pos / kMaxChunk, pos % kMaxChunk};
    if (cacheValid_) {
      if (pos >= cacheStart_ && pos < cacheStart_ + chunks_[cacheChunk_].size())
        return {cacheChunk_, pos - cacheStart_};
      // The next chunk, when records are walked in order.
      const std::size_t nextStart = cacheStart_ + chunks_[cacheChunk_].size();
      if (pos >= nextStart && cacheChunk_ + 1 < chunks_.size() &&
          pos < nextStart + chunks_[cacheChunk_ + 1].size()) {
        ++cacheChunk_;
        cacheStart_ = nextStart;
        return {cacheChunk_, pos - cacheStart_};
      }
    }
    // Fenwick descent: the chunk c whose records cover pos, and the records before c.
    std::size_t c = 0;
    std::size_t before = 0;
    std::size_t step = 1;
    while (step * 2 <= tree_.size() - 1) step *= 2;
    for (; step > 0; step /= 2) {
      const std::size_t n = c + step;
      if (n < tree_.size() && before + static_cast<std::size_t>(tree_[n]) <= pos) {
        c = n;
        before += static_cast<std::size_t>(tree_[n]);
      }
    }
    cacheChunk_ = c;  // c counts the chunks before; as an index it is the chunk itself
    cacheStart_ = before;
    cacheValid_ = true;
    return {c, pos - before};
  }

  // Records in the chunks before chunk c (Fenwick prefix sum).
  std::size_t recordsBefore(std::size_t c) const {
    std::int64_t sum = 0;
    for (std::size_t i = c; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return static_cast<std::size_t>(sum);
  }

  void addToChunk(std::size_t chunk, std::int64_t delta) {
    for (std::size_t i = chunk + 1; i < tree_.size(); i += i & (~i + 1))
      tree_[i] += delta;
  }

  void rebuildTree() {
    tree_.assign(chunks_.size() + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
      tree_[i] += static_cast<std::int64_t>(chunks_[i - 1].size());
      const std::size_t parent = i + (i & (~i + 1));
      if (parent < tree_.size()) tree_[parent] += tree_[i];
    }
  }

  // A chunk at the end needs only its own tree node: the sum of the chunks it covers,
  // all but itself (still empty) already counted. Appending a province's records then
  // costs no rebuild per chunk.
  void appendChunk() {
    chunks_.emplace_back();
    chunks_.back().reserve(kMaxChunk);
    const std::size_t m = chunks_.size();  // the new chunk's tree index
    tree_.push_back(static_cast<std::int64_t>(recordsBefore(m - 1) - recordsBefore(m - (m & (~m + 1)))));
  }

  void split(std::size_t c) {
    auto& old = chunks_[c];
    const std::size_t half = old.size() / 2;
    std::vector<T> fresh;
    fresh.reserve(kMaxChunk);
    fresh.insert(fresh.end(), std::make_move_iterator(old.begin() + static_cast<std::ptrdiff_t>(half)),
               std::make_move_iterator(old.end()));
    old.resize(half);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(fresh));
    rebuildTree();
    voll_ = false;
    cacheValid_ = false;
  }

  std::vector<std::vector<T>> chunks_;
  std::vector<std::int64_t> tree_;  // Fenwick tree over chunk sizes, 1-based
  std::size_t count_ = 0;
  // Every chunk but the last holds kMaxChunk records (nothing was inserted before the
  // end or erased there since the last clear).
  bool voll_ = true;
  mutable bool cacheValid_ = false;
  mutable std::size_t cacheChunk_ = 0;
  mutable std::size_t cacheStart_ = 0;
};

}  // namespace parzella
