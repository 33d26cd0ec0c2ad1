/*
 * Defines the main window's logging category; info messages and above are on by default.
 */
#include "mainwindowlog.h"

Q_LOGGING_CATEGORY(lcMainWindow, "tavrinel.mainwindow", QtInfoMsg)
