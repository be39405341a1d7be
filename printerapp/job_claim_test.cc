/*
 * Checks that a job id stays with the thread that claimed it first, that dropping old ids leaves
 * the recent ones claimed, and that racing threads never win the same id twice.
 */
#include "printerapp/job_claim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace printerapp {
namespace {

// Claims from another thread than the caller's.
bool ClaimElsewhere(JobClaims* claims, int job_id) {
  bool claimed = false;
  // join() returns before `claimed` is read, so a plain bool is enough.
  std::thread([&] { claimed = claims->Claim(job_id); }).join();
  return claimed;
}

TEST(JobClaims, OnlyTheThreadOfTheFirstClaimHasTheJob) {
  JobClaims claims;
  EXPECT_TRUE(claims.Claim(7));
  EXPECT_TRUE(ClaimElsewhere(&claims, 8));
  EXPECT_TRUE(claims.Claim(7));  // the same thread again
  EXPECT_FALSE(claims.Claim(8));
  EXPECT_FALSE(ClaimElsewhere(&claims, 7));
  EXPECT_TRUE(claims.Claim(3));  // an id below the newest, never claimed
}

TEST(JobClaims, RemembersAsManyJobsAsItKeeps) {
  JobClaims claims;
  for (int id = 1; id <= 3 * JobClaims::kKept; ++id) ASSERT_TRUE(claims.Claim(id));
  const int newest = 3 * JobClaims::kKept;
  // With kKept at 4096 the newest id is 12288 and 8193 is the oldest still held.
  EXPECT_FALSE(ClaimElsewhere(&claims, newest - JobClaims::kKept + 1));  // still kept
  EXPECT_FALSE(ClaimElsewhere(&claims, newest));
}

TEST(JobClaims, ThreadsStartingTheSameJobsTogetherGetEachOnce) {
  JobClaims claims;
  constexpr int kJobs = 2000;
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // kJobs stays below kKept, since a dropped id could be won again by a slower thread.
      for (int id = 1; id <= kJobs; ++id) wins += claims.Claim(id) ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wins.load(), kJobs);
}

}  // namespace
}  // namespace printerapp
