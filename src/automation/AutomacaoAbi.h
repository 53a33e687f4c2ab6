/* The pump-automation module's binary interface: the symbols a module exports and the loader
 * resolves. Plain C, so a module written in any language can provide it. */
#ifndef TW_AUTOMACAO_ABI_H
#define TW_AUTOMACAO_ABI_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdbool.h>
#include <stdint.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define AUTOMACAO_CALL __stdcall
#else
#define AUTOMACAO_CALL
#endif

#if defined(_WIN32)
#define AUTOMACAO_EXPORT __declspec(dllexport)
#else
#define AUTOMACAO_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* bool is one byte; non-zero is true. Texts are NUL-terminated, in the locale's 8-bit encoding. */
typedef bool(AUTOMACAO_CALL *InicializaSerialFn)(int32_t port);
typedef bool(AUTOMACAO_CALL *InicializaSocketFn)(const char *address);
typedef void(AUTOMACAO_CALL *FechaSerialFn)(void);
typedef void(AUTOMACAO_CALL *FechaSocketFn)(void);
/* Fills the 144-byte fill record. */
typedef void(AUTOMACAO_CALL *LeAbastecimentoFn)(unsigned char *record);
/* Returns a result code 0..5. */
typedef uint8_t(AUTOMACAO_CALL *SetPriceFn)(uint8_t nozzle, double price, int32_t mode);
typedef bool(AUTOMACAO_CALL *C_SetClockFn)(const char *text);

#ifdef AUTOMACAO_BUILDING_MODULE
AUTOMACAO_EXPORT bool AUTOMACAO_CALL InicializaSerial(int32_t port);
AUTOMACAO_EXPORT bool AUTOMACAO_CALL InicializaSocket(const char *address);
AUTOMACAO_EXPORT void AUTOMACAO_CALL FechaSerial(void);
AUTOMACAO_EXPORT void AUTOMACAO_CALL FechaSocket(void);
AUTOMACAO_EXPORT void AUTOMACAO_CALL LeAbastecimento(unsigned char *record);
AUTOMACAO_EXPORT uint8_t AUTOMACAO_CALL SetPrice(uint8_t nozzle, double price, int32_t mode);
AUTOMACAO_EXPORT bool AUTOMACAO_CALL C_SetClock(const char *text);
#endif

#ifdef __cplusplus
}
#endif

#endif
