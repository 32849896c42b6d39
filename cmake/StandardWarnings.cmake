# Warning flags for our own targets only; third-party headers stay quiet.
add_library(tix_warnings INTERFACE)
target_compile_options(tix_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
# g++ 12 misreads AddressSanitizer's instrumentation as reads of uninitialised memory (inside
# std::regex and std::map, for one); optimised builds keep the warning.
if(TIX_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  target_compile_options(tix_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
# g++ 12 at -O2 and above reports overlapping copies inside std::string's operator+ that cannot
# happen (fixed in g++ 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tix_warnings INTERFACE -Wno-restrict)
endif()
if(TIX_WERROR)
  target_compile_options(tix_warnings INTERFACE -Werror)
endif()
