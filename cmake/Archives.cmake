# Third-party libraries are linked from their static archives: each shared library costs the
# dynamic loader time at every start of tix (bench/startup.sh measures it). Include this after
# the find_package calls. libcurl is not here: it is opened at run time (curl_api.hpp).

# Sets <out> to the archive beside the shared object <path> ("" when there is none).
function(tix_archive_of path out)
  set(${out} "" PARENT_SCOPE)
  if(path MATCHES "^(.*/lib[^/]+)\\.so(\\.[0-9.]+)?$")
    set(_a "${CMAKE_MATCH_1}.a")
    if(EXISTS "${_a}")
      set(${out} "${_a}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Points each location of an imported library at the archive beside its shared object, and
# adds what the archive needs at link time. Left as found when there is no archive.
function(tix_link_archive target)
  if(NOT TARGET ${target})
    return()
  endif()
  cmake_parse_arguments(A "" "" "NEEDS" ${ARGN})
  set(_swapped FALSE)
  foreach(_prop IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_DEBUG
                IMPORTED_LOCATION_NONE IMPORTED_LOCATION_RELWITHDEBINFO)
    get_target_property(_loc ${target} ${_prop})
    tix_archive_of("${_loc}" _archive)
    if(_archive)
      set_target_properties(${target} PROPERTIES ${_prop} "${_archive}")
      set(_swapped TRUE)
    endif()
  endforeach()
  # Imported through pkg-config: the library is a path among the link items.
  get_target_property(_items ${target} INTERFACE_LINK_LIBRARIES)
  if(_items)
    set(_new)
    foreach(_item IN LISTS _items)
      tix_archive_of("${_item}" _archive)
      if(_archive)
        set(_item "${_archive}")
        set(_swapped TRUE)
      endif()
      list(APPEND _new "${_item}")
    endforeach()
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${_new}")
  endif()
  if(_swapped AND A_NEEDS)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${A_NEEDS})
  endif()
endfunction()

tix_link_archive(ICU::data)
tix_link_archive(ICU::uc NEEDS ICU::data Threads::Threads ${CMAKE_DL_LIBS})
tix_link_archive(ICU::i18n NEEDS ICU::uc)
tix_link_archive(OpenSSL::Crypto NEEDS Threads::Threads ${CMAKE_DL_LIBS})
tix_link_archive(yaml-cpp)
tix_link_archive(PkgConfig::SODIUM NEEDS Threads::Threads)
tix_link_archive(SQLite::SQLite3 NEEDS Threads::Threads ${CMAKE_DL_LIBS} m)

# fmt ships no archive: build its compiled part from the installed headers.
find_path(TIX_FMT_INCLUDE_DIR fmt/format-inl.h REQUIRED)
file(STRINGS "${TIX_FMT_INCLUDE_DIR}/fmt/core.h" _fmt_version REGEX "^#define FMT_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+" _fmt_version "${_fmt_version}")
if(_fmt_version LESS 90000 OR NOT _fmt_version LESS 100000)
  message(FATAL_ERROR "fmt 9 is needed, found version number ${_fmt_version}")
endif()
add_library(tix_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt_archive.cpp)
target_include_directories(tix_fmt SYSTEM PUBLIC ${TIX_FMT_INCLUDE_DIR})
add_library(fmt::fmt ALIAS tix_fmt)
