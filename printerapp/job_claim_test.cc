#include "printerapp/job_claim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace printerapp {
namespace {

TEST(JobClaims, OnlyTheFirstClaimOfAJobWins) {
  JobClaims claims;
  EXPECT_TRUE(claims.Claim(7));
  EXPECT_TRUE(claims.Claim(8));
  EXPECT_FALSE(claims.Claim(7));
  EXPECT_FALSE(claims.Claim(8));
  EXPECT_TRUE(claims.Claim(3));  // an id below the newest, never claimed
}

TEST(JobClaims, RemembersAsManyJobsAsItKeeps) {
  JobClaims claims;
  for (int id = 1; id <= 3 * JobClaims::kKept; ++id) ASSERT_TRUE(claims.Claim(id));
  const int newest = 3 * JobClaims::kKept;
  EXPECT_FALSE(claims.Claim(newest - JobClaims::kKept + 1));  // still kept
  EXPECT_FALSE(claims.Claim(newest));
}

TEST(JobClaims, ThreadsStartingTheSameJobsTogetherGetEachOnce) {
  JobClaims claims;
  constexpr int kJobs = 2000;
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int id = 1; id <= kJobs; ++id) wins += claims.Claim(id) ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wins.load(), kJobs);
}

}  // namespace
}  // namespace printerapp
