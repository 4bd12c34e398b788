// The news-file cleaner: repairs the game's daily news file "LOGNOW.TXT",
// where lines may begin with the invalid colour code "`.", working in the news
// file's own directory; and the delete that reports a file that is already gone.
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

// Cleans the news file named by the path (a bare name: in the current
// directory; found there without regard to case) when there is one, with its
// lock files and temporary file beside it (beside the file a symbolic link of
// that name leads to); silent when there is none. A news file that keeps
// changing under the clean is left as it is, and the program ends with status 2.
void clean_news_file(const std::string& news_path = news_file_name);

// Deletes the file, retrying for a while; a missing file gets an error line instead.
void delete_with_message(const std::string& name);
