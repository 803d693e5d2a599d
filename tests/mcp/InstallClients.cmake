# Runs `npm ci` into CLIENTS when the lockfile's content differs from the last install's, so that
# a checkout that only touched the files installs nothing. Then touches STAMP.
#   cmake -DSOURCE=<tests/mcp> -DCLIENTS=<folder> -DNPM=<npm> -DSTAMP=<file> -P InstallClients.cmake
file(SHA256 "${SOURCE}/package-lock.json" lock)
file(SHA256 "${SOURCE}/package.json" manifest)
set(installed "${lock} ${manifest}")
set(record "${CLIENTS}/node_modules/.quillmoor-lock")
if(EXISTS "${record}")
    file(READ "${record}" previous)
endif()
if(NOT previous STREQUAL installed)
    file(MAKE_DIRECTORY "${CLIENTS}")
    file(COPY "${SOURCE}/package.json" "${SOURCE}/package-lock.json" "${SOURCE}/.npmrc"
        DESTINATION "${CLIENTS}")
    execute_process(
        COMMAND "${NPM}" ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
        WORKING_DIRECTORY "${CLIENTS}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "npm ci failed in ${CLIENTS}")
    endif()
    file(WRITE "${record}" "${installed}")
endif()
file(TOUCH "${STAMP}")
