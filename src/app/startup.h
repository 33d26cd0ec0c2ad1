#pragma once

#include <functional>

namespace norvex::regist {

class Application;

// The whole start-up of the program: application object, single-instance guard, main window,
// event loop. Returns the process exit code (-1 when another copy is already running).
// beforeExec, when given, runs just before the event loop starts.
int runApplication(int &argc, char **argv, const std::function<void(Application &)> &beforeExec = {});

} // namespace norvex::regist
