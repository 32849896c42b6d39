# Warning flags for our own targets only; third-party headers stay quiet.
add_library(tix_warnings INTERFACE)
target_compile_options(tix_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
