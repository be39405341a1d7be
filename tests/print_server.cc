// The printing tests' view of the private CUPS scheduler.
#include "tests/print_server.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>

#include "tests/sleep_ms.h"

namespace testutil {

// Submits jobs and adds queues by running the CUPS command-line clients, and reads job states back
// over the scheduler's socket. Print gives the job id that the queries and the wait take. Each
// query opens and closes a connection of its own, so none is kept between calls. The two commands
// clear the stored error first, so an old message does not outlive a later success.
int PrintServer::Print(const std::string& queue, const std::string& file, const std::vector<std::string>& lp_args) {
  std::vector<std::string> argv = {"lp", "-d", queue};
  argv.insert(argv.end(), lp_args.begin(), lp_args.end());
  argv.push_back(file);
  RunResult r = RunClient(argv);
  error_.clear();
  // "request id is q-12 (1 file(s))"
  const std::string marker = "request id is " + queue + "-";
  const size_t at = r.out.find(marker);
  if (r.status != 0 || at == std::string::npos) {
    error_ = "lp: " + r.out + r.err;
    return -1;
  }
  return std::atoi(r.out.c_str() + at + marker.size());
}

bool PrintServer::AddQueueWith(const std::string& name, const std::vector<std::string>& lpadmin_args) {
  std::vector<std::string> argv = {"lpadmin", "-p", name, "-E"};
  argv.insert(argv.end(), lpadmin_args.begin(), lpadmin_args.end());
  RunResult r = RunClient(argv);
  error_.clear();
  if (r.status != 0) error_ = "lpadmin -p " + name + ": " + r.out + r.err;
  return r.status == 0;
}

// Asks for the jobs of all users, ended ones included. Without a connection the list is empty,
// just as when there are no jobs.
std::vector<int> PrintServer::Jobs() const {
  std::vector<int> ids;
  http_t* http =
      httpConnect2(sched_.socket_path().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return ids;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(count, jobs);
  httpClose(http);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Searches the full job list, so a job that has ended is still found while the scheduler remembers
// it; -1 also stands for a failed connection.
int PrintServer::JobState(int job_id) const {
  http_t* http =
      httpConnect2(sched_.socket_path().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return -1;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
  int state = -1;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id == job_id) state = jobs[i].state;
  }
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return state;
}

int PrintServer::JobImpressions(int job_id) const {
  http_t* http =
      httpConnect2(sched_.socket_path().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
  if (http == nullptr) return -1;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, "/");
  int impressions = -1;
  if (ipp_attribute_t* attr = ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER)) {
    impressions = ippGetInteger(attr, 0);
  }
  ippDelete(response);
  httpClose(http);
  return impressions;
}

// Polls up to 3000 times, 50 ms apart: at least 150 seconds before giving up.
int PrintServer::WaitJobEnd(int job_id) const {
  for (int i = 0; i < 3000; ++i) {
    const int state = JobState(job_id);
    // Relies on the end states being numbered from 6 up. Pending, processing and the -1 of an
    // unknown job all lie below, so they keep the wait going.
    if (state >= kJobStopped) return state;
    SleepMs(50);
  }
  return -1;
}

}  // namespace testutil
