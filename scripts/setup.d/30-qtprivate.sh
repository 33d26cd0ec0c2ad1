# Qt's platform headers: the accessibility test switches the platform's accessibility on, as a
# running screen reader does.
want_pkg qtbase5-private-dev
