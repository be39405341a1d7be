// The "Print a label" form's fields: read with the values an empty form
// shows, checked into a design document and its copies, and put back into
// the query of a link that reloads the design.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "printerapp/design_document.h"

namespace printerapp {

// PAPPL 1.3.1 keeps at most 2047 bytes of a form field and cuts the rest:
// a field that long may have lost its end. It takes at most 1023 bytes of
// a request's URI: a longer link to a design would not load.
inline constexpr int kMaxFieldBytes = 2000;
inline constexpr size_t kCutFieldBytes = 2047;
inline constexpr size_t kMaxUriBytes = 1023;

using FormValues = std::map<std::string, std::string, std::less<>>;

// Every field of the form: what `get` gives for its name, or the value an
// empty form shows when it gives null. A check box a form leaves out when
// unchecked, so its absence is "" once the form has any field at all.
FormValues FormValuesOf(const std::function<const char*(const char*)>& get, bool any_field);

// The design of the form, or false with `message` set for the page.
bool DocumentOf(const FormValues& values, DesignDocument* document, std::string* message);

// The copies, 1 to kMaxDesignCopies, or false with `message` set.
bool CopiesOf(const FormValues& values, int* copies, std::string* message);

// The design's fields (all but the copies) as the page's script puts them
// in a link, encoded as a browser encodes a form, in the page's order.
std::string DesignQuery(const FormValues& values);

}  // namespace printerapp
