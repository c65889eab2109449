/* The version of the libharu library that the build links, against that of its headers. */
#include <hpdf.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    printf("%s", HPDF_GetVersion());
    return strcmp(HPDF_GetVersion(), HPDF_VERSION_TEXT) == 0 ? 0 : 1;
}
