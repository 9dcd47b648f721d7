# Run as `cmake -DFOLDER=<a layer's folder> -DSTAMP=<file> -P CheckLayerIncludes.cmake`
# before a layer of the desktop host or a module builds. The layer's include
# root holds only its own headers, so "shell/..." from a command builds and
# "commands/..." from the shell does not; two forms would get past that:
#  - an include that climbs ("../platform/gtk/gtk_host.hpp"): resolved from the
#    including file's folder, or from the layer roots' common parent;
#  - a quoted include of a subfolder ("gtk/gtk_host.hpp" from platform/):
#    resolved from the including file's folder, and each subfolder is a layer
#    of its own.
#  - an absolute path ("/src/apps/desktop/src/platform/gtk/gtk_host.hpp"),
#    which needs no include root at all.
# A file includes other layers by their root path ("platform/desktop.hpp") and
# files of its own folder by their name.
file(GLOB files "${FOLDER}/*.hpp" "${FOLDER}/*.cpp")
set(found "")
foreach(file ${files})
  file(READ "${file}" text)
  string(REGEX MATCHALL "#[ \t]*include[ \t]*[\"<][^\">]+[\">]" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE "^#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]$" "\\1" quote "${line}")
    string(REGEX REPLACE "^#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]$" "\\2" path "${line}")
    set(refused FALSE)
    if(path MATCHES "(^|/)\\.\\.(/|$)" OR IS_ABSOLUTE "${path}")
      set(refused TRUE)
    elseif(quote STREQUAL "\"" AND path MATCHES "/" AND EXISTS "${FOLDER}/${path}")
      set(refused TRUE)
    endif()
    if(refused)
      string(APPEND found "${file}: ${line} reaches past its layer's include root: "
             "include another layer by its root path (\"platform/desktop.hpp\")\n")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${found}")
endif()
file(TOUCH "${STAMP}")
