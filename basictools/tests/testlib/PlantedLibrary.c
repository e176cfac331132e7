/* A library that marks its own loading: its constructor creates the file named
 * by PV_PLANTED_MARKER. The tests plant it where no library may be loaded from. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void PvPlantedLibraryLoaded(void)
{
    const char* marker = getenv("PV_PLANTED_MARKER");
    if (!marker || !*marker)
        return;
    FILE* file = fopen(marker, "a");
    if (file) {
        fputs("loaded\n", file);
        fclose(file);
    }
}
