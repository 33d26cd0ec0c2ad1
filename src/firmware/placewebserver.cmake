# Places the firmware web application in DESTINATION (the "webserver" folder beside the
# executable). MODE=build links node_modules and the runtime to keep rebuilds cheap;
# MODE=install copies what node_modules needs at run time (no tests, examples, docs, editor,
# linter or VCS files; executable bits only on scripts) and, on Windows, node.exe.
# FINAL_DESTINATION is where DESTINATION ends up once installed (it differs while a package is
# staged under DESTDIR); the runtime link is relative when node lives under the same top folder.
#   cmake -DSOURCE=<repo>/webserver -DDESTINATION=<dir> [-DFINAL_DESTINATION=<dir>] -DNODE=<node>
#         -DMODE=build|install -P placewebserver.cmake
foreach(v SOURCE DESTINATION MODE)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "placewebserver.cmake: ${v} is not set")
    endif()
endforeach()

file(MAKE_DIRECTORY "${DESTINATION}/bin" "${DESTINATION}/routes/build_firmwares")
foreach(f app.js bin/www package.json package-lock.json)
    if(EXISTS "${SOURCE}/${f}")
        file(COPY_FILE "${SOURCE}/${f}" "${DESTINATION}/${f}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
if(NOT WIN32)
    file(CHMOD "${DESTINATION}/bin/www" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# node_modules
set(modules_in "${SOURCE}/node_modules")
set(modules_out "${DESTINATION}/node_modules")
if(NOT EXISTS "${modules_in}/forever/bin/forever")
    message(WARNING "${modules_in} is missing or incomplete: run scripts/setup (npm ci in webserver/)")
elseif(MODE STREQUAL "build")
    if(NOT IS_SYMLINK "${modules_out}")
        file(REMOVE_RECURSE "${modules_out}")
        file(CREATE_LINK "${modules_in}" "${modules_out}" SYMBOLIC COPY_ON_ERROR)
    endif()
else()
    file(REMOVE_RECURSE "${modules_out}")
    # Folders of a package (or of a package nested in another's node_modules) that only its
    # developers use.
    set(dev_folders "test|tests|__tests__|example|examples|doc|docs|benchmark|benchmarks|bench|coverage|\\.github|\\.nyc_output")
    file(COPY "${modules_in}/" DESTINATION "${modules_out}"
        REGEX "/node_modules/(@[^/]+/)?[^/]+/(${dev_folders})$" EXCLUDE
        REGEX "/node_modules/\\.bin$" EXCLUDE
        REGEX "/\\.(eslintrc.*|eslintignore|jshintrc|jscsrc|npmignore|gitignore|gitattributes|gitmodules|gitkeep|travis\\.yml|editorconfig|nycrc|babelrc|coveralls\\.yml|attw\\.json|DS_Store|package-lock\\.json|tavrinel-lock\\.sha256)$" EXCLUDE
        REGEX "/\\.git$" EXCLUDE
        REGEX "~$" EXCLUDE
        REGEX "/[^/]*([Rr][Ee][Aa][Dd][Mm][Ee]|[Hh][Ii][Ss][Tt][Oo][Rr][Yy]|[Cc][Hh][Aa][Nn][Gg][Ee][Ll][Oo][Gg]|GOVERNANCE|CONTRIBUTING|SECURITY|DISTRIBUTION|transports|[0-9-]+)\\.(md|markdown)$" EXCLUDE
        REGEX "\\.(map|d\\.ts|d\\.mts|d\\.cts)$" EXCLUDE
        REGEX "/node_modules/(@[^/]+/)?[^/]+/(test\\.js|example\\.html|component\\.json|bower\\.json)$" EXCLUDE
        REGEX "/node_modules/(@[^/]+/)?[^/]+/(assets|img|screenshots)/[^/]+\\.png$" EXCLUDE
        REGEX "/(Makefile|Gruntfile\\.js|appveyor\\.yml|tsconfig\\.json)$" EXCLUDE)
    if(NOT WIN32)
        # npm leaves whatever mode the tarballs had: scripts (a #! line) are executable,
        # everything else is not.
        file(GLOB_RECURSE module_files LIST_DIRECTORIES false "${modules_out}/*")
        foreach(f ${module_files})
            if(IS_SYMLINK "${f}")
                continue()
            endif()
            file(READ "${f}" head LIMIT 2 HEX)
            if(head STREQUAL "2321")
                file(CHMOD "${f}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            else()
                file(CHMOD "${f}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            endif()
        endforeach()
        file(GLOB_RECURSE module_dirs LIST_DIRECTORIES true "${modules_out}/*")
        foreach(d ${module_dirs})
            if(IS_DIRECTORY "${d}" AND NOT IS_SYMLINK "${d}")
                file(CHMOD "${d}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            endif()
        endforeach()
    endif()
endif()

# The runtime
if(WIN32)
    set(runtime_out "${DESTINATION}/node.exe")
else()
    set(runtime_out "${DESTINATION}/node")
endif()
if(NODE STREQUAL "")
    message(WARNING "no node.js runtime to place in ${DESTINATION}")
elseif(WIN32)
    file(COPY_FILE "${NODE}" "${runtime_out}" ONLY_IF_DIFFERENT)
else()
    get_filename_component(node_real "${NODE}" REALPATH)
    # Installed under the same top folder as node (a package for /usr, node in /usr/bin): a
    # relative link, as the tree may be staged elsewhere first (DESTDIR); dpkg then records a
    # link rather than the build machine's node.
    if(MODE STREQUAL "install" AND DEFINED FINAL_DESTINATION AND NOT FINAL_DESTINATION STREQUAL "")
        string(REGEX MATCH "^/[^/]+/" top_dest "${FINAL_DESTINATION}/")
        string(REGEX MATCH "^/[^/]+/" top_node "${node_real}")
        if(top_dest STREQUAL top_node)
            file(RELATIVE_PATH node_real "${FINAL_DESTINATION}" "${node_real}")
        endif()
    endif()
    set(current_link "")
    if(IS_SYMLINK "${runtime_out}")
        file(READ_SYMLINK "${runtime_out}" current_link)
    endif()
    if(NOT current_link STREQUAL node_real)
        file(REMOVE "${runtime_out}")
        file(CREATE_LINK "${node_real}" "${runtime_out}" SYMBOLIC)
    endif()
endif()
