// The news-file cleaner: repairs the game's daily news file "LOGNOW.TXT" in the
// current directory, where lines may begin with the invalid colour code "`.",
// and the delete that reports a file that is already gone.
#pragma once

#include <string>

// Name of the daily news file and of its temporary copy (matched without regard
// to case on disk); the lock files are made from the lower-case forms.
inline constexpr const char* news_file_name = "LOGNOW.TXT";
inline constexpr const char* news_temp_name = "LOGNOW.TMP";

// How long delete_with_message keeps retrying a delete that fails.
inline constexpr int delete_retry_ms = 3000;

// The line with a leading "`." replaced by two blanks; any other line unchanged.
std::string clean_news_line(std::string line);

// Cleans the news file of the current directory when there is one; silent otherwise.
void clean_news_file();

// Deletes the file, retrying for a while; a missing file gets an error line instead.
void delete_with_message(const std::string& name);
