// Crash reporting: a fatal signal (segmentation fault, bus error, floating-point error, illegal
// instruction, abort) or an exception nothing catches writes a report with a backtrace to
// <data dir>/crashes/crash-<unix time>-<pid>.txt, then the process ends as it would have.
// Caught errors are recorded as non-fatal entries, one JSON line each, in
// <data dir>/crashes/nonfatal.jsonl.
//
// The signal handler uses only async-signal-safe calls on buffers prepared at install time.
#pragma once

#include <string>
#include <string_view>

namespace wf::services::crash {

// Installs the handlers for this data directory (again: moves the reports to the new one).
// Reports left by an earlier run are told once: an error line with the report's path and a
// non-fatal entry of type "EarlierCrash"; the report is kept, renamed crash-<...>.seen.txt.
// False, with an error line, when the crash directory cannot be made.
bool install(const std::string& dataDir);
// Restores the previous handlers.
void uninstall();
bool installed();
std::string crashDirectory();

// Written into each report; the reports themselves are always kept.
void setCollectionEnabled(bool on);
bool collectionEnabled();

// Records a caught error; false (with an error line) when it cannot be written.
bool recordNonFatal(std::string_view type, std::string_view message);

}  // namespace wf::services::crash
