# Every target of the project builds with the same warnings; CI adds -Werror.
add_library(vexa_warnings INTERFACE)
target_compile_options(vexa_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 reports impossible overlapping copies inside std::basic_string (GCC bug 105329, fixed in 13);
# the reports point into the standard library, not at anything this code does.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vexa_warnings INTERFACE -Wno-restrict)
endif()
if(VEXA_WERROR)
    target_compile_options(vexa_warnings INTERFACE -Werror)
endif()
