// The access table of the IPP operations.
#include "printerapp/access_policy.h"

namespace printerapp {

Access AccessOf(ipp_op_t operation) {
  switch (operation) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_PRINT_URI:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_GET_JOB_ATTRIBUTES:
    case IPP_OP_GET_JOBS:
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_GET_PRINTER_SUPPORTED_VALUES:
    case IPP_OP_GET_DOCUMENT_ATTRIBUTES:
    case IPP_OP_GET_DOCUMENTS:
    case IPP_OP_GET_PRINTERS:
    case IPP_OP_GET_SYSTEM_ATTRIBUTES:
    case IPP_OP_GET_SYSTEM_SUPPORTED_VALUES:
    // Identifying a printer changes nothing and helps find it.
    case IPP_OP_IDENTIFY_PRINTER:
    // Notifications are how phones follow their jobs.
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
    case IPP_OP_CREATE_JOB_SUBSCRIPTIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_GET_SUBSCRIPTIONS:
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
    case IPP_OP_GET_NOTIFICATIONS:
      return Access::kAnyone;
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
    case IPP_OP_CLOSE_JOB:
    case IPP_OP_CANCEL_JOB:
    case IPP_OP_CANCEL_MY_JOBS:
    case IPP_OP_HOLD_JOB:
    case IPP_OP_RELEASE_JOB:
    case IPP_OP_SET_JOB_ATTRIBUTES:
      return Access::kJobOwner;
    // Unknown codes end here as well, so a new operation stays closed until it is listed above.
    default:
      return Access::kAdmin;
  }
}

// Each operation listed here must also be kAnyone in AccessOf; otherwise Authorize never asks
// about it.
bool SubmitsJob(ipp_op_t operation) {
  switch (operation) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_PRINT_URI:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_CREATE_JOB:
      return true;
    default:
      return false;
  }
}

std::string_view AccessText(Access access) {
  switch (access) {
    case Access::kAnyone:
      return "anyone";
    case Access::kJobOwner:
      return "job owner";
    case Access::kAdmin:
      return "administrator";
  }
  // Reached only by a value outside the enumerators; it gets the strictest name.
  return "administrator";
}

}  // namespace printerapp
