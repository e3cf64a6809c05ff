#include "core/RecordStore.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using parzella::RecordStore;

// Against a plain vector: appends (which add chunks at the end), insertions in the
// middle (which split chunks), erasures, reads in order and at random.
TEST(RecordStore, BehavesLikeAVector) {
  std::mt19937 zufall(4711);
  RecordStore<std::int64_t> store;
  std::vector<std::int64_t> soll;
  for (int runde = 0; runde < 3; ++runde) {
    for (int i = 0; i < 20000; ++i) {
      const int art = static_cast<int>(zufall() % 10);
      const auto v = static_cast<std::int64_t>(zufall());
      if (art < 6 || soll.empty()) {
        store.insert(store.size(), v);
        soll.push_back(v);
      } else if (art < 9) {
        const std::size_t pos = zufall() % (soll.size() + 1);
        store.insert(pos, v);
        soll.insert(soll.begin() + static_cast<std::ptrdiff_t>(pos), v);
      } else {
        const std::size_t pos = zufall() % soll.size();
        store.erase(pos);
        soll.erase(soll.begin() + static_cast<std::ptrdiff_t>(pos));
      }
    }
    ASSERT_EQ(store.size(), soll.size());
    for (std::size_t i = 0; i < soll.size(); ++i) ASSERT_EQ(store[i], soll[i]) << i;
    for (int i = 0; i < 5000; ++i) {
      const std::size_t pos = zufall() % soll.size();
      ASSERT_EQ(store[pos], soll[pos]) << pos;
    }
  }
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  store.insert(0, 1);
  EXPECT_EQ(store[0], 1);
}
