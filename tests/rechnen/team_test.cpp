// The thread team: every index once, errors back to the caller, callers side by side.
#include "rechnen/team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace rechnen {
namespace {

// Each index of the job exactly once, whatever the pieces and the cores.
TEST(Team, EachIndexExactlyOnce) {
  struct Fall {
    int64_t anzahl, stueck;
    int kerne;
  };
  const Fall faelle[] = {
      {0, 1, 8},    {1, 1, 8},     {7, 1, 1},        {7, 3, 4},     {1000, 1, 16},
      {1000, 7, 3}, {1000, 999, 8}, {1000, 5000, 8}, {100000, 64, 15}, {5, 1, 100},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.anzahl << " indices, pieces of " << f.stueck << ", "
                                    << f.kerne << " cores");
    std::vector<std::atomic<int>> mal(size_t(f.anzahl));
    GemeinsamStueckweise(
        f.anzahl,
        [&](int64_t i0, int64_t i1) {
          EXPECT_LT(i0, i1);
          EXPECT_LE(i1 - i0, f.stueck);
          for (int64_t i = i0; i < i1; ++i) mal[size_t(i)].fetch_add(1);
        },
        f.kerne, f.stueck);
    int64_t falsch = 0;
    for (const auto& m : mal) falsch += m.load() != 1;
    EXPECT_EQ(falsch, 0);
  }
}

// An error in one piece stops the job and reaches the caller; the team takes the next
// job as before (no thread left inside the old one).
TEST(Team, TheFirstErrorReachesTheCaller) {
  for (int runde = 0; runde < 20; ++runde) {
    // Without the stop the job would take 2000 pieces of a millisecond.
    std::atomic<int64_t> nach{0};
    EXPECT_THROW(Gemeinsam(
                     2000,
                     [&](int64_t i) {
                       if (i == 3) throw std::runtime_error("piece 3");
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       nach.fetch_add(1);
                     },
                     8),
                 std::runtime_error);
    EXPECT_LT(nach.load(), 1000);
    std::atomic<int64_t> summe{0};
    Gemeinsam(1000, [&](int64_t i) { summe.fetch_add(i); }, 8);
    EXPECT_EQ(summe.load(), 999 * 1000 / 2);
  }
}

// A job inside a job, and jobs from more threads than there are teams, all complete.
TEST(Team, NestedAndSideBySideCallers) {
  std::atomic<int64_t> innen{0};
  Gemeinsam(
      64, [&](int64_t) { Gemeinsam(100, [&](int64_t i) { innen.fetch_add(i); }, 8); }, 8);
  EXPECT_EQ(innen.load(), 64 * (99 * 100 / 2));

  constexpr int Rufer = 10;
  std::vector<int64_t> summe(Rufer, 0);
  std::vector<std::thread> rufer;
  for (int r = 0; r < Rufer; ++r)
    rufer.emplace_back([&, r] {
      for (int runde = 0; runde < 20; ++runde) {
        std::atomic<int64_t> s{0};
        Gemeinsam(5000, [&](int64_t i) { s.fetch_add(i + r); }, 6, 16);
        summe[size_t(r)] += s.load();
      }
    });
  for (std::thread& t : rufer) t.join();
  for (int r = 0; r < Rufer; ++r)
    EXPECT_EQ(summe[size_t(r)], 20 * (int64_t(4999) * 5000 / 2 + int64_t(5000) * r)) << r;
}

TEST(Team, CoresFollowTheSetting) {
  const int vorher = Kerne();
  EXPECT_GE(vorher, 1);
  SetzeKerne(3);
  EXPECT_EQ(Kerne(), 3);
  SetzeKerne(0);
  EXPECT_EQ(Kerne(), vorher);
}

}  // namespace
}  // namespace rechnen
