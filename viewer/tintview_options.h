// tintview's own options, for its command-line parser and its shell completion.
#pragma once

#include <span>

#include "console/options.h"

// The options tintview knows besides those both programs share.
std::span<const own_option> tintview_own_options();
