#pragma once

#include <string_view>

// Plain Windows calls, no Qt: the process census.
namespace tolvane::win {

// The number of running processes of the current user whose program file is named
// `programFileName` (a file name without folder, compared as Windows compares file names:
// ordinal, ignoring case). A process whose command line holds `leftOutArgument` as one of its
// arguments (after the program, the same text exactly) does not count; an empty one leaves none
// out. 0 when the process list cannot be read.
int countProcessesOfCurrentUser(std::wstring_view programFileName,
                                std::wstring_view leftOutArgument = {});

// Whether two file names are the same name to Windows.
bool sameFileName(std::wstring_view a, std::wstring_view b);

} // namespace tolvane::win
