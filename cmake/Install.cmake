# Where `cmake --install` puts the programs and the desktop files.
