# The layers' include boundaries, checked over every source and header:
#   datafile/          datafile only
#   runtime/           datafile, runtime
#   datasort/          datafile, datasort
#   programs/common/   datafile, runtime, datasort, common
#   programs/<prog>/   the same and its own folder, never another program's
#   tools/<tool>/      datafile, runtime, datasort and its own folder
# An include names a layer by its first path part ("runtime/entry.h"), the
# name of the include/ directory of the folder that owns it.
# Run as: cmake -DSOURCE_DIR=<tree> -P check_includes.cmake (fails listing
# every include that crosses a boundary).
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

# Which folder owns each include prefix.
set(folders datafile runtime datasort)
foreach(parent programs tools)
  file(GLOB subs LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${parent}/*)
  foreach(s ${subs})
    if(IS_DIRECTORY ${SOURCE_DIR}/${s})
      list(APPEND folders ${s})
    endif()
  endforeach()
endforeach()
set(prefixes "")
foreach(f ${folders})
  file(GLOB names LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/${f}/include ${SOURCE_DIR}/${f}/include/*)
  foreach(n ${names})
    if(IS_DIRECTORY ${SOURCE_DIR}/${f}/include/${n})
      set(owner_${n} ${f})
      list(APPEND prefixes ${n})
    endif()
  endforeach()
endforeach()

set(problems "")
foreach(f ${folders})
  if(f STREQUAL "datafile")
    set(allowed datafile)
  elseif(f STREQUAL "runtime")
    set(allowed datafile runtime)
  elseif(f STREQUAL "datasort")
    set(allowed datafile datasort)
  elseif(f STREQUAL "programs/common")
    set(allowed datafile runtime datasort programs/common)
  elseif(f MATCHES "^programs/")
    set(allowed datafile runtime datasort programs/common ${f})
  else()  # tools/<tool>
    set(allowed datafile runtime datasort ${f})
  endif()
  file(GLOB_RECURSE files ${SOURCE_DIR}/${f}/*.h ${SOURCE_DIR}/${f}/*.cpp)
  foreach(src ${files})
    file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" prefix "${line}")
      if(NOT DEFINED owner_${prefix})
        continue()
      endif()
      list(FIND allowed ${owner_${prefix}} at)
      if(at EQUAL -1)
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${src})
        string(STRIP "${line}" line)
        list(APPEND problems "${rel}: ${line} (${f} may not include ${owner_${prefix}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes across the layers' boundaries:\n  ${text}")
endif()
