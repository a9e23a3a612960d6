// The version block of a program file: pairs of zero-terminated UTF-8 key and value in the ELF section
// ".vexa_version", read back by GetVerInfo. Linked into every target that links vexa_platform.

namespace
{

[[gnu::used, gnu::section(".vexa_version")]] const char kVersionBlock[] =
    "FileVersion\0" VEXA_VERSION_TEXT "\0ProductVersion\0" VEXA_VERSION_TEXT "\0ProductName\0Vexa";

} // namespace
