// One thread a job. PAPPL 1.3.1 can start a job in two threads at once: its
// job check reads the printer's processing job before it takes the
// printer's lock, so two checks at the same moment (a job arriving while
// another ends, or two arriving together) both find the same job pending
// and both start it. Both threads would then print the job on the same
// device and both end it: the labels come out twice, or one thread's
// failure aborts the job the other printed. Every filter claims its job
// before it does anything else; a thread that loses the claim stays
// parked for good, since its return would end the job a second time and
// clear the printer's processing job under whichever job runs next.
#pragma once

#include <map>
#include <mutex>
#include <thread>

namespace printerapp {

// The job ids claimed and the thread of each, the last kKept of them:
// PAPPL's job ids only grow.
class JobClaims {
 public:
  static constexpr int kKept = 4096;
  // True for the first claim of the id and for the claiming thread's own
  // later claims (a filter that hands its image to PAPPL's raster
  // callbacks claims the job again); false for any other thread.
  bool Claim(int job_id);

 private:
  std::mutex mutex_;
  std::map<int, std::thread::id> claimed_;
};

}  // namespace printerapp
