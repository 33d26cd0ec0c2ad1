# Compiler cache: rebuilds after switching branches or work trees reuse earlier objects.
want_pkg ccache
