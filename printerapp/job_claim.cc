// One thread a job: see job_claim.h.
#include "printerapp/job_claim.h"

namespace printerapp {

bool JobClaims::Claim(int job_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto [claim, first] = claimed_.emplace(job_id, std::this_thread::get_id());
  if (!first) return claim->second == std::this_thread::get_id();
  // Ids sort ascending, so the lowest are dropped first: with 5000 the newest, ids up to 904 go,
  // and the newest itself ends the loop.
  const int newest = claimed_.rbegin()->first;
  while (claimed_.begin()->first <= newest - kKept) claimed_.erase(claimed_.begin());
  return true;
}

}  // namespace printerapp
