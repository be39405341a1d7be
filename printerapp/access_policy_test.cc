// The access table: what anyone may do, what only a job's owner, what
// only an administrator.
#include "printerapp/access_policy.h"

#include <gtest/gtest.h>

namespace printerapp {
namespace {

// Checks AccessOf and SubmitsJob against tables of operations and expected answers. Each table is
// walked in a loop with expectations that do not stop at a failure, so one run shows every wrong
// row, named by its operation.
struct Case {
  ipp_op_t operation;
  Access access;
};

// Operations with similar names can differ: cancelling or holding one job is for its owner, while
// IPP_OP_CANCEL_JOBS and IPP_OP_HOLD_NEW_JOBS need an administrator. The last row casts a code
// that AccessOf does not list, to prove that the default refuses rather than admits.
TEST(AccessPolicy, OperationsNeedTheirAccess) {
  const Case cases[] = {
      {IPP_OP_PRINT_JOB, Access::kAnyone},
      {IPP_OP_CREATE_JOB, Access::kAnyone},
      {IPP_OP_VALIDATE_JOB, Access::kAnyone},
      {IPP_OP_GET_PRINTER_ATTRIBUTES, Access::kAnyone},
      {IPP_OP_GET_JOBS, Access::kAnyone},
      {IPP_OP_GET_JOB_ATTRIBUTES, Access::kAnyone},
      {IPP_OP_GET_SYSTEM_ATTRIBUTES, Access::kAnyone},
      {IPP_OP_GET_PRINTERS, Access::kAnyone},
      {IPP_OP_SEND_DOCUMENT, Access::kJobOwner},
      {IPP_OP_CLOSE_JOB, Access::kJobOwner},
      {IPP_OP_CANCEL_JOB, Access::kJobOwner},
      {IPP_OP_HOLD_JOB, Access::kJobOwner},
      {IPP_OP_RELEASE_JOB, Access::kJobOwner},
      {IPP_OP_CREATE_PRINTER, Access::kAdmin},
      {IPP_OP_DELETE_PRINTER, Access::kAdmin},
      {IPP_OP_SET_PRINTER_ATTRIBUTES, Access::kAdmin},
      {IPP_OP_SET_SYSTEM_ATTRIBUTES, Access::kAdmin},
      {IPP_OP_PAUSE_PRINTER, Access::kAdmin},
      {IPP_OP_RESUME_PRINTER, Access::kAdmin},
      {IPP_OP_ENABLE_PRINTER, Access::kAdmin},
      {IPP_OP_DISABLE_PRINTER, Access::kAdmin},
      {IPP_OP_HOLD_NEW_JOBS, Access::kAdmin},
      {IPP_OP_RELEASE_HELD_NEW_JOBS, Access::kAdmin},
      {IPP_OP_CANCEL_JOBS, Access::kAdmin},
      {IPP_OP_CANCEL_CURRENT_JOB, Access::kAdmin},
      {IPP_OP_SHUTDOWN_ALL_PRINTERS, Access::kAdmin},
      {IPP_OP_SHUTDOWN_PRINTER, Access::kAdmin},
      {static_cast<ipp_op_t>(0x7fff), Access::kAdmin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccessOf(c.operation), c.access) << ippOpString(c.operation) << " needs " << AccessText(c.access);
  }
}

// The operations a print group keeps to its members: those that bring a
// job; asking and following stay open.
TEST(AccessPolicy, JobsAreWhatAPrintGroupKeeps) {
  // IPP_OP_SEND_DOCUMENT does not count as bringing a job, since it adds to one that
  // IPP_OP_CREATE_JOB, which does count, has made. IPP_OP_SET_PRINTER_ATTRIBUTES is false too,
  // although it needs an administrator: this table says nothing about openness.
  const struct {
    ipp_op_t operation;
    bool submits;
  } cases[] = {
      {IPP_OP_PRINT_JOB, true},
      {IPP_OP_PRINT_URI, true},
      {IPP_OP_VALIDATE_JOB, true},
      {IPP_OP_CREATE_JOB, true},
      {IPP_OP_GET_PRINTER_ATTRIBUTES, false},
      {IPP_OP_GET_JOBS, false},
      {IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, false},
      {IPP_OP_SEND_DOCUMENT, false},
      {IPP_OP_SET_PRINTER_ATTRIBUTES, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SubmitsJob(c.operation), c.submits) << ippOpString(c.operation);
}

}  // namespace
}  // namespace printerapp
