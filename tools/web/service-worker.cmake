# Writes the site's service worker from its template, with the list of every
# file that the site holds and a digest of their content and the worker's
# own, run at build time once the rest of the site is built, so that a file
# that a new part of the build adds is kept for play with no network too.
#
#     cmake -DSITE=FOLDER -DTEMPLATE=service-worker.js -P service-worker.cmake
cmake_minimum_required(VERSION 3.25)

set(worker service-worker.js)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files ${worker})
list(SORT files)

file(SHA256 ${TEMPLATE} hash)
set(listing "${worker} ${hash}\n")
set(ZORV_WORKER_FILES "")
foreach(file IN LISTS files)
    file(SHA256 ${SITE}/${file} hash)
    string(APPEND listing "${file} ${hash}\n")
    string(APPEND ZORV_WORKER_FILES "${file}', '")
endforeach()
# The template quotes the list as one string, so that it is JavaScript as it
# stands: the quotes between the names are written here.
string(REGEX REPLACE "', '$" "" ZORV_WORKER_FILES "${ZORV_WORKER_FILES}")
string(SHA256 digest "${listing}")
string(SUBSTRING ${digest} 0 16 ZORV_WORKER_DIGEST)

# Rewritten only when it changes, so that an unchanged build keeps its worker.
configure_file(${TEMPLATE} ${SITE}/${worker} @ONLY)
