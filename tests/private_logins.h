// Users, a group and their passwords of a test's own, for a server that
// checks logins with PAM and groups with NSS: pam_wrapper reads a PAM
// service of the test's directory (pam_matrix with a password file) and
// nss_wrapper the test's passwd and group files, both preloaded into the
// server only. Nothing of the machine's own users or PAM is touched.
//
//   testutil::PrivateLogins logins("labelprinting", {{"alice", "pw-a", true}, {"bob", "pw-b", false}});
//   for (const std::string& variable : logins.Environment()) server.AddEnv(variable);
//   server.Start({"-o", "auth-service=" + logins.service()});
//
// With `rhost_module` (the path of tests/pam_record_rhost.cc's module) each
// login's PAM_RHOST is recorded in rhosts_path(), a line each.
#pragma once

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace testutil {

struct PrivateUser {
  std::string name;
  std::string password;
  bool in_group = false;
};

class PrivateLogins {
 public:
  PrivateLogins(std::string group, const std::vector<PrivateUser>& users, const std::string& rhost_module = "");

  // The file of pam_wrapper or nss_wrapper that is not installed, ""
  // when both are (scripts/deps.sh installs them).
  std::string missing() const;
  const std::string& service() const { return service_; }
  const std::string& group() const { return group_; }
  // The file of the remote hosts PAM was given, when recorded.
  std::string rhosts_path() const { return dir_ / "rhosts"; }
  // The variables the server needs ("NAME=value").
  std::vector<std::string> Environment() const;

 private:
  TempDir dir_;
  std::string group_;
  std::string service_ = "labeltest";
};

}  // namespace testutil
