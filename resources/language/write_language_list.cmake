# Writes "Language.lst": one language folder name a line, CR LF ends, and
# leaves the file alone when it already says that.
set(text "")
foreach(name ${NAMES})
  string(APPEND text "${name}\r\n")
endforeach()
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
