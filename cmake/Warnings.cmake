# Every target of the project builds with the same warnings; CI adds -Werror.
add_library(vexa_warnings INTERFACE)
target_compile_options(vexa_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(VEXA_WERROR)
    target_compile_options(vexa_warnings INTERFACE -Werror)
endif()
