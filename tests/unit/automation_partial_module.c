/* A module that lacks most operations, to check that the loader refuses it. */
#include <stdbool.h>
#include <stdint.h>

__attribute__((visibility("default"))) bool InicializaSerial(int32_t port) {
    return port > 0;
}
__attribute__((visibility("default"))) bool InicializaSocket(const char *address) {
    return address != 0;
}
