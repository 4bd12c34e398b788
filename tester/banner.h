// The start-up banner of zyntest, shown before the pre-check and above the
// start-up error reports, and the version texts it shows.
#pragma once

#include <string_view>

inline constexpr std::string_view version_text = " `0v1.68 Beta";
inline constexpr std::string_view compile_date = "May 02, 2010.";
inline constexpr std::string_view author_name = "the ZYN tools team";

// Writes the start-up banner.
void show_banner();
