// One thread a job: see job_claim.h.
#include "printerapp/job_claim.h"

namespace printerapp {

bool JobClaims::Claim(int job_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!claimed_.insert(job_id).second) return false;
  const int newest = *claimed_.rbegin();
  while (*claimed_.begin() <= newest - kKept) claimed_.erase(claimed_.begin());
  return true;
}

}  // namespace printerapp
