// A private PAM service and user database for the tests.
#include "tests/private_logins.h"

#include <unistd.h>

#include <cstdlib>

namespace testutil {
namespace {

// The two wrappers are preloaded through Environment(), while pam_matrix is named in the PAM
// service file. missing() checks all three paths.
constexpr char kPamWrapper[] = "/usr/lib/x86_64-linux-gnu/libpam_wrapper.so";
constexpr char kNssWrapper[] = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";
constexpr char kPamMatrix[] = "/usr/lib/x86_64-linux-gnu/pam_wrapper/pam_matrix.so";
// Ids far from the machine's own users and groups.
constexpr int kFirstUid = 47001;
// One below kFirstUid, so the shared group's id can't equal a user's own group id, which counts up
// from 47001.
constexpr int kGid = 47000;

}  // namespace

// Writes the files that Environment() points to. For group "labelprinting" with alice (pw-a, in
// the group) and bob (not in it), passdb gets "alice:pw-a:labeltest", passwd gives alice 47001 and
// bob 47002, and the group file has "labelprinting:x:47000:alice". Fields are joined unescaped, so
// names and passwords must not contain a colon or a newline.
PrivateLogins::PrivateLogins(std::string group, const std::vector<PrivateUser>& users,
                             const std::string& rhost_module)
    : group_(std::move(group)) {
  std::string passdb, passwd = "root:x:0:0:root:/root:/bin/sh\n", members;
  int uid = kFirstUid;
  for (const PrivateUser& user : users) {
    passdb += user.name + ":" + user.password + ":" + service_ + "\n";
    // Each user's own primary group is not the print group.
    passwd += user.name + ":x:" + std::to_string(uid) + ":" + std::to_string(uid) + "::/nonexistent:/bin/false\n";
    ++uid;
    if (user.in_group) members += (members.empty() ? "" : ",") + user.name;
  }
  std::string groups = "root:x:0:\n" + group_ + ":x:" + std::to_string(kGid) + ":" + members + "\n";
  // Counting restarts so that each user's group gets the same number as the gid in that user's
  // passwd line.
  uid = kFirstUid;
  for (const PrivateUser& user : users) groups += user.name + ":x:" + std::to_string(uid++) + ":\n";
  WriteFile(dir_ / "passdb", passdb);
  WriteFile(dir_ / "passwd", passwd);
  WriteFile(dir_ / "group", groups);
  MakeDirs(dir_ / "pam.d");
  const std::string module = std::string(kPamMatrix) + " passdb=" + (dir_ / "passdb") + "\n";
  // The recorder comes before pam_matrix in the auth stack, so it runs even for logins whose
  // password is then refused.
  const std::string recorder =
      rhost_module.empty() ? "" : "auth requisite " + rhost_module + " file=" + rhosts_path() + "\n";
  WriteFile(dir_ / ("pam.d/" + service_), recorder + "auth required " + module + "account required " + module);
}

std::string PrivateLogins::missing() const {
  for (const char* path : {kPamWrapper, kNssWrapper, kPamMatrix}) {
    if (::access(path, R_OK) != 0) return path;
  }
  return "";
}

std::vector<std::string> PrivateLogins::Environment() const {
  // The preloaded wrappers come ahead of the ASan runtime, which its link order check would
  // reject. The caller's own options are appended, so they win where an option is repeated.
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + options;
  return {std::string("LD_PRELOAD=") + kPamWrapper + ":" + kNssWrapper,
          "PAM_WRAPPER=1",
          "PAM_WRAPPER_SERVICE_DIR=" + (dir_ / "pam.d"),
          // Deep binding and the sanitizers' interceptors do not mix;
          // pam_wrapper 1.1.4 reads uid_wrapper's name for its switch.
          "PAM_WRAPPER_DISABLE_DEEPBIND=1",
          "UID_WRAPPER_DISABLE_DEEPBIND=1",
          "NSS_WRAPPER_DISABLE_DEEPBIND=1",
          "NSS_WRAPPER_PASSWD=" + (dir_ / "passwd"),
          "NSS_WRAPPER_GROUP=" + (dir_ / "group"),
          asan};
}

}  // namespace testutil
