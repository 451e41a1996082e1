#pragma once

#include <QString>
#include <string>

// Prepares the data folder (database, documents, item, tmp), makes it the
// working directory and keeps its path in AppContext::data_path. A tmp that
// is a symbolic link is replaced by a real folder.
void createDataFolders();

// Creates a folder when nothing of that name exists (one level).
void ensureFolder(const std::string& path);

// Loads the program's style sheet and Qt's Chinese translation.
void applyStyleAndTranslation();

// Test hook, used by the start-up tests that run the real program; does
// nothing unless the environment asks for it. Call it right before the event
// loop runs. Once the loop runs:
//   LORVANE_STARTUP_REPORT=<file>  appends the working directory (UTF-8) and a
//                                  line break to <file>: start-up is complete;
//   LORVANE_STARTUP_MAPS=<file>    writes the process's memory map (a copy of
//                                  /proc/self/maps) to <file> at that moment:
//                                  the libraries a started program has mapped,
//                                  before the main window's delayed start-up
//                                  work (base data, web-service worker) runs;
//   LORVANE_QUIT_AFTER_STARTUP=1   then ends the event loop (a normal exit);
//   LORVANE_CLOSE_AFTER_STARTUP=<ms>  else, <ms> milliseconds later, appends
//                                  "closing" and a line break to the report
//                                  file and closes the main window as its
//                                  close button does (the benchmark times the
//                                  exit from there).
void scheduleStartupReport();

// Starts, once the event loop runs, the walk that removes the part files
// saves cut short left in the question folders under `itemRoot`
// (platform/LeftPartWalk.h): in slices on the background pool, below the
// work a window waits for, never waited for at the program's end. So the
// start costs the same whatever the number of questions. Test hook:
//   LORVANE_PARTS_WALKED=<file>  appends the number of parts removed and a
//                                line break to <file> once every question
//                                folder has been looked at.
void scheduleLeftPartWalk(const QString& itemRoot);

// The whole start-up and event loop; main() calls this and ends with
// exitLeavingBackgroundWork (ui/AwaitTask.h) on its result.
int runLorvane(int argc, char** argv);
