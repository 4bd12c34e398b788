// tintview's own options.
#include "viewer/tintview_options.h"

namespace {

constexpr own_option own_options[] = {
    {"html", true, true},  // --html[=PAGE]
};

}  // namespace

std::span<const own_option> tintview_own_options() { return own_options; }
