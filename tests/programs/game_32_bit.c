/* A 32-bit Windows stand-in for the game (the real Game.exe is one): it notes that it ran in the file that
   LARKSPIRE_TEST_GAME_RECORD names, and ends. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    const char* record = getenv("LARKSPIRE_TEST_GAME_RECORD");
    if (record) {
        FILE* file = fopen(record, "a");
        if (file) {
            fputs("ran as a 32-bit program\n", file);
            fclose(file);
        }
    }
    return 0;
}
