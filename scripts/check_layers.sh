#!/bin/sh
# The layers of the driver set: every front end (labelfilter, the CUPS
# filter and labelplace, the printer application, labelpreview, the label
# format tools, labelsettings) builds on imaging/ and common/ only and never
# includes another front end's header. Test files may also use the test kits
# in tests/ and labelpreview's pieces to check what was printed. imaging/
# itself stands on nothing of the driver set.
# Usage: check_layers.sh SOURCE_DIR; exits 1 and names each include that
# breaks the rule.
set -u
root=${1:?usage: check_layers.sh SOURCE_DIR}
front_ends="filter cupsfilter printerapp preview papertool settings labelprint"
status=0
for dir in imaging $front_ends; do
  for file in "$root/$dir"/*.cc "$root/$dir"/*.h; do
    [ -e "$file" ] || continue
    case $dir:$file in
      imaging:*_test.cc) allowed="imaging tests" ;;
      imaging:*) allowed="imaging" ;;
      *_test.cc) allowed="$dir imaging common tests preview" ;;
      *) allowed="$dir imaging common" ;;
    esac
    # The folder of every quoted include with a folder: #include "dir/x.h".
    included=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"/]*\)\/.*/\1/p' "$file" | sort -u)
    for used in $included; do
      case " $allowed " in
        *" $used "*) ;;
        *)
          echo "${file#"$root"/} includes a header of $used/, which $dir/ must not use"
          status=1
          ;;
      esac
    done
  done
done
[ $status -eq 0 ] && echo "layers: every front end builds on imaging/ and common/ only"
exit $status
